// SPDX-License-Identifier: Apache-2.0
// The arithmetic of the report view's zoom modes, free of any window.
#pragma once
#include <cstdint>
#include <iterator>

#include "page/page_files.h"

namespace zoom {

enum ZoomMode { Zoom100 = 0, FitWindow = 1, FitWidth = 2, FitHeight = 3 };

// Zoom steps: fixed scales a window can take besides the four modes. Step i
// is mode kFirstStep + i; the zoom box lists them after the four modes, in
// this order. The "zoom" setting never holds a step.
inline constexpr int kStepPercents[] = {25, 33, 50, 66, 75, 100, 125, 150, 200, 300, 400};
inline constexpr int kStepCount = static_cast<int>(std::size(kStepPercents));
inline constexpr int kFirstStep = 4;
inline constexpr int kModeCount = kFirstStep + kStepCount;

constexpr bool IsStep(int mode) { return mode >= kFirstStep && mode < kModeCount; }
constexpr int StepPercent(int mode) { return IsStep(mode) ? kStepPercents[mode - kFirstStep] : 0; }
// The mode of a scale in percent: 100 is Zoom100 itself, another step its
// step mode, anything else -1.
constexpr int ModeOfPercent(int percent) {
  if (percent == 100) return Zoom100;
  for (int i = 0; i < kStepCount; ++i)
    if (kStepPercents[i] == percent) return kFirstStep + i;
  return -1;
}

constexpr int kPageWidth = 2400;
constexpr int kPageHeight = 3150;

// a x b / d, rounded to nearest with halves away from zero: the one
// multiply-divide of the program.
using pelmora::page::MulDivRound;

struct Size {
  int w = 0, h = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// The size of the page in a fit mode for a true client area of W x H (as if
// no scroll bars were shown), with V the width of a vertical scroll bar and
// S the height of a horizontal one. Zoom100 gives the page size.
inline Size FitSize(int mode, int W, int H, int V, int S, int PW = kPageWidth, int PH = kPageHeight) {
  Size s{PW, PH};
  switch (mode) {
    case FitWindow: {
      const pelmora::page::PageSize fit = pelmora::page::FitPageSize(W, H, PW, PH);
      s = {fit.width, fit.height};
      break;
    }
    case FitWidth:
      s = {W, MulDivRound(PH, W, PW)};
      if (s.h > H) s = {W - V, MulDivRound(PH, W - V, PW)};  // a vertical bar will be needed
      break;
    case FitHeight:
      s = {MulDivRound(PW, H, PH), H};
      if (s.w > W) s = {MulDivRound(PW, H - S, PH), H - S};  // a horizontal bar will be needed
      break;
    default: break;
  }
  return s;
}

// The size of the page as a window in mode shows it: the fit modes as
// FitSize, Zoom100 the page itself, a step the page times its percentage.
inline Size ShownSize(int mode, int W, int H, int V, int S, int PW = kPageWidth, int PH = kPageHeight) {
  if (IsStep(mode)) return {MulDivRound(PW, StepPercent(mode), 100), MulDivRound(PH, StepPercent(mode), 100)};
  return FitSize(mode, W, H, V, S, PW, PH);
}

// The mode one step up (direction > 0) or down from a page shown shownWidth
// pixels wide out of pageWidth: the nearest step strictly larger or smaller
// than the scale shown, or -1 when there is none.
constexpr int StepFrom(int shownWidth, int pageWidth, int direction) {
  if (pageWidth <= 0) return -1;
  // Compare p / 100 with shownWidth / pageWidth without rounding.
  const int64_t shown = int64_t{shownWidth} * 100;
  if (direction > 0) {
    for (int i = 0; i < kStepCount; ++i)
      if (int64_t{kStepPercents[i]} * pageWidth > shown) return ModeOfPercent(kStepPercents[i]);
  } else {
    for (int i = kStepCount - 1; i >= 0; --i)
      if (int64_t{kStepPercents[i]} * pageWidth < shown) return ModeOfPercent(kStepPercents[i]);
  }
  return -1;
}

// The scroll position that keeps the page point under anchor (a viewport
// position) in place when the shown page changes from size before to size
// after along one direction; offsets are where the page starts in the
// viewport (centring) before and after, scroll the position before.
inline int AnchoredScroll(int anchor, int scroll, int offsetBefore, int before, int offsetAfter, int after) {
  if (before <= 0) return 0;
  const int onPage = anchor + scroll - offsetBefore;  // in the old page's pixels
  return MulDivRound(onPage, after, before) + offsetAfter - anchor;
}

struct Bars {
  bool horizontal = false, vertical = false;
  friend bool operator==(const Bars&, const Bars&) = default;
};

// Which scroll bars a content of cw x ch needs in a true client area of
// W x H: a bar that is needed narrows the other direction.
constexpr Bars NeededBars(int cw, int ch, int W, int H, int V, int S) {
  Bars b{cw > W, ch > H};
  if (b.vertical && !b.horizontal) b.horizontal = cw > W - V;
  else if (b.horizontal && !b.vertical) b.vertical = ch > H - S;
  return b;
}

// Where a bitmap of size bitmap starts in a client of size client: centred
// when it is smaller, else at 0.
constexpr int CentreOffset(int client, int bitmap) { return client > bitmap ? (client - bitmap) / 2 : 0; }

}  // namespace zoom
