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

// The shape of a walk: rows, columns a row and their remainder, direction and colour.
struct WalkShape {
  int rows, quotient, remainder;
  uint8_t colourByte;
};

// A stroke's run on one of its rows. The walk covers the columns of the row
// one by one (or stays on one column when it moves less than a column a
// row); the pixels within the end column and the row are painted. A pixel
// painted twice with one value keeps it, so the run is one span.
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline void PaintWalkRow(uint8_t* row, int16_t& columnState, int16_t& errorState, int16_t& firstRowCount,
                         int end, const WalkShape& w) {
  const bool entered = firstRowCount > 0;
  const int count = entered ? firstRowCount : w.quotient;
  int error = errorState;
  int extra = 0;
  if (error >= w.rows) {
    error -= w.rows;
    if (!entered) extra = 1;
  }
  const int span = count > 0 ? count + extra : 1;
  const int move = count > 0 ? count + extra : extra;
  const int column = columnState;
  int from, to;
  if (IsLeft(w.colourByte)) {
    from = std::max(std::max(column - span + 1, end), 0);
    to = std::min(column, kPageWidth - 1);
    columnState = static_cast<int16_t>(column - move);
  } else {
    from = std::max(column, 0);
    to = std::min(std::min(column + span - 1, end), kPageWidth - 1);
    columnState = static_cast<int16_t>(column + move);
  }
  const uint8_t value = w.colourByte & 0x1F;
  for (int x = from; x <= to; ++x) PutPixel(row, x, value);
  firstRowCount = 0;
  errorState = static_cast<int16_t>(error + w.remainder);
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
    PaintWalkRow(row, s.column, s.error, s.firstRowCount, s.endColumn,
                 WalkShape{s.rows, s.quotient, s.remainder, s.colourByte});
  }

  if (s.markerA.rowsPainted >= kMarkerRows && s.markerB.rowsPainted >= kMarkerRows && r > s.endRow) {
    object.state = kIdle;
    object.startRow = 0;
  } else {
    object.startRow = static_cast<int16_t>(r + 1);
  }
}

void BundleLineStrokes(ObjectList& list, int32_t& accepted, int32_t first) {
  const int32_t count = accepted - first;
  if (count < 2 || count > kMaxLineStrands) return;
  DrawObject* head = ListSlot(list, first);
  if (!head) return;
  const StrokeData& h = head->stroke;
  LineBundleData b{};
  b.markerA = h.markerA;
  b.markerB = h.markerB;
  b.markerBStartRow = h.markerBStartRow;
  b.rows = h.rows;
  b.quotient = h.quotient;
  b.remainder = h.remainder;
  b.colourByte = h.colourByte;
  b.strandCount = static_cast<uint8_t>(count);
  const bool markersPending = h.markerA.rowsPainted < kMarkerRows || h.markerB.rowsPainted < kMarkerRows;
  int startRow = markersPending ? head->startRow : kPageHeight;
  int lastRow = 0;
  for (int32_t i = 0; i < count; ++i) {
    const DrawObject* o = ListSlot(list, first + i);
    if (!o || o->state != kWaiting || o->rowCallback != StrokeRowCallback) return;
    const StrokeData& s = o->stroke;
    // A stroke whose start row lies above the page is never called; the
    // strokes of a bundle share their walk and all but the first their
    // lack of markers.
    if (o->startRow < 0 || s.rows != b.rows || s.quotient != b.quotient || s.remainder != b.remainder ||
        s.colourByte != b.colourByte) {
      return;
    }
    if (i > 0 && (s.markerA.rowsPainted < kMarkerRows || s.markerB.rowsPainted < kMarkerRows)) return;
    b.strands[i] = LineStrand{s.column, s.firstRow, s.endColumn, s.endRow, s.error, s.firstRowCount};
    startRow = std::min<int>(startRow, s.firstRow);
    lastRow = std::max<int>(lastRow, s.endRow);
  }
  b.lastRow = static_cast<int16_t>(lastRow);
  for (int32_t i = 1; i < count; ++i) *ListSlot(list, first + i) = DrawObject{};
  head->line = b;
  head->startRow = static_cast<int16_t>(startRow);
  head->rowCallback = LineRowCallback;
  head->state = kWaiting;
  accepted = first + 1;
}

void LineRowCallback(DrawObject& object, uint8_t* row) {
  LineBundleData& b = object.line;
  const uint8_t value = b.colourByte & 0x1F;
  const int r = object.startRow;

  if (r >= b.strands[0].firstRow - kMarkerHalf) {
    PaintMarkerRow(row, b.markerA, value);
    if (r >= b.markerBStartRow) PaintMarkerRow(row, b.markerB, value);
  }
  const WalkShape shape{b.rows, b.quotient, b.remainder, b.colourByte};
  for (int i = 0; i < b.strandCount; ++i) {
    LineStrand& st = b.strands[i];
    if (st.firstRow <= r && r <= st.endRow) PaintWalkRow(row, st.column, st.error, st.firstRowCount, st.endColumn, shape);
  }

  if (b.markerA.rowsPainted >= kMarkerRows && b.markerB.rowsPainted >= kMarkerRows && r >= b.lastRow) {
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
