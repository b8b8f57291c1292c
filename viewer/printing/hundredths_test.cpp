// SPDX-License-Identifier: Apache-2.0
#include "printing/hundredths.h"

#include <gtest/gtest.h>

#include <climits>

namespace printing {
namespace {

// INT_MIN has the 64-bit magnitude 2147483648, which splits into 21474836 and 48. For 1050 the
// last digit is 0, so one decimal is written.
TEST(FormatHundredths, WritesAtMostTheDecimalsThatAreThere) {
  struct Case {
    int v;
    const char* want;
  } const cases[] = {
      {10000, "100"}, {1050, "10.5"},  {808, "8.08"},   {10313, "103.13"},          {0, "0"},
      {5, "0.05"},    {50, "0.5"},     {1001, "10.01"}, {-150, "-1.5"},             {-5, "-0.05"},
      {INT_MAX, "21474836.47"},        {INT_MIN, "-21474836.48"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatHundredths(c.v), c.want) << c.v;
}

// Blanks are skipped but a tab is not, so "\t4" gives 0. 21474836.47 is 21474836 x 100 + 47,
// exactly INT_MAX; one hundredth more is clamped.
TEST(ParseHundredths, ReadsDigitsAndUpToTwoDecimals) {
  struct Case {
    const char* text;
    int want;
  } const cases[] = {
      {"100", 10000},     {"8 in", 800},       {"", 0},         {"abc", 0},       {"1.25", 125},
      {"1,5", 150},       {"150,5", 15050},    {"12.345", 1234}, {"  4", 400},    {"\t4", 0},
      {".5", 50},         {"5.", 500},         {"5.x", 500},    {"5..5", 500},    {"-3", 0},
      {"+3", 0},          {"7.0", 700},        {"7.05", 705},   {"99999999999", INT_MAX},
      {"21474836.47", INT_MAX},                {"21474836.48", INT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHundredths(c.text), c.want) << '"' << c.text << '"';
}

// The change is subtracted, so -1 counts up. The digits of 999999999999 stop at INT_MAX, the step
// is added in 64 bits without wrapping, and the clamp gives 100.
TEST(StepSpinValue, StepsTheWholeNumberWithinTheRange) {
  struct Case {
    const char* text;
    int change, minimum, maximum;
    const char* want;
  } const cases[] = {
      {"100", -1, 10, 200, "101"},  // up arrow
      {"100", 1, 10, 200, "99"},    // down arrow
      {"10", 1, 10, 200, "10"},     // held at the minimum
      {"100", -1, 0, 100, "100"},   // held at the maximum
      {"10.5", -1, 10, 200, "11"},  // decimals dropped
      {"8.25", 1, 0, 100, "7"},
      {" 7 \t", 1, 0, 100, "6"},    // white space trimmed
      {"", -1, 0, 100, "1"},
      {"abc", -1, 10, 200, "10"},   // no digits counts as 0, then clamped
      {"5abc", -1, 0, 100, "6"},
      {"999999999999", -1, 0, 100, "100"},
      {"0", 1, 0, 100, "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepSpinValue(c.text, c.change, c.minimum, c.maximum), c.want)
        << '"' << c.text << "\" change " << c.change;
  }
}

}  // namespace
}  // namespace printing
