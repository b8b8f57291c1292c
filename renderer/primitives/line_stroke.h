// SPDX-License-Identifier: Apache-2.0
// Line strokes with end markers, painted through PutPixel.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/engine.h"
#include "engine/pixels.h"
#include "report/line_records.h"
#include "report/records.h"
#include "pelmora/port.h"

namespace pelmora {

struct ClipWindow {
  int16_t left, top, right, bottom;
};

extern const uint8_t kMarkerShapes[207][3];

// The strokes of a normalised record, in the line list's elements from
// accepted on; accepted counts the strokes that survived clipping.
void BuildLineStrokes(ObjectList& list, int32_t& accepted, const LineRecord& record);
void SetupStroke(ObjectList& list, int32_t& accepted, int x1, int y1, int x2, int y2, const ClipWindow& window,
                 int colourCode);
bool AdvanceStroke(StrokeData& stroke);  // false when the walk passed the end row
void StrokeRowCallback(DrawObject& object, uint8_t* row);
// Folds the strokes that one record left in the line list's elements from
// first on into the element first, whose row operation paints them all;
// accepted then counts that one. Strokes that do not share their walk are
// left as they are. Painting order within the line list does not change a
// pixel (PutPixel keeps a value or marks a conflict, whatever the order).
void BundleLineStrokes(ObjectList& list, int32_t& accepted, int32_t first);
void PaintMarkerRow(uint8_t* row, MarkerState& marker, uint8_t colourValue);

// PutPixel on eight pixels at once, value 0..15: each byte is worked out
// from its paint mark (bit 6) and its low nibble as PutPixel would.
inline uint64_t PutEightPixels(uint64_t pixels, uint8_t value) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHigh = kOnes * 0x80;
  const uint64_t low = pixels & (kOnes * 0x0F);
  // Bit 7 of each byte: its low nibble differs from the value, is not 0, and
  // the byte is marked (no byte carries into the next: nibbles stay below 16).
  const uint64_t differs = ((low ^ (kOnes * value)) + kOnes * 0x7F) & kHigh;
  const uint64_t nonZero = (low + kOnes * 0x7F) & kHigh;
  const uint64_t marked = (pixels << 1) & kHigh;
  const uint64_t conflict = differs & nonZero & marked;
  const uint64_t markedBytes = (marked - (marked >> 7)) | marked;
  const uint64_t conflictBytes = (conflict - (conflict >> 7)) | conflict;
  return (pixels & markedBytes & ~conflictBytes) | (kOnes * kPaintMark & conflictBytes) |
         (kOnes * (value | kPaintMark) & ~markedBytes);
}

// PutPixel on the bytes of eight pixels at row + x that `lanes` selects
// (0xFF bytes; the others are written back as they were). Bytes not yet
// painted in this row take the value with the mark at once.
inline void PutPixelLanes(uint8_t* row, int x, uint64_t lanes, uint8_t value) {
  constexpr uint64_t kMarks = 0x0101010101010101u * kPaintMark;
  uint64_t w;
  std::memcpy(&w, row + x, sizeof w);
  const uint64_t painted = (w & ~lanes) | (0x0101010101010101u * (value | kPaintMark) & lanes);
  w = (w & lanes & kMarks) ? (w & ~lanes) | (PutEightPixels(w, value) & lanes) : painted;
  std::memcpy(row + x, &w, sizeof w);
}

// PutPixel on columns from..to (0..2399; none when to < from). A span of
// four to eight pixels is one block of eight, its other bytes kept; a
// longer one is blocks of eight, the last of which may overlap the one
// before (painting a pixel twice with one value changes nothing). Shorter
// spans, the most common, cost less pixel by pixel.
PELMORA_ALWAYS_INLINE
inline void PutPixelSpan(uint8_t* row, int from, int to, uint8_t value) {
  const uint8_t v = value & 0x1F;
  const int n = to - from + 1;
  if (n <= 3) {  // a test of its own: joined with the next, the loop compiles longer
    for (int x = from; x <= to; ++x) PutPixel(row, x, v);
    return;
  }
  if (std::endian::native != std::endian::little || v >= 16) {
    for (int x = from; x <= to; ++x) PutPixel(row, x, v);
    return;
  }
  if (n <= 8) {
    // Byte k of the block is the pixel at base + k.
    const int base = std::min(from, kPageWidth - 8);
    PutPixelLanes(row, base, (~uint64_t{0} >> (64 - 8 * n)) << (8 * (from - base)), v);
    return;
  }
  for (int x = from; x < to - 7; x += 8) PutPixelLanes(row, x, ~uint64_t{0}, v);
  PutPixelLanes(row, to - 7, ~uint64_t{0}, v);
}

}  // namespace pelmora
