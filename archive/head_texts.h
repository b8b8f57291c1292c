// SPDX-License-Identifier: Apache-2.0
// The three head record texts (patient name, ID, exam date): read, cleaned
// and converted here for every reader, and compared by the archive search.
#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/head_fields.h"
#include "archive/page_text_search.h"

#include "pelmora/render.h"

namespace pelmora {

// The criteria as typed, in their order. text: words that the report's page
// text must hold (MakeTextPatterns); empty: no text criterion.
struct SearchCriteria {
  QString name, id, date;
  QString text;
  bool operator==(const SearchCriteria&) const = default;
};

// A head field's pattern (PreparePattern), as code points. When it is one
// plain run between '*' runs, the common case, also that run as code page
// 437 bytes folded by case (see MakeFieldPattern), so that a field is
// searched in its own bytes without being converted.
struct FieldPattern {
  std::u32string pattern;
  bool bytewise = false;  // answered by the search of needle
  bool never = false;     // the run holds a character that no byte lowers to
  std::string needle;     // the folded bytes of the run (not empty when bytewise)
};
FieldPattern MakeFieldPattern(const QString& criterion);

// The criteria made into patterns.
struct SearchPatterns {
  FieldPattern name, id, date;
  TextPatterns text;
};
SearchPatterns MakePatterns(const SearchCriteria& criteria);

// Whether count bytes read from the start of a file make a report head:
// exactly kHeadBytes arrived, byte 0 is 254 and byte 1 is 1.
bool PassesFileCheck(const uint8_t* bytes, int64_t count);

// The text of a field of size bytes: up to its first NUL, never beyond size.
QString Cp437Text(const uint8_t* bytes, uint32_t size);

// The three texts of a cleaned head, converted to Unicode, as they are shown.
struct HeadTexts {
  QString name, id, date;
};
HeadTexts ReadHeadTexts(const uint8_t* cleanedHead);
// The texts of the head record in a report's first count bytes, cleaned (in
// a copy) and converted; all empty when count < kHeadBytes. How every reader
// makes them: the search's rows, the viewer, the documents, the send list.
HeadTexts HeadTextsOf(const uint8_t* bytes, size_t count);

// A head text as UTF-8, the one form written out (document titles, DICOM
// fields, the send list): control characters (the colour codes) dropped,
// blanks trimmed at both ends.
std::string HeadTextUtf8(const QString& text);

// Whether the texts match the patterns: name, then ID, then date, each
// lower-cased by Unicode rules; the first failure decides.
bool MatchHead(const HeadTexts& texts, const SearchPatterns& patterns);
// The same answer as MatchHead(ReadHeadTexts(cleanedHead), patterns), with
// each field converted only when its pattern is not empty and no earlier
// field failed.
bool MatchHeadFields(const uint8_t* cleanedHead, const SearchPatterns& patterns);

}  // namespace pelmora
