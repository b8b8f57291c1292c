// SPDX-License-Identifier: Apache-2.0
// Head record texts in the forms DICOM attributes take.
#pragma once
#include <string>

namespace pelmora::exchange {

// A text as a value of a string attribute (LO, PN, ST): control characters
// and DEL, which no such value may hold, become blanks.
std::string DicomText(const std::string& text);

// A person name value: "LAST, FIRST M" becomes "LAST^FIRST^M" (the family
// name before the one comma, then the first word, then the rest as the
// middle name); any other text is kept as it stands. DICOM's delimiters in
// the text (\ between values, ^ between components, = between groups)
// become blanks, as control characters do, so that only our own ^ separate
// components; blanks at both ends are trimmed.
std::string DicomPersonName(const std::string& text);

// A text as one value of a string attribute: backslashes, which separate
// values, and control characters become blanks; blanks at both ends, which
// such a value does not keep, are trimmed (so that what a reader gives back
// is the text recorded).
std::string DicomSingleValue(const std::string& text);

// The exam date text, "MM/DD/YYYY HH:MM AM" (one- or two-digit month, day
// and hour, optional seconds, AM or PM in any case, or no time at all), as a
// DICOM date "YYYYMMDD" and time "HHMMSS" (24-hour clock; empty without a
// time). Returns false, leaving both empty, for anything else, including
// impossible dates such as 02/30/2001.
bool ParseExamDate(const std::string& text, std::string& date, std::string& time);

}  // namespace pelmora::exchange
