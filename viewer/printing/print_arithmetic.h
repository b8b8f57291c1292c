// SPDX-License-Identifier: Apache-2.0
// Print arithmetic without Qt: rounded multiply-divide and where the page
// lands on the printer page.
#pragma once
#include <cstdint>

#include "page/page_files.h"
#include "settings/settings_schema.h"

namespace printing {

// The program's one rounded multiply-divide.
using pelmora::page::MulDivRound;

// What the printer tells about itself: pixels per inch and the distance in
// printer pixels from the paper's left and top edges to the printable area.
struct PrinterGeometry {
  int dpiX = 0, dpiY = 0;
  int offsetX = 0, offsetY = 0;
};

// Where the page goes, in printer pixels, relative to the top-left corner of
// the printable area.
struct PrintRectangle {
  int width = 0, height = 0, left = 0, top = 0;
  friend bool operator==(const PrintRectangle&, const PrintRectangle&) = default;
};

// The page of pageWidth x pageHeight pixels at 300 pixels per inch, scaled by
// scaleX / scaleY (10000 = true size) and placed marginLeft / marginTop
// thousandths of an inch from the paper's edges; a margin inside the
// unprintable border puts the page at the edge of the printable area.
// A negative size (only a corrupt stored scale gives one) becomes 0: an
// empty image rather than a mirrored one off the paper.
PrintRectangle ComputePrintRect(int pageWidth, int pageHeight, int scaleX, int scaleY, int marginLeft,
                                int marginTop, const PrinterGeometry& printer);

// A sheet of paper and its printable area, in thousandths of an inch from
// the paper's top-left corner.
struct PaperGeometry {
  int width = 0, height = 0;
  int printableLeft = 0, printableTop = 0, printableRight = 0, printableBottom = 0;
};

// Page margins in thousandths of an inch.
struct Margins {
  int left = settings::kPageLeft.fallback, top = settings::kPageTop.fallback;
  int right = settings::kPageRight.fallback, bottom = settings::kPageBottom.fallback;
};

// How far the printed page reaches past the right and the bottom of where it
// may go on the paper, in thousandths of an inch (0: it fits). The page is
// placed as ComputePrintRect places it; it may go up to the end of the
// printable area (the paper's edge when the printer reports no border). The
// right and bottom margins do not limit it.
struct PaperFit {
  int overRight = 0, overBottom = 0;
  bool Fits() const { return overRight <= 0 && overBottom <= 0; }
  friend bool operator==(const PaperFit&, const PaperFit&) = default;
};
PaperFit CheckPaperFit(int pageWidth, int pageHeight, int scaleX, int scaleY, const Margins& margins,
                       const PaperGeometry& paper);

// The largest scale (10000 = true size), the same across and down, at which
// the page fits, at most maxScale; 0 when not even the smallest step of 0.01 %
// fits.
int FitToPaperScale(int pageWidth, int pageHeight, const Margins& margins, const PaperGeometry& paper,
                    int maxScale);

}  // namespace printing
