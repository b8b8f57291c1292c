// SPDX-License-Identifier: Apache-2.0
// Numbers as PDF content streams write them.
#pragma once
#include <cstdio>
#include <string>

namespace pelmora::exchange {

// At most three decimals, no trailing zeros.
inline std::string PdfNumber(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", v);
  std::string s = buffer;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace pelmora::exchange
