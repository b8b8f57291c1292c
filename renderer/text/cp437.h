// SPDX-License-Identifier: Apache-2.0
// The characters the fonts draw for code page 437 bytes, in Unicode.
#pragma once
#include <array>
#include <cstdint>

#include "pelmora/render.h"

namespace pelmora {

// UnicodeOfCp437 of every byte.
extern const std::array<char32_t, 256> kCp437Unicode;

}  // namespace pelmora
