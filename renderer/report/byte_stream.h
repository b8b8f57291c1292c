// SPDX-License-Identifier: Apache-2.0
// A bounds-checked read cursor over one block of bytes in memory.
#pragma once
#include <cstdint>

namespace pelmora {

// Plain aggregate (zero-initialised by value-init and by calloc'd object lists).
struct ByteStream {
  const uint8_t* base;
  uint32_t position;
  uint32_t end;
};

inline ByteStream MakeStream(const uint8_t* base, uint32_t size) { return ByteStream{base, 0, size}; }

// Copies min(length, end - position) bytes to dst, advances position by that
// many and returns the count; nothing when position is at or past end.
uint32_t ReadBytes(ByteStream& stream, void* dst, uint32_t length);

// Little-endian field readers (and a writer) over bytes already known to be in range.
inline int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void PutI16(uint8_t* p, int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
}

}  // namespace pelmora
