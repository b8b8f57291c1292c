// SPDX-License-Identifier: Apache-2.0
// The shade, block and box-drawing characters of code page 437 (0xB0 to
// 0xDF), drawn as geometry that reaches the cell edges so that neighbouring
// cells join into unbroken lines, boxes and areas.
#pragma once
#include <cstdint>

#include "font_image.h"

namespace pelmora::fontgen {

struct BoxLines {
  int stroke;  // thickness of one line in pixels
  int gap;     // pixels between the two lines of a double line
};

// Arms of a box-drawing character: 0 none, 1 single line, 2 double line.
struct BoxArms {
  int up, down, left, right;
};

// The arms of bytes 0xB3 to 0xDA; all zero for other bytes.
BoxArms BoxArmsOf(uint8_t byte);

// Draws byte into a cell advance pixels wide and 50 rows high. False (and
// nothing drawn) for bytes outside 0xB0 to 0xDF.
bool DrawCellGraphic(uint8_t byte, int advance, const BoxLines& lines, Glyph& glyph);

}  // namespace pelmora::fontgen
