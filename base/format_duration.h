// SPDX-License-Identifier: Apache-2.0
// A duration for a person to read, as the progress of the tools and the
// viewer shows it.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace pelmora {

// "1:05", "12:00:09": minutes and seconds, with hours when there are any.
inline std::string FormatDuration(double seconds) {
  const long long s = std::llround(std::max(0.0, std::min(seconds, 1e12)));
  char text[40];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

}  // namespace pelmora
