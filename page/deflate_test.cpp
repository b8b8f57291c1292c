// SPDX-License-Identifier: Apache-2.0
#include "page/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "page/page_files.h"
#include "page/test_rasters.h"

namespace pelmora::page {
namespace {

// zlib's own decoder checks the header and the Adler-32 trailer.
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, size_t expected) {
  std::vector<uint8_t> out(expected + 1);
  uLongf size = static_cast<uLongf>(out.size());
  const int r = uncompress(out.data(), &size, stream.data(), static_cast<uLong>(stream.size()));
  EXPECT_EQ(r, Z_OK);
  out.resize(r == Z_OK ? size : 0);
  return out;
}

TEST(ZlibCompress, DecodesToTheInputForAnyStripCount) {
  std::mt19937 random(11);
  std::vector<uint8_t> noise(700 * 1024 + 17);  // stored blocks in more than one strip
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  PngRows page;
  const std::vector<uint8_t> raster = SparseRaster(true, 4);
  ASSERT_TRUE(FilterPngRows(raster.data(), 2400, kPageHeight, 2400, page).ok());
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {42}},
      {"noise", noise},
      {"page", page.bytes},  // 7.5 MB: up to 29 strips, each given the window before it
  };
  for (const Case& c : cases) {
    for (const int threads : {1, 2, 5, 16}) {
      for (const bool runsOnly : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads) + (runsOnly ? ", runs" : ""));
        std::vector<uint8_t> stream;
        ASSERT_TRUE(ZlibCompress(c.data.data(), c.data.size(), DeflateSettings{threads, runsOnly}, stream).ok());
        EXPECT_EQ(Inflate(stream, c.data.size()), c.data);
      }
    }
  }
}

// Strips of rows compressed in turn or side by side make one stream of the
// rows as FilterPngRows leaves them. The image mixes noise with blank bands,
// so that a strip matched by runs alone follows one that is not and looks
// back into it.
TEST(CompressPngRows, OneStreamOfTheFilteredRows) {
  constexpr size_t kRowBytes = 1201;
  constexpr int kRows = 1000;  // about four and a half strips
  std::mt19937 random(5);
  std::vector<uint8_t> image(kRowBytes * kRows, 7);
  // Strips of 218 rows: blank, blank, noise, blank with noise in its window, blank.
  for (int y = 0; y < kRows; ++y)
    if ((y >= 450 && y < 550) || (y >= 640 && y < 650))
      for (size_t x = 0; x < kRowBytes; ++x) image[y * kRowBytes + x] = static_cast<uint8_t>(random() % 4);
  for (const int height : {1, 217, kRows}) {
    PngRows expected;
    ASSERT_TRUE(FilterPngRows(image.data(), kRowBytes, height, kRowBytes, expected).ok());
    for (const int threads : {1, 3, 4, 9}) {
      SCOPED_TRACE("height " + std::to_string(height) + ", threads " + std::to_string(threads));
      std::vector<uint8_t> stream;
      const Status s = CompressPngRows(image.data(), kRowBytes, height, kRowBytes, threads,
                                       [&](const uint8_t* data, size_t size) {
                                         stream.insert(stream.end(), data, data + size);
                                         return true;
                                       });
      ASSERT_TRUE(s.ok()) << s.reason();
      EXPECT_EQ(Inflate(stream, expected.bytes.size()), expected.bytes);
    }
  }
  size_t calls = 0;
  const Status refused = CompressPngRows(image.data(), kRowBytes, kRows, kRowBytes, 2,
                                         [&](const uint8_t*, size_t) { return ++calls < 3; });
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(calls, 3u);  // nothing more is handed on after the refusal
}

TEST(FilterPngRows, NoneOrUpAndBackToTheRows) {
  for (const bool eightBit : {true, false}) {
    SCOPED_TRACE(eightBit ? "colour" : "grey");
    const uint32_t rowBytes = RowBytes(eightBit);
    const std::vector<uint8_t> raster = SparseRaster(eightBit, 9);
    PngRows rows;
    // Bottom-up, as the renderer leaves it.
    ASSERT_TRUE(FilterPngRows(raster.data() + (kPageHeight - 1) * rowBytes, -static_cast<ptrdiff_t>(rowBytes),
                              kPageHeight, rowBytes, rows)
                    .ok());
    ASSERT_EQ(rows.bytes.size(), static_cast<size_t>(kPageHeight) * (rowBytes + 1));
    std::vector<uint8_t> above(rowBytes, 0), row(rowBytes);
    for (int y = 0; y < kPageHeight; ++y) {
      const uint8_t* filtered = rows.bytes.data() + static_cast<size_t>(y) * (rowBytes + 1);
      ASSERT_TRUE(filtered[0] == 0 || filtered[0] == 2) << y;
      for (uint32_t i = 0; i < rowBytes; ++i)
        row[i] = static_cast<uint8_t>(filtered[1 + i] + (filtered[0] == 2 ? above[i] : 0));
      ASSERT_EQ(0, std::memcmp(row.data(), raster.data() + (kPageHeight - 1 - y) * rowBytes, rowBytes)) << y;
      above = row;
    }
    auto filterOf = [&](int y) { return rows.bytes[static_cast<size_t>(y) * (rowBytes + 1)]; };
    EXPECT_EQ(filterOf(0), 0);            // no row above
    EXPECT_EQ(filterOf(kPageHeight - 600), 2);  // a stroke row like the one above: zeros
    EXPECT_EQ(filterOf(kPageHeight - 1300), 0); // a row of one value like the one above stays a run
    EXPECT_TRUE(rows.FewChanges());
  }
  PngRows noisy;
  const std::vector<uint8_t> noise = RandomRaster(true, 2);
  ASSERT_TRUE(FilterPngRows(noise.data(), 2400, kPageHeight, 2400, noisy).ok());
  EXPECT_FALSE(noisy.FewChanges());
}

}  // namespace
}  // namespace pelmora::page
