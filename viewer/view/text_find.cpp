// SPDX-License-Identifier: Apache-2.0
#include "view/text_find.h"

#include <QChar>
#include <QList>

namespace textfind {
namespace {

bool IsBlank(char32_t c) { return c == U' ' || c == U'\n' || c == U'\t' || c == 0xA0; }

char32_t Fold(char32_t c) { return QChar::toCaseFolded(c); }

// A query as folded characters, each run of blanks one blank (0 stands for it).
std::u32string Pattern(const QString& query) {
  std::u32string out;
  for (char32_t c : query.toUcs4()) {
    if (IsBlank(c)) {
      if (!out.empty() && out.back() != 0) out.push_back(0);
    } else {
      out.push_back(Fold(c));
    }
  }
  while (!out.empty() && out.back() == 0) out.pop_back();
  return out;
}

// The end of a match of pattern at reading[at], or 0 when it does not match there.
uint32_t MatchAt(const std::u32string& reading, size_t at, const std::u32string& pattern) {
  size_t i = at;
  for (char32_t p : pattern) {
    if (i >= reading.size()) return 0;
    if (p == 0) {
      if (!IsBlank(reading[i])) return 0;
      while (i < reading.size() && IsBlank(reading[i])) ++i;
    } else {
      if (Fold(reading[i]) != p) return 0;
      ++i;
    }
  }
  return static_cast<uint32_t>(i);
}

}  // namespace

std::vector<Match> FindAll(const std::u32string& reading, const QString& query) {
  std::vector<Match> matches;
  const std::u32string pattern = Pattern(query);
  if (pattern.empty()) return matches;
  for (size_t at = 0; at < reading.size();) {
    const uint32_t end = MatchAt(reading, at, pattern);
    if (end > at) {
      matches.push_back({static_cast<uint32_t>(at), end});
      at = end;
    } else {
      ++at;
    }
  }
  return matches;
}

int Step(int current, int count, int direction) {
  if (count <= 0) return -1;
  if (current < 0 || current >= count) return direction >= 0 ? 0 : count - 1;
  return ((current + (direction >= 0 ? 1 : -1)) % count + count) % count;
}

}  // namespace textfind
