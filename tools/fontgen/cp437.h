// SPDX-License-Identifier: Apache-2.0
// Code page 437 byte values and what they stand for.
#pragma once
#include <cstdint>

namespace pelmora::fontgen {

// The Unicode character of a code page 437 byte from 32 to 255.
char32_t Cp437ToUnicode(uint8_t byte);

}  // namespace pelmora::fontgen
