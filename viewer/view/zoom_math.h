// The arithmetic of the report view's zoom modes, free of any window.
#pragma once
#include <cstdint>

#include "page/page_files.h"

namespace zoom {

enum ZoomMode { Zoom100 = 0, FitWindow = 1, FitWidth = 2, FitHeight = 3 };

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
