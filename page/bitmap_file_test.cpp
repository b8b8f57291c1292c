// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstring>

#include "page/page_files.h"
#include "page/test_rasters.h"
#include "pelmora/render.h"
#include "renderer/engine/pixels.h"
#include "support/bitmap_reader.h"

namespace pelmora::page {
namespace {

using pelmora::testing::ReadBitmapFile;
using pelmora::testing::ReadPackedBitmap;

// The expected numbers for one raster depth; packedSize is spelled as header, palette and pixels.
struct Depth {
  bool eightBit;
  uint16_t bits;
  uint32_t colours, imageSize, fileSize, packedSize;
};
// A row takes 1200 bytes at 4 bits and 2400 at 8 bits, times 3150 rows. Both files add the same
// 1078 bytes before the pixels, while the packed blocks add 104 and 200.
constexpr Depth kDepths[] = {{false, 4, 16, 3780000, 3781078, 40 + 64 + 3780000},
                             {true, 8, 40, 7560000, 7561078, 40 + 160 + 7560000}};

TEST(BitmapFile, LayoutOfBothDepths) {
  for (const Depth& d : kDepths) {
    SCOPED_TRACE(d.bits);
    const std::vector<uint8_t> raster = RandomRaster(d.eightBit, 7);
    const std::vector<uint8_t> file = MakeBitmapFile(raster.data(), d.eightBit);
    ASSERT_EQ(file.size(), d.fileSize);
    EXPECT_EQ(BitmapFileBytes(d.eightBit), d.fileSize);
    std::string why;
    const auto bmp = ReadBitmapFile(file, &why);
    ASSERT_TRUE(bmp) << why;
    EXPECT_EQ(bmp->fileSize, d.fileSize);
    EXPECT_EQ(bmp->reserved1, 0);
    EXPECT_EQ(bmp->reserved2, 0);
    EXPECT_EQ(bmp->pixelOffset, 1078u);
    EXPECT_EQ(bmp->width, 2400);
    EXPECT_EQ(bmp->height, 3150);
    EXPECT_EQ(bmp->bitCount, d.bits);
    EXPECT_EQ(bmp->imageSize, d.imageSize);
    // The header keeps its colour count while all 256 slots precede the pixels.
    EXPECT_EQ(bmp->coloursUsed, d.colours);
    EXPECT_EQ(bmp->palette.size(), 256u);
    const PageBitmapInfo info = MakePageBitmapInfo(d.eightBit);
    // Skips the 14-byte file header; the info must then appear whole, unused palette slots
    // included.
    EXPECT_EQ(0, std::memcmp(file.data() + 14, info.data(), info.size()));
    EXPECT_EQ(bmp->pixels, raster);
  }
}

TEST(BitmapFile, WrittenInThreePiecesAndStopsAtTheFirstFailure) {
  const std::vector<uint8_t> raster(kGreyRasterBytes, 0);
  for (int failAt = 0; failAt <= 3; ++failAt) {
    SCOPED_TRACE(failAt);
    std::vector<size_t> pieces;
    const bool ok = WriteBitmapFile(raster.data(), false, [&](const uint8_t* data, size_t size) {
      pieces.push_back(size);
      if (pieces.size() == 1) {
        EXPECT_EQ(0, std::memcmp(data, "BM", 2));
      }
      return static_cast<int>(pieces.size()) - 1 != failAt;
    }).ok();
    EXPECT_EQ(ok, failAt == 3);
    const std::vector<size_t> all = {14, 1064, 3780000};
    EXPECT_EQ(pieces, std::vector<size_t>(all.begin(), all.begin() + std::min(failAt + 1, 3)));
  }
}

TEST(PackedBitmap, HeaderOnlyUsedSlotsThenPixels) {
  for (const Depth& d : kDepths) {
    SCOPED_TRACE(d.bits);
    const std::vector<uint8_t> raster = RandomRaster(d.eightBit, 11);
    const std::vector<uint8_t> block = MakePackedBitmap(raster.data(), d.eightBit);
    ASSERT_EQ(block.size(), d.packedSize);
    EXPECT_EQ(PackedBitmapBytes(d.eightBit), d.packedSize);
    const PageBitmapInfo info = MakePageBitmapInfo(d.eightBit);
    // Compares only the header and the used slots, since in the block the pixels begin where the
    // info has its unused slots.
    EXPECT_EQ(0, std::memcmp(block.data(), info.data(), 40 + 4 * d.colours));
    std::string why;
    const auto bmp = ReadPackedBitmap(block, &why);
    ASSERT_TRUE(bmp) << why;
    EXPECT_EQ(bmp->palette.size(), d.colours);
    EXPECT_EQ(bmp->pixels, raster);
  }
}

TEST(BitmapFile, GreyPairPacksLeftPixelHighAndTopRowLast) {
  // The grey row of the engine: left pixel in the high nibble. Blue (1) and
  // white (7) at x = 0, 1 of page row 0 give 0xF0 in the last memory row.
  std::vector<uint8_t> raster(kGreyRasterBytes, 0);
  // Blue maps to 15 and white to 0, so the byte is 15 * 16 + 0.
  const uint8_t pair = static_cast<uint8_t>(MapToGrey(1) * 16 + MapToGrey(7));
  EXPECT_EQ(pair, 0xF0);
  // The first byte of the last of 3150 memory rows, each 1200 bytes long.
  raster[3149 * 1200] = pair;
  const auto bmp = ReadBitmapFile(MakeBitmapFile(raster.data(), false));
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->Index(0, 0), 15u);
  EXPECT_EQ(bmp->Index(1, 0), 0u);
  EXPECT_EQ(bmp->Rgb(0, 0), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(bmp->Rgb(1, 0), (std::array<uint8_t, 3>{255, 255, 255}));
  // The bottom page row is the first memory row and was left at 0, so a reversed row order would
  // show here.
  EXPECT_EQ(bmp->Index(0, 3149), 0u);
}

TEST(RgbBitmapFile, TwentyFourBitLayoutAndRefusals) {
  RgbImage image;
  image.width = 5;
  image.height = 3;
  image.stride = 16;  // 15 bytes padded to 16
  image.pixels.assign(48, 0);
  image.pixels[0] = 10;   // bottom-left: blue 10
  image.pixels[2] = 30;   //              red 30
  image.pixels[32 + 12] = 200;  // top row, x = 4: blue 200
  std::vector<uint8_t> file;
  ASSERT_TRUE(WriteRgbBitmapFile(image, [&](const uint8_t* data, size_t size) {
                file.insert(file.end(), data, data + size);
                return true;
              }).ok());
  ASSERT_EQ(file.size(), 54u + 48u);
  std::string why;
  const auto bmp = ReadBitmapFile(file, &why);
  ASSERT_TRUE(bmp) << why;
  EXPECT_EQ(bmp->pixelOffset, 54u);
  EXPECT_EQ(bmp->bitCount, 24);
  EXPECT_EQ(bmp->imageSize, 48u);
  EXPECT_EQ(bmp->xPixelsPerMetre, 11811);
  EXPECT_EQ(bmp->coloursUsed, 0u);
  EXPECT_EQ(bmp->Rgb(0, 2), (std::array<uint8_t, 3>{30, 0, 10}));
  EXPECT_EQ(bmp->Rgb(4, 0), (std::array<uint8_t, 3>{0, 0, 200}));

  RgbImage cut = image;
  cut.pixels.pop_back();
  const auto keep = [](const uint8_t*, size_t) { return true; };
  EXPECT_EQ(WriteRgbBitmapFile(cut, keep).kind(), StatusKind::kInvalidData);
  EXPECT_EQ(WriteRgbBitmapFile(RgbImage{}, keep).kind(), StatusKind::kInvalidData);
}

}  // namespace
}  // namespace pelmora::page
