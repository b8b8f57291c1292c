// SPDX-License-Identifier: Apache-2.0
#include "printing/print_arithmetic.h"

#include <gtest/gtest.h>

#include <climits>

namespace printing {
namespace {

// INT_MIN x -1 is 2147483648, one past the range, and is clamped to INT_MAX. A zero divisor gives
// 0, which the case of a printer without a resolution relies on further down.
TEST(MulDivRound, RoundsHalvesAwayFromZeroAndStaysInRange) {
  struct Case {
    int a, b, d, want;
  } const cases[] = {
      {825, 30000, 2400, 10313},   // 10312.5
      {-825, 30000, 2400, -10313},
      {5, 1, 2, 3},
      {-5, 1, 2, -3},
      {5, 1, -2, -3},
      {-7, 3, -2, 11},             // 10.5
      {4, 1, 3, 1},
      {3150, 10100, 30000, 1061},  // 1060.5
      {2400, 600, 300, 4800},
      {0, 123, 7, 0},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the 64-bit intermediate
      {INT_MAX, INT_MAX, 1, INT_MAX},        // clamped, not wrapped
      {INT_MIN, INT_MAX, 1, INT_MIN},
      {INT_MIN, -1, 1, INT_MAX},
      {INT_MIN, 1, -1, INT_MAX},
      {12, 34, 0, 0},  // no division by zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDivRound(c.a, c.b, c.d), c.want) << c.a << " x " << c.b << " / " << c.d;
  }
}

// In the first row the width is 2400 x 600 / 300 = 4800. The margin of 250 is 150 printer pixels,
// less the offset of 100 leaves 50. With a margin of 100, 60 pixels do not pass the border, so the
// page starts at 0.
TEST(ComputePrintRect, ScalesAndPlacesThePage) {
  struct Case {
    const char* name;
    int scaleX, scaleY, marginLeft, marginTop;
    PrinterGeometry printer;
    PrintRectangle want;
  } const cases[] = {
      {"600 dpi, margins inside the border", 10000, 10000, 250, 250, {600, 600, 100, 100}, {4800, 6300, 50, 50}},
      {"300 dpi, width halved", 5000, 10000, 250, 250, {300, 300, 0, 0}, {1200, 3150, 75, 75}},
      {"no margins, unprintable border", 10000, 10000, 0, 0, {600, 600, 60, 80}, {4800, 6300, 0, 0}},
      {"margins narrower than the border", 10000, 10000, 100, 100, {600, 600, 60, 80}, {4800, 6300, 0, 0}},
      {"360 x 180 dpi keeps 8 x 10.5 inches", 10000, 10000, 250, 250, {360, 180, 0, 0}, {2880, 1890, 90, 45}},
      {"200% runs past the paper", 20000, 20000, 250, 250, {300, 300, 0, 0}, {4800, 6300, 75, 75}},
      {"left and top margins of 0.5 and 1 inch", 10000, 10000, 500, 1000, {300, 300, 20, 30}, {2400, 3150, 130, 270}},
      {"scale 0 prints nothing", 0, 0, 250, 250, {600, 600, 0, 0}, {0, 0, 150, 150}},
      {"corrupt negative scale and margins", -10000, -5000, -250, -250, {600, 600, 10, 10}, {0, 0, 0, 0}},
      {"printer without a resolution", 10000, 10000, 250, 250, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"huge margin, negative offset", 10000, 10000, INT_MAX, INT_MAX, {2000, 2000, -5, -5}, {16000, 21000, INT_MAX, INT_MAX}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputePrintRect(2400, 3150, c.scaleX, c.scaleY, c.marginLeft, c.marginTop, c.printer), c.want)
        << c.name;
  }
}

TEST(PaperFit, SaysHowFarThePageReachesPastThePrintableArea) {
  // Letter and A4 with a quarter-inch unprintable border, and without one
  // (a PDF file).
  const PaperGeometry letter{8500, 11000, 250, 250, 8250, 10750};
  const PaperGeometry a4{8268, 11693, 250, 250, 8018, 11443};
  const PaperGeometry borderless{8500, 11000, 0, 0, 8500, 11000};
  const PaperGeometry a4Borderless{8268, 11693, 0, 0, 8268, 11693};
  struct Case {
    const char* name;
    int scale;
    Margins margins;
    PaperGeometry paper;
    PaperFit fit;
  } const cases[] = {
      {"true size on Letter, default margins", 10000, {}, letter, {0, 0}},
      {"one inch top margin cuts the bottom", 10000, {250, 1000, 250, 250}, letter, {0, 750}},
      {"bottom margin 0 still ends at the printable area", 10000, {250, 1000, 250, 0}, letter, {0, 750}},
      {"no border, no margins: room to spare", 10000, {0, 0, 0, 0}, borderless, {0, 0}},
      {"A4 is too narrow for 8 inches", 10000, {}, a4, {232, 0}},
      {"twice the size", 20000, {}, letter, {8000, 10500}},
      {"a margin inside the border counts as the border", 10000, {0, 0, 0, 0}, letter, {0, 0}},
      {"a margin wider than the paper", 10000, {9000, 250, 250, 250}, letter, {8750, 0}},
      // The right and bottom margins do not limit the image; the paper's edge does.
      {"A4 without a border, default margins: the page whole on the sheet", 10000, {}, a4Borderless, {0, 0}},
      {"right and bottom margins of 3 inches", 10000, {250, 250, 3000, 3000}, borderless, {0, 0}},
      {"one inch top margin without a border: past the paper's edge", 10000, {250, 1000, 250, 250}, borderless,
       {0, 500}},
  };
  for (const Case& c : cases) {
    const PaperFit got = CheckPaperFit(2400, 3150, c.scale, c.scale, c.margins, c.paper);
    EXPECT_EQ(got.overRight, c.fit.overRight) << c.name;
    EXPECT_EQ(got.overBottom, c.fit.overBottom) << c.name;
    EXPECT_EQ(got.Fits(), c.fit.overRight == 0 && c.fit.overBottom == 0) << c.name;
  }
}

TEST(PaperFit, FitToPaperGivesTheLargestScaleThatFits) {
  const PaperGeometry letter{8500, 11000, 250, 250, 8250, 10750};
  const PaperGeometry a4{8268, 11693, 250, 250, 8018, 11443};
  struct Case {
    const char* name;
    Margins margins;
    PaperGeometry paper;
    int maxScale, scale;
  } const cases[] = {
      {"Letter, one inch top margin: 9.75 of 10.5 inches", {250, 1000, 250, 250}, letter, 20000, 9285},
      {"A4: 7.768 of 8 inches", {}, a4, 20000, 9710},
      {"room for more than true size, up to the limit", {0, 0, 0, 0}, PaperGeometry{20000, 20000, 0, 0, 20000, 20000},
       20000, 19047},
      {"the limit holds", {0, 0, 0, 0}, PaperGeometry{40000, 40000, 0, 0, 40000, 40000}, 20000, 20000},
      {"no room at all", {9000, 250, 250, 250}, letter, 20000, 0},
      {"A4 without a border: 8.018 inches across", {}, PaperGeometry{8268, 11693, 0, 0, 8268, 11693}, 20000, 10022},
      {"right and bottom margins change nothing", {250, 250, 3000, 3000}, PaperGeometry{8500, 11000, 0, 0, 8500, 11000},
       20000, 10238},
  };
  for (const Case& c : cases) {
    const int scale = FitToPaperScale(2400, 3150, c.margins, c.paper, c.maxScale);
    EXPECT_EQ(scale, c.scale) << c.name;
    if (scale > 0) {
      EXPECT_TRUE(CheckPaperFit(2400, 3150, scale, scale, c.margins, c.paper).Fits()) << c.name;
      if (scale < c.maxScale) {
        EXPECT_FALSE(CheckPaperFit(2400, 3150, scale + 1, scale + 1, c.margins, c.paper).Fits()) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace printing
