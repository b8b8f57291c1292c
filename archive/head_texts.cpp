// SPDX-License-Identifier: Apache-2.0
#include "archive/head_texts.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "archive/wildcard.h"
#include "pelmora/render.h"

namespace pelmora {

// The count is tested first, so after a failed or short read no byte of the buffer is looked at.
bool PassesFileCheck(const uint8_t* bytes, int64_t count) {
  return count == kHeadBytes && bytes[0] == kSignature && bytes[1] == kVersion;
}

QString Cp437Text(const uint8_t* bytes, uint32_t size) {
  QString text;
  // The size test comes before the read of bytes[i], so a field without a NUL stops at its end.
  // Every table value is below U+10000 and fits one QChar.
  for (uint32_t i = 0; i < size && bytes[i] != 0; ++i) text.append(QChar(char16_t(Cp437ToUnicode(bytes[i]))));
  return text;
}

HeadTexts ReadHeadTexts(const uint8_t* head) {
  return {Cp437Text(head + kPatientNameOffset, kPatientNameSize),
          Cp437Text(head + kPatientIdOffset, kPatientIdSize),
          Cp437Text(head + kExamDateOffset, kExamDateSize)};
}

HeadTexts HeadTextsOf(const uint8_t* bytes, size_t count) {
  if (count < static_cast<size_t>(kHeadBytes)) return {};
  uint8_t head[kHeadBytes];
  std::copy_n(bytes, kHeadBytes, head);
  CleanHeadTexts(head);
  return ReadHeadTexts(head);
}

std::string HeadTextUtf8(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  for (const QChar c : text)
    if (c.unicode() >= 32) kept.append(c);
  return kept.trimmed().toStdString();
}

bool MatchHead(const HeadTexts& texts, const SearchPatterns& patterns) {
  return WildcardMatch(ToCodePoints(texts.name.toLower()), patterns.name.pattern) &&
         WildcardMatch(ToCodePoints(texts.id.toLower()), patterns.id.pattern) &&
         WildcardMatch(ToCodePoints(texts.date.toLower()), patterns.date.pattern);
}

namespace {

// Every code page 437 byte as QString::toLower lowers it. toLower maps each
// code point on its own, so a text lowers character by character; a byte
// whose lower case would take more than one UTF-16 unit is marked and left
// to the whole-text path. fold: the first byte of the same lower case, so
// that two bytes compare equal after lowering exactly when their folds do.
struct LowerCaseTable {
  char32_t code[256];
  bool single[256];
  uint8_t fold[256];
  bool allSingle = true;
  LowerCaseTable() {
    for (int b = 0; b < 256; ++b) {
      const QString lower = QString(QChar(char16_t(Cp437ToUnicode(static_cast<uint8_t>(b))))).toLower();
      single[b] = lower.size() == 1 && !lower[0].isSurrogate();
      code[b] = single[b] ? lower[0].unicode() : 0;
      allSingle = allSingle && single[b];
      fold[b] = static_cast<uint8_t>(b);
      for (int c = 0; c < b; ++c) {
        if (single[b] && single[c] && code[c] == code[b]) {
          fold[b] = static_cast<uint8_t>(c);
          break;
        }
      }
    }
  }
};

const LowerCaseTable& LowerCase() {
  static const LowerCaseTable table;  // filled once, read-only after
  return table;
}

// Whether the folded needle occurs in the field up to its first NUL.
bool NeedleInField(const uint8_t* field, uint32_t size, const std::string& needle, const uint8_t* fold) {
  const void* nul = std::memchr(field, 0, size);
  const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - field) : size;
  const size_t m = needle.size();
  if (m > n) return false;
  const uint8_t first = static_cast<uint8_t>(needle[0]);
  for (size_t i = 0; i + m <= n; ++i) {
    if (fold[field[i]] != first) continue;
    size_t j = 1;
    while (j < m && fold[field[i + j]] == static_cast<uint8_t>(needle[j])) ++j;
    if (j == m) return true;
  }
  return false;
}

bool FieldMatches(const uint8_t* field, uint32_t size, const FieldPattern& compiled) {
  const std::u32string& pattern = compiled.pattern;
  if (pattern.empty()) return true;
  const LowerCaseTable& lower = LowerCase();
  if (compiled.bytewise) return !compiled.never && NeedleInField(field, size, compiled.needle, lower.fold);
  char32_t text[64];
  if (size <= std::size(text)) {
    uint32_t n = 0;
    while (n < size && field[n] != 0 && lower.single[field[n]]) {
      text[n] = lower.code[field[n]];
      ++n;
    }
    if (n == size || field[n] == 0) return WildcardMatch(std::u32string_view(text, n), pattern);
  }
  return WildcardMatch(ToCodePoints(Cp437Text(field, size).toLower()), pattern);
}

}  // namespace

FieldPattern MakeFieldPattern(const QString& criterion) {
  FieldPattern out;
  out.pattern = ToCodePoints(PreparePattern(criterion));
  const PlainRun plain = PlainRunOf(out.pattern);
  const LowerCaseTable& lower = LowerCase();
  // Only "*run*" with a run: the other forms are rare (a '*' alone matches
  // at once) or anchored, which no typed criterion is.
  if (!plain.plain || !plain.starAtStart || !plain.starAtEnd || plain.run.empty() || !lower.allSingle) return out;
  out.bytewise = true;
  for (const char32_t c : plain.run) {
    int byte = 0;
    while (byte < 256 && lower.code[byte] != c) ++byte;
    if (byte == 256) {
      out.never = true;
      byte = 0;
    }
    out.needle.push_back(static_cast<char>(lower.fold[byte]));
  }
  return out;
}

SearchPatterns MakePatterns(const SearchCriteria& criteria) {
  return {MakeFieldPattern(criteria.name), MakeFieldPattern(criteria.id), MakeFieldPattern(criteria.date),
          MakeTextPatterns(criteria.text)};
}

bool MatchHeadFields(const uint8_t* head, const SearchPatterns& patterns) {
  return FieldMatches(head + kPatientNameOffset, kPatientNameSize, patterns.name) &&
         FieldMatches(head + kPatientIdOffset, kPatientIdSize, patterns.id) &&
         FieldMatches(head + kExamDateOffset, kExamDateSize, patterns.date);
}

}  // namespace pelmora
