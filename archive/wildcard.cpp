// SPDX-License-Identifier: Apache-2.0
#include "archive/wildcard.h"

#include <cstdint>
#include <vector>

namespace pelmora {

QString PreparePattern(const QString& criterion) {
  const qsizetype nul = criterion.indexOf(QChar(0));
  QString pattern = (nul < 0 ? criterion : criterion.left(nul)).toLower();
  if (pattern.isEmpty()) return pattern;
  if (!pattern.startsWith(QLatin1Char('*'))) pattern.prepend(QLatin1Char('*'));
  if (!pattern.endsWith(QLatin1Char('*'))) pattern.append(QLatin1Char('*'));
  return pattern;
}

namespace {

class Matcher {
 public:
  Matcher(std::u32string_view text, std::u32string_view pattern) : text_(text), pattern_(pattern) {}

  // Matches text from t against pattern from p (p below the pattern's end).
  bool Match(size_t t, size_t p) {
    // A run of plain characters and '?' must match at t exactly.
    while (pattern_[p] != U'*') {
      if (t == text_.size()) return false;
      if (pattern_[p] != U'?' && text_[t] != pattern_[p]) return false;
      ++t;
      ++p;
      if (p == pattern_.size()) return t == text_.size();
    }
    // A '*' run, with every '?' inside or right after it absorbed.
    while (p < pattern_.size() && (pattern_[p] == U'*' || pattern_[p] == U'?')) ++p;
    if (p == pattern_.size()) return true;
    // What follows the run starts with a plain character, which the text end
    // cannot match, so only positions before the end are tried.
    for (; t < text_.size(); ++t) {
      if (KnownToFail(t, p)) continue;
      if (Match(t, p)) return true;
      MarkFailed(t, p);
    }
    return false;
  }

 private:
  size_t Key(size_t t, size_t p) const { return t * (pattern_.size() + 1) + p; }
  bool Small() const { return (text_.size() + 1) * (pattern_.size() + 1) <= kSmallPairs; }
  bool KnownToFail(size_t t, size_t p) const {
    const size_t k = Key(t, p);
    if (Small()) return (small_[k / 64] >> (k % 64)) & 1;
    return !failed_.empty() && failed_[k];
  }
  void MarkFailed(size_t t, size_t p) {
    const size_t k = Key(t, p);
    if (Small()) {
      small_[k / 64] |= uint64_t{1} << (k % 64);
      return;
    }
    if (failed_.empty()) failed_.assign((text_.size() + 1) * (pattern_.size() + 1), false);
    failed_[k] = true;
  }

  // Head fields and typed criteria are short: their pairs fit in a few words
  // on the stack, so matching them allocates nothing.
  static constexpr size_t kSmallPairs = 1024;
  std::u32string_view text_;
  std::u32string_view pattern_;
  uint64_t small_[kSmallPairs / 64] = {};
  std::vector<bool> failed_;  // (t, p) pairs whose match is known to fail, for long texts
};

}  // namespace

bool GeneralWildcardMatch(std::u32string_view text, std::u32string_view pattern) {
  if (pattern.empty()) return true;
  return Matcher(text, pattern).Match(0, 0);
}

PlainRun PlainRunOf(std::u32string_view pattern) {
  PlainRun out;
  size_t begin = 0, end = pattern.size();
  while (begin < end && pattern[begin] == U'*') ++begin;
  while (end > begin && pattern[end - 1] == U'*') --end;
  for (size_t i = begin; i < end; ++i)
    if (pattern[i] == U'*' || pattern[i] == U'?') return out;
  out.plain = true;
  out.starAtStart = begin > 0;
  out.starAtEnd = end < pattern.size() || (out.starAtStart && begin == end);
  out.run = pattern.substr(begin, end - begin);
  return out;
}

bool WildcardMatch(std::u32string_view text, std::u32string_view pattern) {
  if (pattern.empty()) return true;
  const PlainRun p = PlainRunOf(pattern);
  if (!p.plain) return GeneralWildcardMatch(text, pattern);
  if (p.starAtStart && p.starAtEnd) return text.find(p.run) != std::u32string_view::npos;
  if (p.starAtStart) return text.ends_with(p.run);
  if (p.starAtEnd) return text.starts_with(p.run);
  return text == p.run;
}

std::u32string ToCodePoints(const QString& s) {
  std::u32string out;
  out.reserve(size_t(s.size()));
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
      out.push_back(QChar::surrogateToUcs4(c, s[i + 1]));
      ++i;
    } else {
      out.push_back(c.unicode());
    }
  }
  return out;
}

bool WildcardMatch(const QString& text, const QString& pattern) {
  return WildcardMatch(ToCodePoints(text), ToCodePoints(pattern));
}

}  // namespace pelmora
