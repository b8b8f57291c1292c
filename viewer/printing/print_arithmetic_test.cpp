#include "printing/print_arithmetic.h"

#include <gtest/gtest.h>

#include <climits>

namespace printing {
namespace {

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

}  // namespace
}  // namespace printing
