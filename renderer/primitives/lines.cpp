// Line records become one to six one-pixel strokes; each stroke walks down the
// page one row per call, painting a run of pixels through PutPixel, and
// carries the end markers of its record on its first stroke.
#include <algorithm>
#include <bit>

#include "compose/context.h"
#include "engine/pixels.h"
#include "primitives/line_stroke.h"

namespace pelmora {

namespace {

constexpr int kWindowLeft = 11, kWindowRight = 2388, kWindowTop = 216, kWindowBottom = 3138;
constexpr int kMarkerRows = 23;
constexpr int kMarkerHalf = 11;  // a marker's centre lies 11 pixels from its edges
constexpr int kMarkerPatternRows = 207;

int16_t AtLeast(int16_t v, int lo) { return static_cast<int16_t>(std::max<int>(v, lo)); }
int16_t AtMost(int16_t v, int hi) { return static_cast<int16_t>(std::min<int>(v, hi)); }

void ClampWindow(LineRecord& r) {
  r.clipLeft = AtLeast(r.clipLeft, kWindowLeft);
  r.clipRight = AtMost(r.clipRight, kWindowRight);
  r.clipTop = AtLeast(r.clipTop, kWindowTop);
  r.clipBottom = AtMost(r.clipBottom, kWindowBottom);
}

bool Outside(const LineRecord& r, int x, int y) {
  return x < r.clipLeft || y < r.clipTop || x > r.clipRight || y > r.clipBottom;
}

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
DrawObject* NextFreeSlot(RenderContext& ctx) {
  ObjectList& list = ctx.lists[kLineList];
  if (!list.items || ctx.acceptedStrokes < 0 || ctx.acceptedStrokes >= list.count) return nullptr;
  return &list.items[ctx.acceptedStrokes];
}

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

void NormalizeLineRecord(LineRecord& r) {
  ClampWindow(r);
  if (r.clipRight < r.clipLeft) std::swap(r.clipLeft, r.clipRight);
  if (r.clipBottom < r.clipTop) std::swap(r.clipTop, r.clipBottom);
  // A window whose two sides both lay beyond the same limit is still beyond
  // it after the exchange; clamping once more keeps every window inside
  // columns 11..2388 and rows 216..3138, so markers stay on the page and no
  // stroke starts above row 0, where the engine would never activate it.
  ClampWindow(r);

  if (Outside(r, r.x1, r.y1)) r.markers &= 0x0F;
  if (Outside(r, r.x2, r.y2)) r.markers &= 0xF0;

  r.x1 = std::clamp<int16_t>(r.x1, 0, kPageWidth - 1);
  r.x2 = std::clamp<int16_t>(r.x2, 0, kPageWidth - 1);
  r.y1 = std::clamp<int16_t>(r.y1, 0, kPageHeight - 1);
  r.y2 = std::clamp<int16_t>(r.y2, 0, kPageHeight - 1);

  int thickness = r.style >> 4;
  int colour = r.style & 0x0F;
  thickness = std::clamp(thickness, 1, 5);
  colour = std::min(colour, 7);

  int start = r.markers >> 4, end = r.markers & 0x0F;
  start = std::min(start, 9);
  end = std::min(end, 9);

  if (r.y1 > r.y2 || (r.y1 == r.y2 && r.x1 > r.x2)) {
    std::swap(r.x1, r.x2);
    std::swap(r.y1, r.y2);
    std::swap(start, end);
  }
  r.markers = static_cast<uint8_t>(start << 4 | end);

  const uint8_t cls = ClassifyDirection(r.x1, r.y1, r.x2, r.y2);
  if (thickness >= 4 && (cls == kRightDiagonal || cls == kLeftDiagonal)) ++thickness;
  r.style = static_cast<uint8_t>(thickness << 4 | colour);
}

uint8_t ClassifyDirection(int x1, int y1, int x2, int y2) {
  const int dy = y2 - y1;
  const bool right = x1 < x2;
  const int adx = right ? x2 - x1 : x1 - x2;
  // 414/1000 and 2414/1000 stand for tan 22.5 and tan 67.5 degrees.
  enum { kShallow, kDiagonal, kSteep } slope;
  if (dy < adx) {
    slope = dy <= adx * 414 / 1000 ? kShallow : kDiagonal;
  } else {
    slope = dy >= adx * 2414 / 1000 ? kSteep : kDiagonal;
  }
  static constexpr uint8_t kRight[3] = {kRightShallow, kRightDiagonal, kRightSteep};
  static constexpr uint8_t kLeft[3] = {kLeftShallow, kLeftDiagonal, kLeftSteep};
  return right ? kRight[slope] : kLeft[slope];
}

void BuildLineStrokes(RenderContext& ctx, const LineRecord& r) {
  if (!ctx.lists[kLineList].items) return;
  if (DrawObject* slot = NextFreeSlot(ctx)) {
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
  SetupStroke(ctx, r.x1, r.y1, r.x2, r.y2, window, colourCode);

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
    if (DrawObject* slot = NextFreeSlot(ctx)) {
      slot->stroke.markerA.rowsPainted = kMarkerRows;
      slot->stroke.markerB.rowsPainted = kMarkerRows;
    }
    const Offset o = offsets[s - 2];
    SetupStroke(ctx, r.x1 + o.dx, r.y1 + o.dy, r.x2 + o.dx, r.y2 + o.dy, window, colourCode);
  }
}

void SetupStroke(RenderContext& ctx, int x1, int y1, int x2, int y2, const ClipWindow& w, int colourCode) {
  DrawObject* slot = NextFreeSlot(ctx);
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
  slot->ctx = &ctx;
  slot->state = kWaiting;
  ++ctx.acceptedStrokes;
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

void StrokeRowCallback(DrawObject& object) {
  StrokeData& s = object.stroke;
  uint8_t* row = object.ctx->scanline;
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
