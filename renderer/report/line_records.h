// SPDX-License-Identifier: Apache-2.0
// Line records made ready to draw: window clamped to the drawing area, ends
// ordered down the page, thickness and colour limited, direction classified.
#pragma once
#include <cstdint>

#include "report/records.h"

namespace pelmora {

// The direction of a line from its upper end, in bits 5-7 of a stroke's colour byte.
enum DirectionClass : uint8_t {
  kRightShallow = 0x20,
  kRightDiagonal = 0x40,
  kRightSteep = 0x60,
  kLeftSteep = 0x80,
  kLeftDiagonal = 0xA0,
  kLeftShallow = 0xC0,
};

void NormalizeLineRecord(LineRecord& record);
// Number of strokes of a normalised record: (style >> 4) & 7.
inline int StrokeCount(uint8_t style) { return (style >> 4) & 7; }
uint8_t ClassifyDirection(int x1, int y1, int x2, int y2);

}  // namespace pelmora
