// SPDX-License-Identifier: Apache-2.0
// Rounded multiply-divide and the fit-to-window page size.
#include <algorithm>
#include <cstdlib>

#include "page/page_files.h"

namespace pelmora::page {

int32_t MulDivRound(int32_t a, int32_t b, int32_t d) {
  if (d == 0) return 0;
  const int64_t p = static_cast<int64_t>(a) * b;  // |p| <= 2^62
  const int64_t dd = d;
  int64_t q = p / dd;
  const int64_t r = p % dd;
  // |r| < |d| <= 2^31, so doubling it cannot overflow.
  if (2 * (r < 0 ? -r : r) >= (dd < 0 ? -dd : dd)) q += ((p < 0) != (dd < 0)) ? -1 : 1;
  return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

PageSize FitPageSize(int clientWidth, int clientHeight, int pageWidth, int pageHeight) {
  PageSize s{clientWidth, MulDivRound(pageHeight, clientWidth, pageWidth)};
  // A huge width saturates, so it is too tall as well.
  if (s.height > clientHeight) s = {MulDivRound(pageWidth, clientHeight, pageHeight), clientHeight};
  return s;
}

PageSize FitToWindowSize(int clientWidth, int clientHeight) {
  const PageSize s = FitPageSize(clientWidth, clientHeight);
  // A one-pixel client area still gets a one-pixel page.
  return {std::max(s.width, 1), std::max(s.height, 1)};
}

}  // namespace pelmora::page
