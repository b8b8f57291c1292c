// SPDX-License-Identifier: Apache-2.0
// Pixel values of the row buffer, the colour-code table and the shared mixing rule.
#pragma once
#include <cstdint>

namespace pelmora {

constexpr uint8_t kBackgroundPixel = 7;
constexpr uint8_t kPaintMark = 64;

// Colour codes 0..7 of report records to pixel values.
constexpr uint8_t kColorTable[8] = {7, 3, 5, 1, 6, 2, 4, 0};

// Pixel value 0..39 to a grey level 0 (white) .. 15 (black).
constexpr uint8_t MapToGrey(uint8_t v) {
  if (v >= 24) return static_cast<uint8_t>(v - 24);
  if (v >= 8) return static_cast<uint8_t>(v - 8);
  return v == 7 ? 0 : 15;
}

// The line primitive's pixel rule; x must be 0..2399 (callers skip others).
inline void PutPixel(uint8_t* row, int x, uint8_t value) {
  const uint8_t v = value & 0x1F;
  const uint8_t p = row[x];
  if (!(p & kPaintMark)) {
    row[x] = static_cast<uint8_t>(v | kPaintMark);
  } else if ((p & 0x0F) != v && (p & 0x0F) != 0) {
    row[x] = kPaintMark;
  }
}

}  // namespace pelmora
