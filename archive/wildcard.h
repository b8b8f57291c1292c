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
bool WildcardMatch(std::u32string_view text, std::u32string_view pattern);
bool WildcardMatch(const QString& text, const QString& pattern);

// The code points of s, for the matcher.
std::u32string ToCodePoints(const QString& s);

}  // namespace pelmora
