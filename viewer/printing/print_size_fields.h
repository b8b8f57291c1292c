// SPDX-License-Identifier: Apache-2.0
// The four fields of the print size group and how a change of one rewrites
// the others. Widths and heights are in hundredths of an inch and of a
// percent; the page is 300 pixels per inch at 100%.
#pragma once
#include <string>

namespace printing {

enum class SizeField { WidthInches, WidthPercent, HeightInches, HeightPercent };

struct PrintSizeTexts {
  std::string widthInches, widthPercent, heightInches, heightPercent;
  std::string& operator[](SizeField f);
  friend bool operator==(const PrintSizeTexts&, const PrintSizeTexts&) = default;
};

// percent x 100 of a length in hundredths of an inch on a page `pixels` wide.
int PercentOfInches(int inches, int pixels);
// hundredths of an inch of a percentage (x 100) of a page `pixels` wide.
int InchesOfPercent(int percent, int pixels);

// The fields as the dialog opens with the stored scales.
PrintSizeTexts InitialTexts(int scaleX, int scaleY, int pageWidth, int pageHeight);

// Rewrites the fields that follow from `changed` after the user (or a spin
// click) changed it; `changed` itself is never rewritten. With
// keepProportions the other direction takes the same percentage.
void ApplyFieldChange(SizeField changed, bool keepProportions, int pageWidth, int pageHeight, PrintSizeTexts& t);

}  // namespace printing
