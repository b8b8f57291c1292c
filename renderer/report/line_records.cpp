// SPDX-License-Identifier: Apache-2.0
// Line records normalised once, for counting strokes and for drawing them.
#include "report/line_records.h"

#include <algorithm>
#include <utility>

#include "pelmora/render.h"

namespace pelmora {

namespace {

// The drawing area that every clipping window is kept inside.
constexpr int kWindowLeft = 11, kWindowRight = 2388, kWindowTop = 216, kWindowBottom = 3138;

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

}  // namespace pelmora
