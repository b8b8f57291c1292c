// SPDX-License-Identifier: Apache-2.0
// The head texts without Qt: code page 437 to Unicode, the cleaning of the
// three fields, and their UTF-8 form, for programs that need no more of the
// archive core (the document writer maps no Qt libraries for them).
#include "archive/head_fields.h"

#include <algorithm>
#include <iterator>

namespace pelmora {

void CleanHeadTexts(uint8_t* head) {
  SanitizeText(head + kPatientNameOffset, kPatientNameSize);
  SanitizeText(head + kPatientIdOffset, kPatientIdSize);
  SanitizeText(head + kExamDateOffset, kExamDateSize);
}

// Bytes 128 to 255 as the fonts draw them (the renderer's table).
char32_t Cp437ToUnicode(uint8_t byte) { return byte < 128 ? byte : UnicodeOfCp437(byte); }

namespace {

// QChar::isSpace for the code points a code page 437 text can hold (and a
// few more), so that both UTF-8 forms trim alike.
bool IsSpace(char32_t c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string FieldUtf8(const uint8_t* bytes, uint32_t size) {
  char32_t kept[64];
  uint32_t n = 0;
  for (uint32_t i = 0; i < size && bytes[i] != 0; ++i) {
    const char32_t c = Cp437ToUnicode(bytes[i]);
    if (c >= 32 && n < std::size(kept)) kept[n++] = c;
  }
  uint32_t begin = 0, end = n;
  while (begin < end && IsSpace(kept[begin])) ++begin;
  while (end > begin && IsSpace(kept[end - 1])) --end;
  std::string out;
  for (uint32_t i = begin; i < end; ++i) AppendUtf8(out, kept[i]);
  return out;
}

HeadFieldsUtf8 HeadFieldsUtf8Of(const uint8_t* bytes, size_t count) {
  if (count < static_cast<size_t>(kHeadBytes)) return {};
  uint8_t head[kHeadBytes];
  std::copy_n(bytes, kHeadBytes, head);
  CleanHeadTexts(head);
  return {FieldUtf8(head + kPatientNameOffset, kPatientNameSize), FieldUtf8(head + kPatientIdOffset, kPatientIdSize),
          FieldUtf8(head + kExamDateOffset, kExamDateSize)};
}

}  // namespace pelmora
