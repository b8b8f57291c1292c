// SPDX-License-Identifier: Apache-2.0
// The text criterion of the archive search: words that a report's page text
// must hold, and the lines of the text where they are found.
#pragma once
#include <QString>
#include <string>
#include <vector>

#include "pelmora/render.h"

namespace pelmora {

// The words of a text criterion, as typed (split at blanks) and as patterns:
// lower-cased by Unicode rules, with '*' before and after, so that each
// matches inside one word of the page's text. '*' and '?' inside a word are
// the wildcards of WildcardMatch; they never reach past the word.
struct TextPatterns {
  std::vector<QString> words;
  std::vector<std::u32string> patterns;
  // Each word lower-cased as typed, and whether it holds no wildcard (then
  // it is found as it stands, a plain search of the text).
  std::vector<std::u32string> cores;
  std::vector<bool> plain;
  bool empty() const { return patterns.empty(); }
  bool operator==(const TextPatterns&) const = default;
};
TextPatterns MakeTextPatterns(const QString& criterion);

// One match in a line: which word, and where in the line (in characters).
struct TextMatch {
  int word;
  int start, length;
  bool operator==(const TextMatch&) const = default;
};
// A line of the page's text in reading order with the matches in it.
struct TextLineMatch {
  int line;  // index into PageText::lines
  QString text;
  std::vector<TextMatch> matches;
  bool operator==(const TextLineMatch&) const = default;
};

enum class TextLines { kNone, kFirst, kAll };

// Whether the page's text holds every word of patterns (each somewhere in a
// word of the text, case-insensitive). For a page that does, lines gets the
// first line that holds a match, or every such line, as which asks.
bool MatchPageText(const PageText& page, const TextPatterns& patterns, TextLines which,
                   std::vector<TextLineMatch>* lines);

}  // namespace pelmora
