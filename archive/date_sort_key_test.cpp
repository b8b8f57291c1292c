#include "archive/date_sort_key.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(MakeDateSortKeyTest, BuildsTheKeyFromCharacterPositions) {
  const struct {
    const char* date;
    const char* key;
  } cases[] = {
      {"11/12/2001 12:00 AM", "2001 11 12 12 00"},
      {"11/12/2001 12:00 PM", "2001 11 12 24 00"},
      {"11/12/2001 09:05 PM", "2001 11 12 21 05"},
      {"03/04/1999 01:30 PM", "1999 03 04 13 30"},
      {"11/12/2001", "2001 11 12 11 11"},          // no ':' at or after 10: hour and minutes from 0
      {"", "    "},
      {"11/12/2001 09:05 pm", "2001 11 12 09 05"},  // "PM" is case-sensitive
      {"11/12/2001 ab:cd PM", "2001 11 12 12 cd"},  // non-digits count 0
      {"11/12/2001 99:00 PM", "2001 11 12 111 00"}, // 99 + 12, written digit by digit
      {"1", " 1  1 1"},
      {"11/12/2001 12:0", "2001 11 12 12 0"},      // cut at the end of the text
      {"11/12/2001 1:05 PM", "2001 11 12 13 05"},  // the hour's first digit is the blank
  };
  for (const auto& c : cases) EXPECT_EQ(MakeDateSortKey(c.date), c.key) << "'" << c.date << "'";
}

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

TEST(DateBoundTest, RangeIsInclusiveAndNeedsADateInTheKey) {
  const std::optional<QString> none, from = "1999 03 04", to = "2001 11 12";
  const struct {
    const char* key;
    std::optional<QString> from, to;
    bool in;
  } cases[] = {
      {"1999 03 04 13 30", from, to, true},  {"2001 11 12 24 00", from, to, true},
      {"1999 03 03 23 59", from, to, false}, {"2001 11 13 00 00", from, to, false},
      {"2005 01 01 12 00", from, none, true}, {"1990 01 01 12 00", none, to, true},
      {"    ", none, to, false},             {"    ", none, none, true},
      {"ab/c 11 12 11 11", from, none, false},
  };
  for (const auto& c : cases) EXPECT_EQ(DateKeyInRange(c.key, c.from, c.to), c.in) << c.key;
}

}  // namespace
}  // namespace pelmora
