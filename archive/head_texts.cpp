// SPDX-License-Identifier: Apache-2.0
#include "archive/head_texts.h"

#include <algorithm>
#include <iterator>

#include "archive/wildcard.h"
#include "pelmora/render.h"

namespace pelmora {

SearchPatterns MakePatterns(const SearchCriteria& criteria) {
  return {ToCodePoints(PreparePattern(criteria.name)), ToCodePoints(PreparePattern(criteria.id)),
          ToCodePoints(PreparePattern(criteria.date)), MakeTextPatterns(criteria.text)};
}

bool PassesFileCheck(const uint8_t* bytes, int64_t count) {
  return count == kHeadBytes && bytes[0] == kSignature && bytes[1] == kVersion;
}

QString Cp437Text(const uint8_t* bytes, uint32_t size) {
  QString text;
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
  return WildcardMatch(ToCodePoints(texts.name.toLower()), patterns.name) &&
         WildcardMatch(ToCodePoints(texts.id.toLower()), patterns.id) &&
         WildcardMatch(ToCodePoints(texts.date.toLower()), patterns.date);
}

namespace {

// Every code page 437 byte as QString::toLower lowers it. toLower maps each
// code point on its own, so a text lowers character by character; a byte
// whose lower case would take more than one UTF-16 unit is marked and left
// to the whole-text path.
struct LowerCaseTable {
  char32_t code[256];
  bool single[256];
  LowerCaseTable() {
    for (int b = 0; b < 256; ++b) {
      const QString lower = QString(QChar(char16_t(Cp437ToUnicode(static_cast<uint8_t>(b))))).toLower();
      single[b] = lower.size() == 1 && !lower[0].isSurrogate();
      code[b] = single[b] ? lower[0].unicode() : 0;
    }
  }
};

const LowerCaseTable& LowerCase() {
  static const LowerCaseTable table;  // filled once, read-only after
  return table;
}

bool FieldMatches(const uint8_t* field, uint32_t size, const std::u32string& pattern) {
  if (pattern.empty()) return true;
  const LowerCaseTable& lower = LowerCase();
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

bool MatchHeadFields(const uint8_t* head, const SearchPatterns& patterns) {
  return FieldMatches(head + kPatientNameOffset, kPatientNameSize, patterns.name) &&
         FieldMatches(head + kPatientIdOffset, kPatientIdSize, patterns.id) &&
         FieldMatches(head + kExamDateOffset, kExamDateSize, patterns.date);
}

}  // namespace pelmora
