// SPDX-License-Identifier: Apache-2.0
#include "printing/print_size_fields.h"

#include "printing/hundredths.h"
#include "printing/print_arithmetic.h"

namespace printing {

std::string& PrintSizeTexts::operator[](SizeField f) {
  switch (f) {
    case SizeField::WidthInches: return widthInches;
    case SizeField::WidthPercent: return widthPercent;
    case SizeField::HeightInches: return heightInches;
    case SizeField::HeightPercent: break;
  }
  return heightPercent;
}

// 30000 is 300 pixels per inch times 100: 825 (8.25 inches) on 2400 pixels gives 825 * 30000 /
// 2400 = 10312.5, rounded to 10313, or 103.13%.
int PercentOfInches(int inches, int pixels) { return MulDivRound(inches, 30000, pixels); }
int InchesOfPercent(int percent, int pixels) { return MulDivRound(pixels, percent, 30000); }

PrintSizeTexts InitialTexts(int scaleX, int scaleY, int pageWidth, int pageHeight) {
  PrintSizeTexts t;
  t.widthPercent = FormatHundredths(scaleX);
  t.heightPercent = FormatHundredths(scaleY);
  // Taken from the text just written, so that the inches agree with the percentage on show.
  t.widthInches = FormatHundredths(InchesOfPercent(ParseHundredths(t.widthPercent), pageWidth));
  t.heightInches = FormatHundredths(InchesOfPercent(ParseHundredths(t.heightPercent), pageHeight));
  return t;
}

void ApplyFieldChange(SizeField changed, bool keepProportions, int pageWidth, int pageHeight, PrintSizeTexts& t) {
  const auto widthInchesFromPercent = [&] {
    t.widthInches = FormatHundredths(InchesOfPercent(ParseHundredths(t.widthPercent), pageWidth));
  };
  const auto heightInchesFromPercent = [&] {
    t.heightInches = FormatHundredths(InchesOfPercent(ParseHundredths(t.heightPercent), pageHeight));
  };
  switch (changed) {
    case SizeField::WidthInches:
      t.widthPercent = FormatHundredths(PercentOfInches(ParseHundredths(t.widthInches), pageWidth));
      if (keepProportions) {
        // This text was formatted a moment ago and can be copied as it is.
        t.heightPercent = t.widthPercent;
        heightInchesFromPercent();
      }
      break;
    case SizeField::HeightInches:
      t.heightPercent = FormatHundredths(PercentOfInches(ParseHundredths(t.heightInches), pageHeight));
      if (keepProportions) {
        t.widthPercent = t.heightPercent;
        widthInchesFromPercent();
      }
      break;
    case SizeField::WidthPercent:
      widthInchesFromPercent();
      if (keepProportions) {
        // Typed text is parsed and formatted before it is copied: "150,5" stays in the width field
        // while the height gets "150.5".
        t.heightPercent = FormatHundredths(ParseHundredths(t.widthPercent));
        heightInchesFromPercent();
      }
      break;
    case SizeField::HeightPercent:
      heightInchesFromPercent();
      if (keepProportions) {
        t.widthPercent = FormatHundredths(ParseHundredths(t.heightPercent));
        widthInchesFromPercent();
      }
      break;
  }
}

}  // namespace printing
