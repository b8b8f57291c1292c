// Line records become one to six one-pixel strokes; each stroke walks down the
// page one row per call, painting a run of pixels through PutPixel, and
// carries the end markers of its record on its first stroke.
#include <algorithm>
#include <bit>

#include "engine/pixels.h"
#include "primitives/line_stroke.h"

namespace pelmora {

namespace {

constexpr int kMarkerRows = 23;
constexpr int kMarkerHalf = 11;  // a marker's centre lies 11 pixels from its edges
constexpr int kMarkerPatternRows = 207;

constexpr int kNearPage = 64;
bool NearPage(int x, int y) {
  return x >= -kNearPage && x < kPageWidth + kNearPage && y >= -kNearPage && y < kPageHeight + kNearPage;
}

bool IsLeft(uint8_t colourByte) { return (colourByte & 0xE0) > kRightSteep; }

// Offsets of strokes 2 to 6 from the first, by direction class.
struct Offset {
  int8_t dx, dy;
};
constexpr Offset kShallowOffsets[4] = {{0, 1}, {0, -1}, {0, 2}, {0, -2}};
constexpr Offset kSteepOffsets[4] = {{1, 0}, {-1, 0}, {2, 0}, {-2, 0}};
constexpr Offset kRightDiagonalOffsets[5] = {{-1, 0}, {0, -1}, {-1, 1}, {1, -1}, {-2, 1}};
constexpr Offset kLeftDiagonalOffsets[5] = {{-1, 0}, {0, 1}, {-1, -1}, {1, 1}, {-2, -1}};

// The next free slot of the line list, or null when the list is absent or full.
DrawObject* NextFreeSlot(ObjectList& list, int32_t accepted) { return ListSlot(list, accepted); }

void PrepareMarker(MarkerState& marker, int shape, int x) {
  if (shape == 0) {
    marker.rowsPainted = kMarkerRows;
    return;
  }
  shape = std::min(shape, 9);
  marker.patternRow = static_cast<uint8_t>((shape - 1) * kMarkerRows);
  marker.leftColumn = static_cast<int16_t>(x - kMarkerHalf);
  marker.rowsPainted = 0;
}

// Paints count pixels of the walk, moving step columns after each, whether
// painted or not. Pixels beyond the end column or off the row are skipped.
void PaintRun(uint8_t* row, StrokeData& s, int count, int step) {
  const bool left = IsLeft(s.colourByte);
  const uint8_t value = s.colourByte & 0x1F;
  const int end = s.endColumn;
  int column = s.column;
  const int delta = left ? -step : step;
  for (int i = 0; i < count; ++i) {
    const bool withinEnd = left ? column >= end : column <= end;
    if (withinEnd && column >= 0 && column < kPageWidth) PutPixel(row, column, value);
    column += delta;
  }
  s.column = static_cast<int16_t>(column);
}

}  // namespace

void BuildLineStrokes(ObjectList& list, int32_t& accepted, const LineRecord& r) {
  if (!list.items) return;
  if (DrawObject* slot = NextFreeSlot(list, accepted)) {
    PrepareMarker(slot->stroke.markerA, r.markers >> 4, r.x1);
    PrepareMarker(slot->stroke.markerB, r.markers & 0x0F, r.x2);
    slot->stroke.markerBStartRow = static_cast<int16_t>(r.y2 - kMarkerHalf);
  }
  const uint8_t cls = ClassifyDirection(r.x1, r.y1, r.x2, r.y2);

  const int thickness = StrokeCount(r.style);
  ClipWindow window{r.clipLeft, r.clipTop, r.clipRight, r.clipBottom};
  const int grow = thickness >= 4 ? 2 : (thickness >= 2 ? 1 : 0);
  window.left = static_cast<int16_t>(window.left - grow);
  window.top = static_cast<int16_t>(window.top - grow);
  window.right = static_cast<int16_t>(window.right + grow);
  window.bottom = static_cast<int16_t>(window.bottom + grow);

  const int colourCode = r.style & 7;
  SetupStroke(list, accepted, r.x1, r.y1, r.x2, r.y2, window, colourCode);

  const Offset* offsets = kShallowOffsets;
  int extra = 4;
  if (cls == kRightSteep || cls == kLeftSteep) {
    offsets = kSteepOffsets;
  } else if (cls == kRightDiagonal) {
    offsets = kRightDiagonalOffsets, extra = 5;
  } else if (cls == kLeftDiagonal) {
    offsets = kLeftDiagonalOffsets, extra = 5;
  }
  // Only the first stroke carries markers; a stroke without a table entry
  // (a record that was not normalised) is not drawn.
  for (int s = 2; s <= thickness && s - 2 < extra; ++s) {
    if (DrawObject* slot = NextFreeSlot(list, accepted)) {
      slot->stroke.markerA.rowsPainted = kMarkerRows;
      slot->stroke.markerB.rowsPainted = kMarkerRows;
    }
    const Offset o = offsets[s - 2];
    SetupStroke(list, accepted, r.x1 + o.dx, r.y1 + o.dy, r.x2 + o.dx, r.y2 + o.dy, window, colourCode);
  }
}

void SetupStroke(ObjectList& list, int32_t& accepted, int x1, int y1, int x2, int y2, const ClipWindow& w,
                 int colourCode) {
  DrawObject* slot = NextFreeSlot(list, accepted);
  if (!slot) return;
  StrokeData& s = slot->stroke;
  s.firstRowCount = 0;

  // Normalised records keep their points on the page (extra strokes move
  // them by at most 2); anything far beyond could overflow the 16-bit walk
  // and is not drawn. The walk runs down the page only.
  if (!NearPage(x1, y1) || !NearPage(x2, y2) || y2 < y1) return;
  const uint8_t cls = ClassifyDirection(x1, y1, x2, y2);
  const bool left = cls > kRightSteep;
  const int rows = y2 - y1 + 1;
  const int n = (left ? x1 - x2 : x2 - x1) + 1;
  s.rows = static_cast<int16_t>(rows);
  s.quotient = static_cast<int16_t>(n / rows);
  s.remainder = static_cast<int16_t>(n % rows);
  s.error = s.remainder;

  if (y1 > w.bottom || y2 < w.top) return;
  s.endRow = static_cast<int16_t>(std::min<int>(y2, w.bottom));

  int endColumn = x2;
  if (x2 < w.left) {
    if (!left) return;
    endColumn = w.left;
  }
  if (endColumn > w.right) {
    if (left) return;
    endColumn = w.right;
  }
  s.endColumn = static_cast<int16_t>(endColumn);

  s.column = static_cast<int16_t>(x1);
  s.firstRow = static_cast<int16_t>(y1);
  s.colourByte = static_cast<uint8_t>(cls + kColorTable[colourCode & 7]);

  while (s.firstRow < w.top) {
    if (!AdvanceStroke(s)) return;
  }
  auto carry = [&s] { return s.error >= s.rows ? 1 : 0; };
  if (s.column < w.left) {
    if (left) return;
    while (s.column + s.quotient + carry() <= w.left) {
      if (!AdvanceStroke(s)) return;
    }
    s.firstRowCount = static_cast<int16_t>(s.column + s.quotient + carry() - w.left);
    s.column = w.left;
  }
  if (s.column > w.right) {
    if (!left) return;
    while (s.column - s.quotient - carry() >= w.right) {
      if (!AdvanceStroke(s)) return;
    }
    s.firstRowCount = static_cast<int16_t>(w.right - s.column + s.quotient + carry());
    s.column = w.right;
  }

  slot->startRow = static_cast<int16_t>(s.firstRow - kMarkerHalf);
  slot->rowCallback = StrokeRowCallback;
  slot->state = kWaiting;
  ++accepted;
}

bool AdvanceStroke(StrokeData& s) {
  ++s.firstRow;
  if (s.firstRow > s.endRow) return false;
  int step = s.quotient;
  if (s.error >= s.rows) {
    ++step;
    s.error = static_cast<int16_t>(s.error - s.rows);
  }
  s.column = static_cast<int16_t>(IsLeft(s.colourByte) ? s.column - step : s.column + step);
  s.error = static_cast<int16_t>(s.error + s.remainder);
  return true;
}

void StrokeRowCallback(DrawObject& object, uint8_t* row) {
  StrokeData& s = object.stroke;
  const uint8_t value = s.colourByte & 0x1F;
  const int r = object.startRow;

  PaintMarkerRow(row, s.markerA, value);
  if (r >= s.markerBStartRow) PaintMarkerRow(row, s.markerB, value);

  if (s.firstRow <= r && r <= s.endRow) {
    const bool entered = s.firstRowCount > 0;
    if (entered) {
      PaintRun(row, s, s.firstRowCount, 1);
    } else if (s.quotient > 0) {
      PaintRun(row, s, s.quotient, 1);
    } else {
      PaintRun(row, s, 1, 0);
    }
    if (s.error >= s.rows) {
      s.error = static_cast<int16_t>(s.error - s.rows);
      if (!entered) PaintRun(row, s, 1, 1);
    }
    s.firstRowCount = 0;
    s.error = static_cast<int16_t>(s.error + s.remainder);
  }

  if (s.markerA.rowsPainted >= kMarkerRows && s.markerB.rowsPainted >= kMarkerRows && r > s.endRow) {
    object.state = kIdle;
    object.startRow = 0;
  } else {
    object.startRow = static_cast<int16_t>(r + 1);
  }
}

void PaintMarkerRow(uint8_t* row, MarkerState& marker, uint8_t colourValue) {
  if (marker.rowsPainted >= kMarkerRows) return;
  if (marker.patternRow >= kMarkerPatternRows) {  // never set so; treat as complete
    marker.rowsPainted = kMarkerRows;
    return;
  }
  const uint8_t* p = kMarkerShapes[marker.patternRow];
  uint32_t bits = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
  bits &= ~0u << (24 - kMarkerRows);  // the 23 pattern bits, most significant first
  // Only the set bits are visited, left to right.
  while (bits) {
    const int i = std::countl_zero(bits) - 8;
    bits &= ~(0x800000u >> i);
    const int column = marker.leftColumn + i;
    if (column >= 0 && column < kPageWidth) PutPixel(row, column, colourValue);
  }
  ++marker.patternRow;
  ++marker.rowsPainted;
}

}  // namespace pelmora
