// SPDX-License-Identifier: Apache-2.0
#include "printing/print_arithmetic.h"

#include <algorithm>
#include <climits>

namespace printing {

PrintRectangle ComputePrintRect(int pageWidth, int pageHeight, int scaleX, int scaleY, int marginLeft,
                                int marginTop, const PrinterGeometry& printer) {
  const int w0 = MulDivRound(pageWidth, printer.dpiX, 300);
  const int h0 = MulDivRound(pageHeight, printer.dpiY, 300);
  PrintRectangle r;
  r.width = std::max(0, MulDivRound(w0, scaleX, 10000));
  r.height = std::max(0, MulDivRound(h0, scaleY, 10000));
  const int l = MulDivRound(printer.dpiX, marginLeft, 1000);
  const int t = MulDivRound(printer.dpiY, marginTop, 1000);
  // 64-bit so that a huge margin minus a negative offset cannot wrap.
  r.left = static_cast<int>(std::min<int64_t>(INT_MAX, int64_t{std::max(l, printer.offsetX)} - printer.offsetX));
  r.top = static_cast<int>(std::min<int64_t>(INT_MAX, int64_t{std::max(t, printer.offsetY)} - printer.offsetY));
  return r;
}

namespace {

// Where the page may go on the paper: from where it is placed (the left and
// top margins, or the printable area's edge when that is further in) to the
// end of the printable area, in thousandths of an inch. The right and bottom
// margins do not limit the image: the page is drawn whole from its place, and
// only the paper's edge, or the border a printer reports it cannot print on,
// cuts it.
struct Room {
  int64_t width, height;
};

Room RoomFor(const Margins& m, const PaperGeometry& paper) {
  const int64_t left = std::max(m.left, paper.printableLeft), top = std::max(m.top, paper.printableTop);
  const int64_t right = std::min(paper.printableRight, paper.width);
  const int64_t bottom = std::min(paper.printableBottom, paper.height);
  return {right - left, bottom - top};
}

}  // namespace

PaperFit CheckPaperFit(int pageWidth, int pageHeight, int scaleX, int scaleY, const Margins& margins,
                       const PaperGeometry& paper) {
  // Pixels at 300 per inch, scaled: thousandths of an inch = pixels x scale /
  // 3000, rounded up so that a page a fraction over does not count as fitting.
  const auto printed = [](int pixels, int scale) {
    return std::max<int64_t>(0, (int64_t{pixels} * scale + 2999) / 3000);
  };
  const int64_t printedWidth = printed(pageWidth, scaleX), printedHeight = printed(pageHeight, scaleY);
  const Room room = RoomFor(margins, paper);
  PaperFit fit;
  fit.overRight = static_cast<int>(std::clamp<int64_t>(printedWidth - room.width, 0, INT_MAX));
  fit.overBottom = static_cast<int>(std::clamp<int64_t>(printedHeight - room.height, 0, INT_MAX));
  return fit;
}

int FitToPaperScale(int pageWidth, int pageHeight, const Margins& margins, const PaperGeometry& paper,
                    int maxScale) {
  if (pageWidth <= 0 || pageHeight <= 0) return 0;
  const Room room = RoomFor(margins, paper);
  if (room.width <= 0 || room.height <= 0) return 0;
  // The scale s fits while pixels x s / 3000 <= room, that is s <= room x 3000 / pixels.
  const int64_t s = std::min({room.width * 3000 / pageWidth, room.height * 3000 / pageHeight, int64_t{maxScale}});
  return s < 1 ? 0 : static_cast<int>(s);
}

}  // namespace printing
