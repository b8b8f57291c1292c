// SPDX-License-Identifier: Apache-2.0
// Line records become one to six one-pixel strokes; each stroke walks down the
// page one row per call, painting a run of pixels through PutPixel, and
// carries the end markers of its record on its first stroke. The composer
// then folds a record's strokes into one object (BundleLineStrokes) that
// walks strokes side by side as one strand and paints runs as spans.
#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/pixels.h"
#include "primitives/line_stroke.h"
#include "pelmora/port.h"

namespace pelmora {

namespace {

constexpr int kMarkerRows = 23;
constexpr int kMarkerHalf = 11;  // a marker's centre lies 11 pixels from its edges
constexpr int kMarkerPatternRows = 207;

constexpr int kMaxLineStrokes = 6;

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
PELMORA_ALWAYS_INLINE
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

namespace {

// A bundle's marker from the state its first stroke was given; false for
// a marker partly painted, which a bundle does not take.
bool BundledMarker(const MarkerState& m, int firstRow, BundleMarker& out, uint8_t& patternRow) {
  out = BundleMarker{kNoBundleMarker, m.leftColumn};
  patternRow = m.patternRow;
  if (m.rowsPainted >= kMarkerRows) return true;
  if (m.rowsPainted != 0 || m.patternRow > kMarkerPatternRows - kMarkerRows) return false;
  out.firstRow = static_cast<int16_t>(firstRow);
  return true;
}

// A stroke's walk as a bundle strand, its first row made an ordinary one:
// a stroke that entered its window across a side paints on that row the
// columns from the side to where its walk lands, which is the ordinary run
// of a walk started that many columns back and kept to the side. False when
// the stroke's state is not one that entering leaves.
bool StrandOfStroke(const StrokeData& s, LineStrand& out) {
  const bool left = IsLeft(s.colourByte);
  const int move = s.quotient + (s.error >= s.rows ? 1 : 0);
  int column = s.column;
  int low = left ? std::max<int>(s.endColumn, 0) : 0;
  int high = left ? kPageWidth - 1 : std::min<int>(s.endColumn, kPageWidth - 1);
  const int entered = s.firstRowCount;
  if (entered > 0) {
    const bool plain = s.quotient > 0 ? entered <= move : entered == 1 && move == 1;
    if (!plain) return false;
    if (left) {
      high = std::min(column, kPageWidth - 1);
      column = column - entered + move;
    } else {
      low = std::max(column, 0);
      column = column + entered - move;
    }
  }
  out = LineStrand{static_cast<int16_t>(column), s.error, static_cast<int16_t>(low), static_cast<int16_t>(high),
                   s.firstRow, s.endRow, 0};
  return true;
}

// One strand's runs on its row, its walk advanced to the next row. The
// runs of the strokes side by side are the run of the leftmost moved by
// 0..width columns, kept to a shared bound on one side and to bounds moved
// alike on the other; they cover one span (each run is at least a pixel),
// or none at all when the leftmost's run is cut away by its moving bound.
template <bool kLeft, bool kSteep>
PELMORA_ALWAYS_INLINE
inline void PaintStrandRow(uint8_t* row, LineStrand& st, const LineBundleData& b) {
  const int column = st.column;
  int error = st.error;
  const int carry = error >= b.rows ? 1 : 0;
  if (carry) error -= b.rows;
  st.error = static_cast<int16_t>(error + b.remainder);
  const int move = b.quotient + carry;
  // A walk of less than a column a row paints one pixel a row.
  const int span = kSteep ? 1 : move;
  if (kLeft) {
    st.column = static_cast<int16_t>(column - move);
    if (column >= st.low) {
      PutPixelSpan(row, std::max<int>(column - span + 1, st.low), std::min<int>(column + st.width, st.high), b.value);
    }
  } else {
    st.column = static_cast<int16_t>(column + move);
    if (column <= st.high) {
      PutPixelSpan(row, std::max<int>(column, st.low), std::min<int>(column + span - 1, st.high) + st.width, b.value);
    }
  }
}

// Adds a stroke's strand to the strand list: beside a strand of the same
// rows and walk whose bounds it shares as that strand's strokes do, or as a
// strand of its own. False when the list is full.
bool AddStrand(LineBundleData& b, const LineStrand& s, bool left) {
  for (int i = 0; i < b.strandCount; ++i) {
    LineStrand& g = b.strands[i];
    if (g.firstRow != s.firstRow || g.endRow != s.endRow || g.error != s.error) continue;
    // Right-going strokes share the low bound and move the high one, left-going the reverse.
    const int shared = left ? s.high - g.high : s.low - g.low;
    const int moved = left ? s.low - g.low : s.high - g.high;
    const int offset = s.column - g.column;
    if (shared != 0 || moved != offset) continue;
    if (offset == g.width + 1) {
      ++g.width;
      return true;
    }
    if (offset == -1) {
      g.column = s.column, g.low = s.low, g.high = s.high;
      ++g.width;
      return true;
    }
  }
  if (b.strandCount >= kMaxLineStrands) return false;
  b.strands[b.strandCount++] = s;
  return true;
}

// Eight pattern bits, most significant first, as the bytes of eight pixels
// (0xFF where a bit is set; the first pixel is the first byte in memory).
struct PatternLanes {
  uint64_t lanes[256];
  constexpr PatternLanes() : lanes{} {
    for (int bits = 0; bits < 256; ++bits) {
      for (int k = 0; k < 8; ++k) {
        if (bits & (0x80 >> k)) lanes[bits] |= uint64_t{0xFF} << (8 * k);
      }
    }
  }
};
constexpr PatternLanes kPatternLanes;

// The set bits of a marker pattern row through PutPixel from column left
// on, left to right, those off the page left out.
void PaintPatternBits(uint8_t* row, const uint8_t* p, int left, uint8_t value) {
  // The 23 pattern bits, most significant first, from bit 31 down.
  uint32_t bits = (static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8) &
                  ~0u << (32 - kMarkerRows);
  while (bits) {
    const int i = std::countl_zero(bits);
    bits &= ~(0x80000000u >> i);
    const int column = left + i;
    if (column >= 0 && column < kPageWidth) PutPixel(row, column, value);
  }
}

// A marker's pattern row on the page row.
void PaintBundleMarkerRow(uint8_t* row, const BundleMarker& m, int patternRow, uint8_t value) {
  const uint8_t* p = kMarkerShapes[patternRow];
  const int left = m.leftColumn;
  const uint8_t v = value & 0x1F;
  if constexpr (std::endian::native == std::endian::little) {
    if (left >= 0 && left + 24 <= kPageWidth && v < 16) {
      // Wholly on the page: three blocks of eight pixels, the last bit unused.
      const uint8_t bytes[3] = {p[0], p[1], static_cast<uint8_t>(p[2] & 0xFE)};
      for (int k = 0; k < 3; ++k) {
        if (bytes[k]) PutPixelLanes(row, left + 8 * k, kPatternLanes.lanes[bytes[k]], v);
      }
      return;
    }
  }
  PaintPatternBits(row, p, left, v);
}

// A row with a marker, or on which a strand begins or has ended, or the
// last row: every part checked.
template <bool kLeft, bool kSteep>
PELMORA_NOINLINE
void BundleEdgeRow(DrawObject& object, uint8_t* row, int r) {
  LineBundleData& b = object.line;
  const unsigned markerARow = static_cast<unsigned>(r - b.markerA.firstRow);
  if (markerARow < kMarkerRows) PaintBundleMarkerRow(row, b.markerA, b.markerAPattern + markerARow, b.value);
  const unsigned markerBRow = static_cast<unsigned>(r - b.markerB.firstRow);
  if (markerBRow < kMarkerRows) PaintBundleMarkerRow(row, b.markerB, b.markerBPattern + markerBRow, b.value);
  for (int i = 0; i < b.strandCount; ++i) {
    LineStrand& st = b.strands[i];
    if (st.firstRow <= r && r <= st.endRow) PaintStrandRow<kLeft, kSteep>(row, st, b);
  }
  if (r >= b.doneRow) {
    object.state = kIdle;
    object.startRow = 0;
  }
}

// kSingle: a bundle of one strand, whose plain rows need no strand loop.
template <bool kLeft, bool kSteep, bool kSingle>
void BundleRows(DrawObject& object, uint8_t* row) {
  LineBundleData& b = object.line;
  const int r = object.startRow;
  object.startRow = static_cast<int16_t>(r + 1);
  if (r >= b.plainFirstRow && r <= b.plainLastRow) {
    if (kSingle) {
      PaintStrandRow<kLeft, kSteep>(row, b.strands[0], b);
    } else {
      for (int i = 0; i < b.strandCount; ++i) PaintStrandRow<kLeft, kSteep>(row, b.strands[i], b);
    }
    return;
  }
  BundleEdgeRow<kLeft, kSteep>(object, row, r);
}

template <bool kLeft, bool kSteep>
RowOperation BundleRowOperation(int strands) {
  return strands == 1 ? BundleRows<kLeft, kSteep, true> : BundleRows<kLeft, kSteep, false>;
}

// Rows first..last of the strands' common rows less the rows of a marker
// and the last row: a marker's rows that reach past either end cut that end
// off; rows within are cut with the shorter part.
void PlainRows(LineBundleData& b, int first, int last) {
  last = std::min(last, b.doneRow - 1);
  for (const BundleMarker& m : {b.markerA, b.markerB}) {
    if (m.firstRow == kNoBundleMarker) continue;
    const int from = m.firstRow, to = m.firstRow + kMarkerRows - 1;
    if (to < first || from > last) continue;
    if (from <= first) {
      first = to + 1;
    } else if (to >= last) {
      last = from - 1;
    } else if (from - first >= last - to) {
      last = from - 1;
    } else {
      first = to + 1;
    }
  }
  if (first > last) first = kPageHeight, last = -1;
  b.plainFirstRow = static_cast<int16_t>(first);
  b.plainLastRow = static_cast<int16_t>(last);
}

}  // namespace

void BundleLineStrokes(ObjectList& list, int32_t& accepted, int32_t first) {
  const int32_t count = accepted - first;
  if (count < 1 || count > kMaxLineStrokes) return;
  DrawObject* head = ListSlot(list, first);
  if (!head) return;
  const StrokeData& h = head->stroke;
  LineBundleData b{};
  b.rows = h.rows;
  b.quotient = h.quotient;
  b.remainder = h.remainder;
  b.value = h.colourByte & 0x1F;
  // The markers paint from 11 rows above the first stroke's first row, on
  // consecutive rows; the object runs from its start row on every row.
  const int markerRow = h.firstRow - kMarkerHalf;
  if (!BundledMarker(h.markerA, markerRow, b.markerA, b.markerAPattern) ||
      !BundledMarker(h.markerB, std::max<int>(markerRow, h.markerBStartRow), b.markerB, b.markerBPattern)) {
    return;
  }
  const bool markersPending = b.markerA.firstRow != kNoBundleMarker || b.markerB.firstRow != kNoBundleMarker;
  int startRow = markersPending ? head->startRow : kPageHeight;
  int lastRow = 0, allFirst = 0, allLast = kPageHeight;
  for (int32_t i = 0; i < count; ++i) {
    const DrawObject* o = ListSlot(list, first + i);
    if (!o || o->state != kWaiting || o->rowCallback != StrokeRowCallback) return;
    const StrokeData& s = o->stroke;
    // A stroke whose start row lies above the page is never called; the
    // strokes of a bundle share their walk and all but the first their
    // lack of markers.
    if (o->startRow < 0 || s.rows != h.rows || s.quotient != h.quotient || s.remainder != h.remainder ||
        s.colourByte != h.colourByte) {
      return;
    }
    if (i > 0 && (s.markerA.rowsPainted < kMarkerRows || s.markerB.rowsPainted < kMarkerRows)) return;
    LineStrand strand;
    if (!StrandOfStroke(s, strand) || !AddStrand(b, strand, IsLeft(h.colourByte))) return;
    startRow = std::min<int>(startRow, s.firstRow);
    lastRow = std::max<int>(lastRow, s.endRow);
    allFirst = std::max<int>(allFirst, s.firstRow);
    allLast = std::min<int>(allLast, s.endRow);
  }
  int doneRow = lastRow;
  for (const BundleMarker& m : {b.markerA, b.markerB}) {
    if (m.firstRow != kNoBundleMarker) doneRow = std::max(doneRow, m.firstRow + kMarkerRows - 1);
  }
  b.doneRow = static_cast<int16_t>(doneRow);
  PlainRows(b, allFirst, allLast);
  for (int32_t i = 1; i < count; ++i) *ListSlot(list, first + i) = DrawObject{};
  const bool left = IsLeft(h.colourByte), steep = h.quotient == 0;
  head->line = b;
  head->startRow = static_cast<int16_t>(startRow);
  head->rowCallback = left ? (steep ? BundleRowOperation<true, true>(b.strandCount)
                                   : BundleRowOperation<true, false>(b.strandCount))
                           : (steep ? BundleRowOperation<false, true>(b.strandCount)
                                    : BundleRowOperation<false, false>(b.strandCount));
  head->state = kWaiting;
  accepted = first + 1;
}

void PaintMarkerRow(uint8_t* row, MarkerState& marker, uint8_t colourValue) {
  if (marker.rowsPainted >= kMarkerRows) return;
  if (marker.patternRow >= kMarkerPatternRows) {  // never set so; treat as complete
    marker.rowsPainted = kMarkerRows;
    return;
  }
  PaintPatternBits(row, kMarkerShapes[marker.patternRow], marker.leftColumn, colourValue);
  ++marker.patternRow;
  ++marker.rowsPainted;
}

}  // namespace pelmora
