// SPDX-License-Identifier: Apache-2.0
// Field writers: little-endian for the bitmap headers, big-endian for PNG
// chunks and zlib trailers.
#pragma once
#include <cstdint>

namespace pelmora::page {

inline void Put16(uint8_t* at, uint16_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

inline void Put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void PutBig32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace pelmora::page
