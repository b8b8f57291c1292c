// SPDX-License-Identifier: Apache-2.0
#include "archive/page_text_search.h"

#include <QChar>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "archive/wildcard.h"
#include "pelmora/port.h"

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

// A byte of a text source as the page text reads it, lowered: bytes whose
// characters lower alike share a class (the least such byte, 32 to 255);
// bytes 8 to 31 read as blanks. Colour codes 1 to 7 are left out (class 1);
// a NUL ends a string (class 0).
constexpr uint8_t kEndClass = 0, kCodeClass = 1;

const std::array<uint8_t, 256>& ByteClasses() {
  static const std::array<uint8_t, 256> classes = [] {
    std::array<uint8_t, 256> c{};
    std::array<char32_t, 256> lowered{};
    for (int b = 32; b < 256; ++b) lowered[b] = Lower(UnicodeOfCp437(static_cast<uint8_t>(b)));
    c[0] = kEndClass;
    for (int b = 1; b < 8; ++b) c[b] = kCodeClass;
    for (int b = 8; b < 32; ++b) c[b] = ' ';
    for (int b = 32; b < 256; ++b) {
      int first = 32;
      while (lowered[first] != lowered[b]) ++first;
      c[b] = static_cast<uint8_t>(first);
    }
    return c;
  }();
  return classes;
}

// The class of the bytes whose lowered character is c; 0 when none is.
uint8_t ClassOf(char32_t c) {
  for (int b = 32; b < 256; ++b) {
    if (Lower(UnicodeOfCp437(static_cast<uint8_t>(b))) == c) return ByteClasses()[b];
  }
  return 0;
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
  thread_local std::u32string lower;  // kept: searches match one page after another
  lower.resize(page.reading.size());
  for (size_t i = 0; i < lower.size(); ++i) lower[i] = Lower(page.reading[i]);
  const size_t n = patterns.patterns.size();
  // A word without wildcards holds no blank: found anywhere in the text, it
  // is inside one of its words. The others are tried word by word.
  std::vector<bool> found(n, false);
  size_t missing = n;
  size_t first = std::u32string::npos;  // the first place a plain word is found
  for (size_t w = 0; w < n; ++w) {
    const size_t at = patterns.plain[w] ? lower.find(patterns.cores[w]) : std::u32string::npos;
    if (at != std::u32string::npos) {
      found[w] = true;
      --missing;
      first = std::min(first, at);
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
  // With plain words alone the first line holding a match is the one where
  // a word is found first; else each line is tried in turn.
  size_t fromLine = 0;
  if (which == TextLines::kFirst && missing == 0 && first != std::u32string::npos &&
      std::all_of(patterns.plain.begin(), patterns.plain.end(), [](bool plain) { return plain; })) {
    const auto after = std::upper_bound(page.lines.begin(), page.lines.end(), first,
                                        [](size_t at, const PageTextLine& line) { return at < line.readingOffset; });
    if (after != page.lines.begin()) fromLine = static_cast<size_t>(after - page.lines.begin()) - 1;
  }
  for (size_t l = fromLine; l < page.lines.size(); ++l) {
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

namespace pelmora {

TextPrefilter::TextPrefilter(const TextPatterns& patterns) {
  anyPage_ = patterns.empty();
  for (size_t w = 0; w < patterns.patterns.size(); ++w) {
    // The pattern without the '*' that PreparePattern put around it, cut
    // at its wildcards; a plain word is its core.
    const std::u32string& word = patterns.plain[w] ? patterns.cores[w] : patterns.patterns[w];
    std::string piece;
    const auto take = [&] {
      if (!piece.empty()) pieces_.push_back(MakePiece(piece));
      piece.clear();
    };
    for (const char32_t c : word) {
      if (!patterns.plain[w] && (c == U'*' || c == U'?')) {
        take();
        continue;
      }
      // Blanks and line breaks also stand between the texts of a line and
      // between lines; words never hold them.
      if (c == U' ' || c == U'\n') judges_ = false;
      const uint8_t k = ClassOf(c);
      if (k == 0) noPage_ = true;
      piece.push_back(static_cast<char>(k));
    }
    take();
  }
}

namespace {

// Whether s holds a colour code (a byte from 1 to 7).
bool HasColourCode(std::string_view s) {
  size_t i = 0;
#if PELMORA_SSE2
  const __m128i one = _mm_set1_epi8(1), six = _mm_set1_epi8(6);
  for (; i + 16 <= s.size(); i += 16) {
    const __m128i v = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i)), one);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, six), v))) return true;  // byte - 1 <= 6
  }
#endif
  for (; i < s.size(); ++i) {
    if (static_cast<uint8_t>(s[i] - 1) < 7) return true;
  }
  return false;
}

}  // namespace

bool TextPrefilter::MayMatch(std::string_view sources) const {
  if (anyPage_ || !judges_) return true;
  if (noPage_) return false;
  // The pieces are compared by byte class; colour codes, which the page
  // text leaves out, are taken out first where there are any.
  std::string_view text = sources;
  thread_local std::string withoutCodes;
  if (HasColourCode(sources)) {
    withoutCodes.assign(sources);
    withoutCodes.erase(std::remove_if(withoutCodes.begin(), withoutCodes.end(),
                                      [](char c) { return static_cast<uint8_t>(c - 1) < 7; }),
                       withoutCodes.end());
    text = withoutCodes;
  }
  for (const Piece& piece : pieces_) {
    if (!MayHold(text, piece)) return false;
  }
  return true;
}

TextPrefilter::Piece TextPrefilter::MakePiece(std::string chars) {
  Piece p;
  const size_t n = chars.size();
  const std::array<uint8_t, 256>& classes = ByteClasses();
  // Both tables are indexed by the bytes of the sources, each standing for its class.
  for (int b = 0; b < 256; ++b) {
    const char k = static_cast<char>(classes[b]);
    size_t shift = n;
    for (size_t i = 0; i + 1 < n; ++i) {
      if (chars[i] == k) shift = n - 1 - i;
    }
    p.shift[b] = static_cast<uint8_t>(std::min<size_t>(shift, 255));
    p.endsWith[b] = 0;
    for (size_t j = 1; j < n && j < 64; ++j) {
      if (chars[j - 1] == k) p.endsWith[b] |= uint64_t{1} << j;
    }
  }
  // The bytes of each end's class; a count of 0 where there are more than four.
  const auto bytesOf = [&classes](char k, uint8_t (&bytes)[4], int& count) {
    count = 0;
    for (int b = 0; b < 256; ++b) {
      if (classes[b] != static_cast<uint8_t>(k)) continue;
      if (count == 4) {
        count = 0;
        return;
      }
      bytes[count++] = static_cast<uint8_t>(b);
    }
  };
  if (n > 0) {
    bytesOf(chars[0], p.firstBytes, p.firstCount);
    bytesOf(chars[n - 1], p.lastBytes, p.lastCount);
  }
  p.chars = std::move(chars);
  return p;
}

namespace {

// Whether text (bytes of the sources) holds piece (byte classes) at at.
bool HoldsAt(std::string_view text, size_t at, std::string_view piece, const std::array<uint8_t, 256>& classes) {
  for (size_t k = 0; k < piece.size(); ++k) {
    if (classes[static_cast<uint8_t>(text[at + k])] != static_cast<uint8_t>(piece[k])) return false;
  }
  return true;
}

// Whether text holds piece anywhere, tried place by place.
bool HoldsSomewhere(std::string_view text, std::string_view piece, const std::array<uint8_t, 256>& classes) {
  for (size_t at = 0; at + piece.size() <= text.size(); ++at) {
    if (HoldsAt(text, at, piece, classes)) return true;
  }
  return false;
}

// Calls visit(p) for every NUL of text, in order.
template <class Visit>
void ForEachNul(std::string_view text, Visit&& visit) {
  size_t i = 0;
#if PELMORA_SSE2
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    for (auto nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))); nuls; nuls &= nuls - 1)
      visit(i + static_cast<size_t>(std::countr_zero(nuls)));
  }
#endif
  for (; i < text.size(); ++i) {
    if (text[i] == 0) visit(i);
  }
}

#if PELMORA_SSE2
// The places of 16 bytes at p that are one of bytes, as bits.
inline __m128i OneOf(const char* p, const uint8_t (&bytes)[4], int count) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i m = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(bytes[0])));
  for (int k = 1; k < count; ++k) m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(bytes[k]))));
  return m;
}
#endif

}  // namespace

// Whether text holds piece: 16 places at a time, where the first and last
// bytes are of the right classes, then each such place in full.
bool TextPrefilter::Holds(std::string_view text, const Piece& piece) {
  const std::array<uint8_t, 256>& classes = ByteClasses();
  const std::string_view chars(piece.chars);
  const size_t n = chars.size();
  if (n == 0) return true;
  if (n > text.size()) return false;
  size_t at = 0;
#if PELMORA_SSE2
  if (piece.firstCount > 0 && piece.lastCount > 0) {
    for (; at + n - 1 + 16 <= text.size(); at += 16) {
      const __m128i both = _mm_and_si128(OneOf(text.data() + at, piece.firstBytes, piece.firstCount),
                                         OneOf(text.data() + at + n - 1, piece.lastBytes, piece.lastCount));
      for (auto places = static_cast<unsigned>(_mm_movemask_epi8(both)); places; places &= places - 1) {
        if (HoldsAt(text, at + static_cast<size_t>(std::countr_zero(places)), chars, classes)) return true;
      }
    }
  }
#endif
  for (; at + n <= text.size(); at += piece.shift[static_cast<uint8_t>(text[at + n - 1])]) {
    if (HoldsAt(text, at, chars, classes)) return true;
  }
  return false;
}

bool TextPrefilter::MayHold(std::string_view text, const Piece& piece) {
  const std::array<uint8_t, 256>& classes = ByteClasses();
  const std::string_view chars(piece.chars);
  const size_t n = chars.size();
  if (n > 255) return true;  // not judged
  if (Holds(text, piece)) return true;  // inside one text
  if (n < 2) return false;
  if (n > 64) return true;  // not judged
  // Across texts that touch: the piece is the end of a text, then whole
  // texts, then the start of one. A text that another touches on its right
  // ends where its string ends. ends[j] bit i: chars[i, j) ends a string.
  std::array<uint64_t, 64> ends{};
  size_t stringStart = 0;
  ForEachNul(text, [&](size_t p) {
    // Only where the string's last byte is of the class of chars[j - 1].
    uint64_t at = p > stringStart ? piece.endsWith[static_cast<uint8_t>(text[p - 1])] : 0;
    for (; at; at &= at - 1) {
      const size_t j = static_cast<size_t>(std::countr_zero(at));
      size_t k = 1;
      while (k < j && p - k > stringStart &&
             classes[static_cast<uint8_t>(text[p - 1 - k])] == static_cast<uint8_t>(chars[j - 1 - k]))
        ++k;
      ends[j] |= ((uint64_t{1} << k) - 1) << (j - k);
    }
    stringStart = p + 1;
  });
  uint64_t reached = 1;  // chars[0, i) made of the end of a text and whole texts
  for (size_t i = 0; i < n; ++i) {
    if (!(reached >> i & 1)) continue;
    if (i > 0 && HoldsSomewhere(text, chars.substr(i), classes)) return true;
    for (size_t j = i + 1; j < n; ++j) {
      if (ends[j] >> i & 1) reached |= uint64_t{1} << j;
    }
  }
  return false;
}

}  // namespace pelmora
