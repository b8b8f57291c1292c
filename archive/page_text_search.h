// SPDX-License-Identifier: Apache-2.0
// The text criterion of the archive search: words that a report's page text
// must hold, and the lines of the text where they are found.
#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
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

// Decides from a report's text sources (ReadPageTextSources) that its page
// text cannot hold every word of patterns, without composing the page:
// false only where MatchPageText is false. Each word is looked for as the
// plain pieces between its wildcards. A piece is in the page text inside one
// text, or across texts that touch: the end of one source string, whole
// strings, and the start of another.
class TextPrefilter {
 public:
  explicit TextPrefilter(const TextPatterns& patterns);
  bool MayMatch(std::string_view sources) const;

 private:
  // A plain piece of a word as byte classes, with its tables for the
  // search, indexed by a byte of the sources.
  struct Piece {
    std::string chars;
    uint8_t shift[256];      // Horspool: how far the search moves on the last byte under the piece
    uint64_t endsWith[256];  // bit j: chars[j - 1] is of this byte's class (j from 1 to size - 1)
    // The bytes of the classes of the first and last character, for a
    // search 16 places at a time (none where a class has more than four).
    uint8_t firstBytes[4], lastBytes[4];
    int firstCount = 0, lastCount = 0;
  };
  static Piece MakePiece(std::string chars);
  static bool Holds(std::string_view text, const Piece& piece);
  // Whether piece can be in the page text whose sources without colour
  // codes are text.
  static bool MayHold(std::string_view text, const Piece& piece);
  std::vector<Piece> pieces_;
  bool judges_ = true;   // false: a piece that this cannot judge; every page may match
  bool anyPage_ = false;  // no piece at all: every page matches
  bool noPage_ = false;   // a piece with a character that no page text holds
};

}  // namespace pelmora
