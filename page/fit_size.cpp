// Rounded multiply-divide and the fit-to-window page size.
#include <algorithm>
#include <cstdlib>

#include "page/page_files.h"

namespace pelmora::page {

int32_t MulDivRound(int32_t a, int32_t b, int32_t d) {
  if (d == 0) return -1;
  const int64_t product = static_cast<int64_t>(a) * b;
  const bool negative = (product < 0) != (d < 0);
  const uint64_t magnitude = static_cast<uint64_t>(std::llabs(product));
  const uint64_t divisor = static_cast<uint64_t>(std::llabs(static_cast<int64_t>(d)));
  const uint64_t q = (magnitude + divisor / 2) / divisor;
  if (q > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return -1;
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(q)) : static_cast<int32_t>(q);
}

PageSize FitToWindowSize(int clientWidth, int clientHeight) {
  int w = clientWidth;
  int h = MulDivRound(kPageHeight, clientWidth, kPageWidth);
  if (h < 0 || h > clientHeight) {  // h < 0: the height overflowed, far too tall
    h = clientHeight;
    w = MulDivRound(kPageWidth, clientHeight, kPageHeight);
  }
  // A one-pixel client area still gets a one-pixel page.
  return {std::max(w, 1), std::max(h, 1)};
}

}  // namespace pelmora::page
