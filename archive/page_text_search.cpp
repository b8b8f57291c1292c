// SPDX-License-Identifier: Apache-2.0
#include "archive/page_text_search.h"

#include <QChar>
#include <QRegularExpression>
#include <array>

#include "archive/wildcard.h"

namespace pelmora {

namespace {

// A character of the page's text lower-cased as QString::toLower lowers it.
char32_t Lower(char32_t c) {
  if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
  return QChar::toLower(static_cast<char32_t>(c));
}

bool IsBreak(char32_t c) { return c == U' ' || c == U'\n'; }

// The words of text from begin to end, as [start, end) pairs.
template <class Visit>
void ForEachWord(const std::u32string& text, size_t begin, size_t end, Visit&& visit) {
  for (size_t i = begin; i < end;) {
    while (i < end && IsBreak(text[i])) ++i;
    const size_t start = i;
    while (i < end && !IsBreak(text[i])) ++i;
    if (i > start && !visit(start, i)) return;
  }
}

// Where in word the pattern's core (the word as typed, lower-cased) matches
// first: the leftmost start, and from it the shortest stretch.
TextMatch FirstMatchIn(std::u32string_view word, std::u32string_view core, int index) {
  for (size_t s = 0; s < word.size(); ++s) {
    for (size_t e = s + 1; e <= word.size(); ++e) {
      if (WildcardMatch(word.substr(s, e - s), core)) return {index, static_cast<int>(s), static_cast<int>(e - s)};
    }
  }
  return {index, 0, static_cast<int>(word.size())};
}

}  // namespace

TextPatterns MakeTextPatterns(const QString& criterion) {
  TextPatterns p;
  const qsizetype nul = criterion.indexOf(QChar(0));
  const QString typed = nul < 0 ? criterion : criterion.left(nul);
  for (const QString& word : typed.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
    p.words.push_back(word);
    p.patterns.push_back(ToCodePoints(PreparePattern(word)));
    p.cores.push_back(ToCodePoints(word.toLower()));
    p.plain.push_back(!word.contains(QLatin1Char('*')) && !word.contains(QLatin1Char('?')));
  }
  return p;
}

bool MatchPageText(const PageText& page, const TextPatterns& patterns, TextLines which,
                   std::vector<TextLineMatch>* lines) {
  if (lines) lines->clear();
  if (patterns.empty()) return true;
  std::u32string lower(page.reading.size(), U'\0');
  for (size_t i = 0; i < lower.size(); ++i) lower[i] = Lower(page.reading[i]);
  const size_t n = patterns.patterns.size();
  // A word without wildcards holds no blank: found anywhere in the text, it
  // is inside one of its words. The others are tried word by word.
  std::vector<bool> found(n, false);
  size_t missing = n;
  for (size_t w = 0; w < n; ++w) {
    if (patterns.plain[w] && lower.find(patterns.cores[w]) != std::u32string::npos) {
      found[w] = true;
      --missing;
    } else if (patterns.plain[w]) {
      return false;
    }
  }
  if (missing > 0) {
    ForEachWord(lower, 0, lower.size(), [&](size_t start, size_t end) {
      const std::u32string_view word(lower.data() + start, end - start);
      for (size_t w = 0; w < n; ++w) {
        if (!found[w] && WildcardMatch(word, patterns.patterns[w])) {
          found[w] = true;
          --missing;
        }
      }
      return missing > 0;
    });
  }
  if (missing > 0) return false;
  if (!lines || which == TextLines::kNone) return true;
  for (size_t l = 0; l < page.lines.size(); ++l) {
    const PageTextLine& line = page.lines[l];
    const size_t begin = line.readingOffset, end = begin + line.readingLength;
    if (end > lower.size()) break;
    TextLineMatch match;
    ForEachWord(lower, begin, end, [&](size_t start, size_t stop) {
      const std::u32string_view word(lower.data() + start, stop - start);
      for (size_t w = 0; w < n; ++w) {
        const int at = static_cast<int>(start - begin);
        if (patterns.plain[w]) {  // its first place in each word of the text
          const size_t k = word.find(patterns.cores[w]);
          if (k != std::u32string_view::npos)
            match.matches.push_back({static_cast<int>(w), at + static_cast<int>(k),
                                     static_cast<int>(patterns.cores[w].size())});
          continue;
        }
        if (!WildcardMatch(word, patterns.patterns[w])) continue;
        // The pattern without the '*' that PreparePattern put around it.
        std::u32string_view core(patterns.patterns[w]);
        core = core.substr(1, core.size() - 2);
        TextMatch m = FirstMatchIn(word, core, static_cast<int>(w));
        m.start += at;
        match.matches.push_back(m);
      }
      return true;
    });
    if (match.matches.empty()) continue;
    match.line = static_cast<int>(l);
    const std::u32string_view shown = std::u32string_view(page.reading).substr(begin, end - begin);
    match.text = QString::fromUcs4(shown.data(), static_cast<qsizetype>(shown.size()));
    lines->push_back(std::move(match));
    if (which == TextLines::kFirst) break;
  }
  return true;
}

}  // namespace pelmora
