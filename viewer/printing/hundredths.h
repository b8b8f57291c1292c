// SPDX-License-Identifier: Apache-2.0
// Texts of the print size fields: whole numbers in hundredths (inches x 100,
// percent x 100) written and read with at most two decimals.
#pragma once
#include <string>
#include <string_view>

namespace printing {

// 10000 -> "100", 1050 -> "10.5", 808 -> "8.08", 10313 -> "103.13".
// A negative value keeps its sign in front: -150 -> "-1.5".
std::string FormatHundredths(int v);

// Leading blanks, the integer digits, then "." or "," and up to two decimals;
// anything else ends the number and there is no sign. "" and "abc" give 0,
// "1,5" gives 150, "12.345" gives 1234. Values past the 32-bit range are
// clamped to it.
int ParseHundredths(std::string_view text);

// The new text of a field after one click of its up-down buttons: the text
// trimmed of white space, its leading digits as a whole number (0 without
// any; decimals dropped), minus change (the up arrow reports -1), clamped to
// minimum .. maximum and written as a whole number.
std::string StepSpinValue(std::string_view text, int change, int minimum, int maximum);

}  // namespace printing
