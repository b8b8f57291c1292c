// SPDX-License-Identifier: Apache-2.0
#include "printing/print_size_fields.h"

#include <gtest/gtest.h>

#include <ostream>

#include "printing/hundredths.h"

namespace printing {

// GoogleTest finds this by the argument's namespace and prints readable texts when a comparison
// fails, so it has to stay in printing, outside the unnamed namespace.
void PrintTo(const PrintSizeTexts& t, std::ostream* os) {
  *os << "width " << t.widthInches << "\" " << t.widthPercent << "%, height " << t.heightInches << "\" "
      << t.heightPercent << "%";
}

namespace {

// At 300 pixels per inch this page is 8 by 10.5 inches.
constexpr int kW = 2400, kH = 3150;

TEST(PrintSizeFields, OpensWithTheStoredScales) {
  struct Case {
    int scaleX, scaleY;
    PrintSizeTexts want;  // width inches, width percent, height inches, height percent
  } const cases[] = {
      {10000, 10000, {"8", "100", "10.5", "100"}},
      {5000, 10000, {"4", "50", "10.5", "100"}},
      {10313, 20000, {"8.25", "103.13", "21", "200"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InitialTexts(c.scaleX, c.scaleY, kW, kH), c.want) << c.scaleX << " x " << c.scaleY;
  }
}

// Each case starts from the same 100% texts, so with the proportions free the other direction must
// still read as in defaults.
TEST(PrintSizeFields, AChangeRewritesTheOtherFields) {
  const PrintSizeTexts defaults{"8", "100", "10.5", "100"};
  struct Case {
    const char* name;
    SizeField field;
    const char* typed;
    bool keep;
    PrintSizeTexts want;
  } const cases[] = {
      {"width inches, kept", SizeField::WidthInches, "4", true, {"4", "50", "5.25", "50"}},
      {"width inches rounding", SizeField::WidthInches, "8.25", true, {"8.25", "103.13", "10.83", "103.13"}},
      {"width inches 9", SizeField::WidthInches, "9", true, {"9", "112.5", "11.81", "112.5"}},
      {"width inches, free", SizeField::WidthInches, "4", false, {"4", "50", "10.5", "100"}},
      {"height inches, kept", SizeField::HeightInches, "5.25", true, {"4", "50", "5.25", "50"}},
      {"height inches, free", SizeField::HeightInches, "21", false, {"8", "100", "21", "200"}},
      {"width percent, kept", SizeField::WidthPercent, "50", true, {"4", "50", "5.25", "50"}},
      {"width percent, free", SizeField::WidthPercent, "50", false, {"4", "50", "10.5", "100"}},
      {"width percent with a comma", SizeField::WidthPercent, "150,5", true, {"12.04", "150,5", "15.8", "150.5"}},
      {"height percent, kept", SizeField::HeightPercent, "101", true, {"8.08", "101", "10.61", "101"}},
      {"height percent, free", SizeField::HeightPercent, "200", false, {"8", "100", "21", "200"}},
      {"not a number counts as 0", SizeField::WidthPercent, "abc", true, {"0", "abc", "0", "0"}},
      {"above 200% is accepted", SizeField::WidthPercent, "350", true, {"28", "350", "36.75", "350"}},
      {"emptied field", SizeField::HeightInches, "", true, {"0", "0", "", "0"}},
  };
  for (const Case& c : cases) {
    PrintSizeTexts t = defaults;
    // Stands in for the user's typing; ApplyFieldChange expects the changed field to hold its new
    // text already.
    t[c.field] = c.typed;
    ApplyFieldChange(c.field, c.keep, kW, kH, t);
    EXPECT_EQ(t, c.want) << c.name;
  }
}

TEST(PrintSizeFields, SpinClickThenItsChange) {
  // Up arrow on width percent '100' with the proportions kept.
  PrintSizeTexts t = InitialTexts(10000, 10000, kW, kH);
  // A step of -1 raises 100 to 101. The height is then 3150 * 10100 / 30000 = 1060.5, rounded up
  // to 10.61 inches.
  t.widthPercent = StepSpinValue(t.widthPercent, -1, 10, 200);
  ApplyFieldChange(SizeField::WidthPercent, true, kW, kH, t);
  EXPECT_EQ(t, (PrintSizeTexts{"8.08", "101", "10.61", "101"}));

  // Opening with 50% x 100%: the first change of a percentage copies it.
  t = InitialTexts(5000, 10000, kW, kH);
  // A step of +1 lowers 100 to 99, and the width gives up its 50% for the same 99%.
  t.heightPercent = StepSpinValue(t.heightPercent, 1, 10, 200);
  ApplyFieldChange(SizeField::HeightPercent, true, kW, kH, t);
  EXPECT_EQ(t, (PrintSizeTexts{"7.92", "99", "10.4", "99"}));
}

// With zero pixels the percentage has no meaning and must come out as 0 rather than divide by
// zero; the typed "8" stays.
TEST(PrintSizeFields, AZeroSizedPageGivesZeros) {
  PrintSizeTexts t{"8", "100", "10.5", "100"};
  ApplyFieldChange(SizeField::WidthInches, true, 0, 0, t);
  EXPECT_EQ(t, (PrintSizeTexts{"8", "0", "0", "0"}));
}

}  // namespace
}  // namespace printing
