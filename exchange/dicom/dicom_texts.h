// Head record texts in the forms DICOM attributes take.
#pragma once
#include <string>

namespace pelmora::exchange {

// A person name value: "LAST, FIRST M" becomes "LAST^FIRST^M" (the family
// name before the one comma, then the first word, then the rest as the
// middle name); any other text is kept as it stands. Backslashes, which
// would split the value in two, become blanks.
std::string DicomPersonName(const std::string& text);

// A text as one value of a string attribute: backslashes, which separate
// values, become blanks.
std::string DicomSingleValue(const std::string& text);

// The exam date text, "MM/DD/YYYY HH:MM AM" (one- or two-digit month, day
// and hour, optional seconds, AM or PM in any case, or no time at all), as a
// DICOM date "YYYYMMDD" and time "HHMMSS" (24-hour clock; empty without a
// time). Returns false, leaving both empty, for anything else, including
// impossible dates such as 02/30/2001.
bool ParseExamDate(const std::string& text, std::string& date, std::string& time);

}  // namespace pelmora::exchange
