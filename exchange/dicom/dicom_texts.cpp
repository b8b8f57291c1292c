// SPDX-License-Identifier: Apache-2.0
#include "exchange/dicom/dicom_texts.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace pelmora::exchange {

namespace {

// Blanks alone are cut, not tabs; a text of nothing but blanks becomes empty.
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    const size_t start = i;
    while (i < s.size() && s[i] != ' ') ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// Reads 1..maxDigits digits at s[pos]; false without any.
bool Number(const std::string& s, size_t& pos, int maxDigits, int& value) {
  // The digit limit also keeps value from overflowing. Digits beyond it stay unread and trip the
  // next step: a month "123/" reads as 12, and then '3' is not the '/' expected.
  const size_t start = pos;
  value = 0;
  while (pos < s.size() && pos - start < static_cast<size_t>(maxDigits) &&
         std::isdigit(static_cast<unsigned char>(s[pos])))
    value = value * 10 + (s[pos++] - '0');
  return pos > start;
}

bool Expect(const std::string& s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

void SkipBlanks(const std::string& s, size_t& pos) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
}

// Month must be 1 to 12, as it indexes the table. By the century rule 2000 has a 29 February and
// 1900 does not.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::string DicomText(const std::string& text) {
  std::string value = text;
  // Bytes below 0x80 never occur inside a UTF-8 sequence: each is a character.
  for (char& c : value)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return value;
}

std::string DicomSingleValue(const std::string& text) {
  std::string value = DicomText(text);
  for (char& c : value)
    if (c == '\\') c = ' ';
  return Trim(value);
}

std::string DicomPersonName(const std::string& text) {
  std::string name = DicomSingleValue(text);
  for (char& c : name)
    if (c == '^' || c == '=') c = ' ';
  name = Trim(name);
  const size_t comma = name.find(',');
  if (comma == std::string::npos || name.find(',', comma + 1) != std::string::npos) return name;
  const std::string family = Trim(name.substr(0, comma));
  const std::vector<std::string> given = Words(name.substr(comma + 1));
  if (family.empty() || given.empty()) return name;
  std::string result = family + "^" + given[0];
  for (size_t i = 1; i < given.size(); ++i) result += (i == 1 ? "^" : " ") + given[i];
  return result;
}

bool ParseExamDate(const std::string& text, std::string& date, std::string& time) {
  date.clear();
  time.clear();
  const std::string s = Trim(text);
  size_t pos = 0;
  int month, day, year;
  if (!Number(s, pos, 2, month) || !Expect(s, pos, '/') || !Number(s, pos, 2, day) || !Expect(s, pos, '/'))
    return false;
  const size_t yearStart = pos;
  // Exactly four digits, so "01" is refused rather than put into a guessed century.
  if (!Number(s, pos, 4, year) || pos - yearStart != 4) return false;
  // The month is tested before DaysInMonth uses it as an index.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || year < 1) return false;
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", year, month, day);
  // Held back until the time has been read too: a good date with a bad time must leave both
  // results empty.
  const std::string parsedDate = buffer;
  if (pos == s.size()) {
    date = parsedDate;
    return true;
  }
  if (s[pos] != ' ') return false;
  SkipBlanks(s, pos);
  int hour, minute, second = 0;
  if (!Number(s, pos, 2, hour) || !Expect(s, pos, ':') || !Number(s, pos, 2, minute)) return false;
  // Steps over the colon, then needs digits: "9:05:" is refused, while "9:05" keeps second at 0.
  if (pos < s.size() && s[pos] == ':' && !(++pos, Number(s, pos, 2, second))) return false;
  SkipBlanks(s, pos);
  // Exactly two characters must be left, which makes both reads below valid and refuses trailing
  // text.
  if (pos + 2 != s.size()) return false;
  const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(s[pos])));
  const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(s[pos + 1])));
  if ((a != 'A' && a != 'P') || m != 'M') return false;
  if (hour < 1 || hour > 12 || minute > 59 || second > 59) return false;
  // The remainder turns 12 into 0 first, so 12 AM is 00, 12 PM is 12 and 1 PM is 13.
  hour = hour % 12 + (a == 'P' ? 12 : 0);
  std::snprintf(buffer, sizeof buffer, "%02d%02d%02d", hour, minute, second);
  date = parsedDate;
  time = buffer;
  return true;
}

}  // namespace pelmora::exchange
