// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "page/page_files.h"
#include "page/test_rasters.h"

namespace pelmora::page {
namespace {

// The reduction written out cell by cell, as the bytes must come out.
RgbImage ReferenceDownscale(const std::vector<uint8_t>& raster, bool eightBit, int w, int h) {
  RgbImage out;
  out.width = w;
  out.height = h;
  out.stride = (3 * w + 3) / 4 * 4;
  out.pixels.assign(static_cast<size_t>(out.stride) * h, 0);
  const Rgb* palette = eightBit ? kColorPalette : kGreyPalette;
  const uint32_t rowBytes = RowBytes(eightBit);
  int y0 = 0;
  for (int i = 0; i < h; ++i) {
    const int y1 = (i + 1) * 3150 / h;
    int x0 = 0;
    for (int j = 0; j < w; ++j) {
      const int x1 = (j + 1) * 2400 / w;
      uint64_t r = 0, g = 0, b = 0, n = 0;
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const uint8_t byte = raster[y * rowBytes + (eightBit ? x : x / 2)];
          const uint8_t v = eightBit ? byte : ((x & 1) ? byte & 15 : byte >> 4);
          r += palette[v].red;
          g += palette[v].green;
          b += palette[v].blue;
          ++n;
        }
      }
      uint8_t* p = out.pixels.data() + static_cast<size_t>(i) * out.stride + 3 * j;
      if (n == 0) ADD_FAILURE() << "cell " << j << "," << i << " has no source pixel";
      if (n) {
        p[0] = static_cast<uint8_t>(b / n);
        p[1] = static_cast<uint8_t>(g / n);
        p[2] = static_cast<uint8_t>(r / n);
      }
      x0 = x1;
    }
    y0 = y1;
  }
  return out;
}

TEST(AverageDownscale, SameBytesAsTheCellByCellAverageForAnyThreadCount) {
  struct Case {
    int w, h, threads;
  };
  const Case cases[] = {{610, 800, 1}, {610, 800, 4}, {457, 600, 3}, {1, 1, 2},
                        {2399, 3149, 8}, {2400, 3150, 2}, {7, 3150, 64}, {2400, 1, 5},
                        {800, 1050, 16}, {600, 3150, 1}};
  for (const bool eightBit : {false, true}) {
    const std::vector<uint8_t> raster = RandomRaster(eightBit, 21);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (eightBit ? "colour " : "grey ") << c.w << "x" << c.h
                                      << " threads " << c.threads);
      RgbImage got;
      ASSERT_TRUE(AverageDownscale(raster.data(), eightBit, c.w, c.h, got, c.threads));
      const RgbImage want = ReferenceDownscale(raster, eightBit, c.w, c.h);
      EXPECT_EQ(got.width, c.w);
      EXPECT_EQ(got.height, c.h);
      EXPECT_EQ(got.stride, want.stride);
      EXPECT_TRUE(got.pixels == want.pixels);
    }
  }
}

// Pages as they are (mostly one colour, strokes, blocks, a few busy rows)
// take the shortcuts for one-colour cells, columns alike down a band and
// bands like the one before; every size and thread count must still give
// the cell-by-cell bytes.
TEST(AverageDownscale, SparsePagesGiveTheCellByCellBytes) {
  struct Case {
    int w, h, threads;
  };
  const Case cases[] = {{800, 1050, 1}, {800, 1050, 16}, {610, 800, 1}, {610, 800, 7}, {1200, 1575, 3},
                        {799, 1049, 1}, {2400, 3150, 4}, {7, 3150, 2}, {33, 45, 1}, {2400, 1, 1}};
  for (const bool eightBit : {false, true}) {
    const std::vector<uint8_t> raster = SparseRaster(eightBit, 5);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (eightBit ? "colour " : "grey ") << c.w << "x" << c.h
                                      << " threads " << c.threads);
      RgbImage got;
      ASSERT_TRUE(AverageDownscale(raster.data(), eightBit, c.w, c.h, got, c.threads));
      EXPECT_TRUE(got.pixels == ReferenceDownscale(raster, eightBit, c.w, c.h).pixels);
    }
  }
}

// A stroke of another colour on a blank page where a cell's colour test
// could miss it: single pixels (the band's rows differ) and whole columns
// (every band alike down, so only the comparison with the neighbour sees
// it) at a row's first and last pixel, a cell's last column, the right
// pixel of a grey byte whose left one is unchanged and the other way round,
// the first pixel of a 16-pixel lane and of the row's last lane, and the
// page's first and last rows.
TEST(AverageDownscale, OneOddStrokeReachesItsCells) {
  struct Stroke {
    int x, y0, y1;  // pixels x of page rows [y0, y1)
  };
  const Stroke strokes[] = {{0, 0, 1},       {2399, 0, 1},    {2, 1, 2},        {3, 2, 3},
                            {1201, 1500, 1501}, {1200, 1501, 1502}, {2399, 3149, 3150}, {64, 701, 702},
                            {0, 0, 3150},    {2, 0, 3150},    {16, 0, 3150},    {1201, 0, 3150},
                            {2384, 0, 3150}, {2399, 0, 3150}};
  struct Size {
    int w, h;
  };
  for (const bool eightBit : {false, true}) {
    for (const Stroke stroke : strokes) {
      std::vector<uint8_t> raster(ImageBytes(eightBit), 0);
      for (int y = stroke.y0; y < stroke.y1; ++y) {
        const size_t row = static_cast<size_t>(kPageHeight - 1 - y) * RowBytes(eightBit);
        if (eightBit) {
          raster[row + stroke.x] = 5;
        } else {
          raster[row + stroke.x / 2] = (stroke.x & 1) ? 0x09 : 0x90;
        }
      }
      ASSERT_EQ(PagePixel(raster, eightBit, stroke.x, stroke.y0), eightBit ? 5 : 9);
      for (const Size size : {Size{800, 1050}, Size{610, 800}, Size{2400, 3150}}) {
        SCOPED_TRACE(testing::Message()
                     << (eightBit ? "colour " : "grey ") << "column " << stroke.x << " rows " << stroke.y0
                     << ".." << stroke.y1 << " at " << size.w << "x" << size.h);
        RgbImage got;
        ASSERT_TRUE(AverageDownscale(raster.data(), eightBit, size.w, size.h, got, 3));
        EXPECT_TRUE(got.pixels == ReferenceDownscale(raster, eightBit, size.w, size.h).pixels);
      }
    }
  }
}

TEST(AverageDownscale, TruncatedMeansOfAKnownCell) {
  // 1200 x 3150 pairs two columns into one cell. White (7) beside black (0)
  // averages to 127; blue (1) beside yellow (6): 127 in every channel too;
  // grey: white (0) beside level 1 (224) gives 239.
  std::vector<uint8_t> colour(kColourRasterBytes, 7);
  colour[0] = 0;
  colour[2] = 1;
  colour[3] = 6;
  RgbImage out;
  ASSERT_TRUE(AverageDownscale(colour.data(), true, 1200, 3150, out));
  EXPECT_EQ(out.stride, 3600u);
  EXPECT_EQ(out.pixels[0], 127);
  EXPECT_EQ(out.pixels[1], 127);
  EXPECT_EQ(out.pixels[2], 127);
  for (int k = 3; k < 6; ++k) EXPECT_EQ(out.pixels[k], 127) << k;
  EXPECT_EQ(out.pixels[6], 255);

  std::vector<uint8_t> grey(kGreyRasterBytes, 0);
  grey[0] = 0x01;
  ASSERT_TRUE(AverageDownscale(grey.data(), false, 1200, 3150, out));
  EXPECT_EQ(out.pixels[0], 239);
}

TEST(AverageDownscale, SizesOutsideThePageAreRefused) {
  const std::vector<uint8_t> raster(kGreyRasterBytes, 0);
  struct Case {
    int w, h;
  };
  for (const Case c : {Case{0, 10}, Case{10, 0}, Case{-1, 5}, Case{2401, 100}, Case{100, 3151}}) {
    RgbImage out;
    out.width = 9;
    EXPECT_FALSE(AverageDownscale(raster.data(), false, c.w, c.h, out)) << c.w << "x" << c.h;
    EXPECT_EQ(out.width, 0);
    EXPECT_TRUE(out.pixels.empty());
  }
}

TEST(MulDivRound, RoundsHalvesAwayFromZero) {
  struct Case {
    int32_t a, b, d, want;
  };
  for (const Case c : {Case{3150, 600, 2400, 788}, Case{2400, 800, 3150, 610}, Case{5, 1, 2, 3},
                       Case{-5, 1, 2, -3}, Case{5, -1, 2, -3}, Case{-5, -1, -2, -3}, Case{7, 1, 3, 2},
                       Case{4, 1, 3, 1}, Case{1, 1, 0, 0}, Case{0x40000000, 4, 1, 0x7FFFFFFF},
                       Case{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}}) {
    EXPECT_EQ(MulDivRound(c.a, c.b, c.d), c.want) << c.a << "*" << c.b << "/" << c.d;
  }
}

TEST(FitToWindowSize, WidthOrHeightDecides) {
  struct Case {
    int cw, ch, w, h;
  };
  for (const Case c : {Case{800, 800, 610, 800}, Case{600, 600, 457, 600}, Case{2000, 800, 610, 800},
                       Case{800, 5000, 800, 1050}, Case{2400, 3150, 2400, 3150}, Case{1, 1, 1, 1},
                       Case{1000000000, 1000, 762, 1000}}) {
    const PageSize s = FitToWindowSize(c.cw, c.ch);
    EXPECT_EQ(s.width, c.w) << c.cw << "x" << c.ch;
    EXPECT_EQ(s.height, c.h) << c.cw << "x" << c.ch;
  }
}

}  // namespace
}  // namespace pelmora::page
