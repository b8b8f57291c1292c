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

}  // namespace printing
