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

void CleanHeadTexts(uint8_t* head) {
  SanitizeText(head + kPatientNameOffset, kPatientNameSize);
  SanitizeText(head + kPatientIdOffset, kPatientIdSize);
  SanitizeText(head + kExamDateOffset, kExamDateSize);
}

namespace {
// Code page 437, bytes 128 to 255.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};
}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return byte < 128 ? byte : kCp437High[byte - 128]; }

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
