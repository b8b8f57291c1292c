// SPDX-License-Identifier: Apache-2.0
#include "archive/date_sort_key.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

// In "11/12/2001 1:05 PM" the colon is at index 12, so the hour is cut from index 10 as " 1";
// trimmed it is 1, and PM makes it 13.
TEST(MakeDateSortKeyTest, BuildsATwentyFourHourKeyFromCharacterPositions) {
  const struct {
    const char* date;
    const char* key;
  } cases[] = {
      {"11/12/2001 12:00 AM", "2001 11 12 00 00"},  // midnight
      {"11/12/2001 12:30 PM", "2001 11 12 12 30"},  // noon
      {"11/12/2001 09:05 PM", "2001 11 12 21 05"},
      {"11/12/2001 11:59 PM", "2001 11 12 23 59"},
      {"03/04/1999 01:30 PM", "1999 03 04 13 30"},
      {"03/04/1999 01:30 AM", "1999 03 04 01 30"},
      {"11/12/2001 1:05 PM", "2001 11 12 13 05"},   // one-digit hour
      {"11/12/2001", "2001 11 12"},                  // no time: the day alone
      {"", "  "},
      {"1", " 1 "},
      {"11/12/2001 14:20", "2001 11 12 14 20"},      // no AM or PM: the hour as written
      {"11/12/2001 ab:cd PM", "2001 11 12 ab cd"},  // not an hour: kept as written
      {"11/12/2001 00:10 AM", "2001 11 12 00 10"},
      {"11/12/2001 12:0", "2001 11 12 12 0"},       // cut at the end of the text
  };
  for (const auto& c : cases) EXPECT_EQ(MakeDateSortKey(c.date), c.key) << "'" << c.date << "'";
}

// 12:45 AM gives hour 00 and so precedes 01:00 AM, though 12 is the larger number as written.
TEST(MakeDateSortKeyTest, KeysOfOneDaySortInTimeOrder) {
  // In true time order; a date without a time comes first in its day.
  const char* dates[] = {"11/11/2001 11:59 PM", "11/12/2001",          "11/12/2001 12:00 AM",
                         "11/12/2001 12:45 AM", "11/12/2001 01:00 AM", "11/12/2001 11:59 AM",
                         "11/12/2001 12:00 PM", "11/12/2001 12:59 PM", "11/12/2001 01:00 PM",
                         "11/12/2001 11:00 PM", "11/13/2001"};
  // Neighbours are enough because less-than is transitive; being strict, it also rejects equal
  // keys.
  for (size_t i = 1; i < std::size(dates); ++i)
    EXPECT_LT(MakeDateSortKey(dates[i - 1]), MakeDateSortKey(dates[i])) << dates[i - 1] << " / " << dates[i];
}

// 02/29/2001 has the right form and fails only the calendar check. The text with a line break
// fails because \z, unlike $, does not match before a final one.
TEST(DateBoundTest, AcceptsBothFormsOfARealDay) {
  const struct {
    const char* text;
    const char* datePart;  // nullptr: refused
  } cases[] = {
      {"03/04/1999", "1999 03 04"}, {"1999-03-04", "1999 03 04"}, {"02/29/2000", "2000 02 29"},
      {"02/29/2001", nullptr},      {"13/01/2001", nullptr},      {"2001-1-05", nullptr},
      {"3/4/1999", nullptr},        {"1999-03-04\n", nullptr},    {"", nullptr},
      {"yesterday", nullptr},
  };
  for (const auto& c : cases) {
    const auto bound = ParseDateBound(c.text);
    if (c.datePart) {
      ASSERT_TRUE(bound) << c.text;
      EXPECT_EQ(*bound, c.datePart);
    } else {
      EXPECT_FALSE(bound) << c.text;
    }
  }
}

// Only the key's first ten characters are compared: "2001 11 12 23 59" equals the upper bound,
// where the full key would be greater. "ab/c" sorts after "1999", so the digit check alone keeps
// that key out.
TEST(DateBoundTest, RangeIsInclusiveAndNeedsADateInTheKey) {
  const std::optional<QString> none, from = "1999 03 04", to = "2001 11 12";
  const struct {
    const char* key;
    std::optional<QString> from, to;
    bool in;
  } cases[] = {
      {"1999 03 04 13 30", from, to, true},  {"2001 11 12 23 59", from, to, true},
      {"1999 03 03 23 59", from, to, false}, {"2001 11 13 00 00", from, to, false},
      {"2005 01 01 12 00", from, none, true}, {"1990 01 01 12 00", none, to, true},
      {"  ", none, to, false},               {"  ", none, none, true},
      {"2001 11 12", from, to, true},
      {"ab/c 11 12 11 11", from, none, false},
  };
  for (const auto& c : cases) EXPECT_EQ(DateKeyInRange(c.key, c.from, c.to), c.in) << c.key;
}

}  // namespace
}  // namespace pelmora
