// SPDX-License-Identifier: Apache-2.0
#include "printing/hundredths.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace printing {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads the digits at text[pos...] into a value that stops growing past
// 32 bits, and moves pos past them.
int64_t ReadDigits(std::string_view text, size_t& pos) {
  int64_t n = 0;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) n = std::min<int64_t>(n * 10 + (text[pos] - '0'), INT_MAX);
  return n;
}

}  // namespace

std::string FormatHundredths(int v) {
  // The magnitude in 64 bits, so that INT_MIN has one too.
  const int64_t m = v < 0 ? -int64_t{v} : v;
  const int64_t i = m / 100, t = (m / 10) % 10, h = m % 10;
  std::string s = v < 0 ? "-" : "";
  s += std::to_string(i);
  if (h != 0) {
    s += '.';
    s += static_cast<char>('0' + t);
    s += static_cast<char>('0' + h);
  } else if (t != 0) {
    s += '.';
    s += static_cast<char>('0' + t);
  }
  return s;
}

int ParseHundredths(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  int64_t v = ReadDigits(text, pos) * 100;
  if (pos + 1 < text.size() && (text[pos] == '.' || text[pos] == ',') && IsDigit(text[pos + 1])) {
    v += (text[pos + 1] - '0') * 10;
    if (pos + 2 < text.size() && IsDigit(text[pos + 2])) v += text[pos + 2] - '0';
  }
  return static_cast<int>(std::min<int64_t>(v, INT_MAX));
}

std::string StepSpinValue(std::string_view text, int change, int minimum, int maximum) {
  size_t pos = 0;
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  // Trailing white space never reaches the digits, so trimming it is implied.
  int64_t n = ReadDigits(text, pos);
  n -= change;
  n = std::clamp<int64_t>(n, minimum, std::max(minimum, maximum));
  return std::to_string(n);
}

}  // namespace printing
