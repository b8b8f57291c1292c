// SPDX-License-Identifier: Apache-2.0
// The head record's three texts (patient name, ID, exam date) as bytes and
// as UTF-8, without Qt: what every reader shares, and all that a program
// writing documents needs of them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "pelmora/render.h"

namespace pelmora {

// Bytes read from the start of every file: the head record up to the end of
// the exam date (114).
constexpr int kHeadBytes = static_cast<int>(kExamDateOffset + kExamDateSize);

// Cleans the name, ID and exam date fields of a kHeadBytes block in place,
// each with its own size: bytes 8 to 31 become blanks, and a field without a
// NUL loses its last byte to one.
void CleanHeadTexts(uint8_t* head);

// One code page 437 character as Unicode. Bytes 0 to 127 stay as they are
// (colour codes 1 to 7 included); 128 to 255 are the code page's letters and
// signs.
char32_t Cp437ToUnicode(uint8_t byte);

// A cleaned field of size bytes (up to its first NUL) as UTF-8, the one form
// written out (document titles, DICOM fields, the send list): control
// characters (the colour codes) dropped, blanks trimmed at both ends. The
// same text as HeadTextUtf8 of the field's HeadTexts.
std::string FieldUtf8(const uint8_t* bytes, uint32_t size);

struct HeadFieldsUtf8 {
  std::string name, id, date;
};
// The three texts of the head record in a report's first count bytes,
// cleaned (in a copy) and as UTF-8; all empty when count < kHeadBytes.
HeadFieldsUtf8 HeadFieldsUtf8Of(const uint8_t* bytes, size_t count);

}  // namespace pelmora
