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
