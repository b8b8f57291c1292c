// SPDX-License-Identifier: Apache-2.0
// Search criteria made into patterns, and the wildcard matcher.
#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace pelmora {

// Makes a criterion, as typed, into a pattern: lower-cased by Unicode rules
// and, unless empty, given a leading and a trailing '*' where it has none, so
// that it matches anywhere inside its field. Blanks, '?' and runs of '*' stay
// as typed. The criterion ends at its first U+0000, if any.
QString PreparePattern(const QString& criterion);

// Whether text matches pattern. '*' matches any run of characters, also none;
// '?' matches exactly one character, except when it follows a '*' (directly or
// through other '*' and '?'): then it is absorbed and demands nothing, so
// "a*?b" behaves like "a*b". Other characters compare exactly (callers
// lower-case both sides). An empty pattern matches every text.
// The recursion is at most as deep as the pattern has '*' runs; positions
// already known to fail are not tried twice, so no pattern takes exponential time.
// Patterns of the common form, one run of plain characters between '*' runs
// (or without them), are answered by a plain comparison or substring search;
// the others by the general matcher.
bool WildcardMatch(std::u32string_view text, std::u32string_view pattern);
bool WildcardMatch(const QString& text, const QString& pattern);
// The general matcher alone: the same answers as WildcardMatch, kept callable
// so that the shortcut can be held against it.
bool GeneralWildcardMatch(std::u32string_view text, std::u32string_view pattern);

// A pattern's plain run: set when the pattern is a leading run of '*' (or
// none), then characters other than '*' and '?', then a trailing run of '*'
// (or none). starAtStart / starAtEnd: whether those runs are there. A pattern
// of '*' only has an empty run and both.
struct PlainRun {
  bool plain = false;
  bool starAtStart = false, starAtEnd = false;
  std::u32string_view run;
};
PlainRun PlainRunOf(std::u32string_view pattern);

// The code points of s, for the matcher.
std::u32string ToCodePoints(const QString& s);

}  // namespace pelmora
