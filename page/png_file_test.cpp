// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

#include "page/page_files.h"
#include "page/test_rasters.h"

namespace pelmora::page {
namespace {

// resUnit starts at -1, which is no libpng unit, so a file without a pHYs chunk fails the unit
// check instead of passing by default.
struct DecodedPng {
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
  std::vector<png_color> palette;
  png_uint_32 resX = 0, resY = 0;
  int resUnit = -1;
  std::vector<std::vector<uint8_t>> rows;  // raw rows, top-down
};

// The read position of one decode. at stays within the size of bytes, which keeps the subtraction
// in ReadFromMemory from wrapping.
struct Reading {
  const std::vector<uint8_t>* bytes;
  size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t size) {
  auto* r = static_cast<Reading*>(png_get_io_ptr(png));
  // png_error does not return: it jumps to the setjmp in DecodePng, so a short read neither copies
  // nor advances.
  if (r->bytes->size() - r->at < size) png_error(png, "cut short");
  std::memcpy(out, r->bytes->data() + r->at, size);
  r->at += size;
}

// Reads a PNG with libpng, without transformations.
bool DecodePng(const std::vector<uint8_t>& bytes, DecodedPng& d) {
  Reading reading{&bytes, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Control comes back here with a nonzero value when a later libpng call fails. By then d may be
  // partly filled, so it counts only when the result is true.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reading, ReadFromMemory);
  png_read_info(png, info);
  d.width = png_get_image_width(png, info);
  d.height = png_get_image_height(png, info);
  d.bitDepth = png_get_bit_depth(png, info);
  d.colourType = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int count = 0;
  // The palette belongs to info and goes when the read struct is destroyed, so its entries are
  // copied out.
  if (png_get_PLTE(png, info, &palette, &count)) d.palette.assign(palette, palette + count);
  png_get_pHYs(png, info, &d.resX, &d.resY, &d.resUnit);
  // Rows keep the file's packed size: 2400 pixels at 4 bits make 1200 bytes, two pixels a byte.
  d.rows.assign(d.height, std::vector<uint8_t>(png_get_rowbytes(png, info)));
  for (auto& row : d.rows) png_read_row(png, row.data(), nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

uint32_t Big32(const uint8_t* p) {
  // Each shifted byte is widened first, since 0x80 or more shifted by 24 would reach the sign bit
  // of an int. The bytes 00 00 2E 23 give 11811.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The file's structure as libpng reads past it: the signature, chunks whose
// CRCs hold (libpng only warns for ancillary ones), IHDR first, the IDAT
// chunks in one run, IEND last and nothing after it.
void ExpectValidChunks(const std::vector<uint8_t>& bytes) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GE(bytes.size(), 8u);
  ASSERT_EQ(0, std::memcmp(bytes.data(), kSignature, 8));
  std::vector<std::string> types;
  size_t at = 8;
  while (at < bytes.size()) {
    // Length, type and CRC take 12 bytes around the data. Stray bytes after IEND fail here or add
    // a type to the list.
    ASSERT_LE(at + 12, bytes.size());
    const uint32_t length = Big32(&bytes[at]);
    ASSERT_LE(at + 12 + length, bytes.size());
    const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    // The CRC covers the type and the data but not the length, hence the start at byte 4 of the
    // chunk.
    const uLong crc = crc32(0, &bytes[at + 4], 4 + length);
    EXPECT_EQ(crc, Big32(&bytes[at + 8 + length])) << type;
    // Only neighbouring IDAT chunks fold into one entry; a second run after another chunk adds a
    // second IDAT and fails the comparison below.
    if (types.empty() || types.back() != type || type != "IDAT") types.push_back(type);
    at += 12 + length;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "pHYs", "IDAT", "IEND"}));
}

// The sink holds a reference, so the vector must outlive it.
ByteSink Collect(std::vector<uint8_t>& into) {
  return [&into](const uint8_t* data, size_t size) {
    into.insert(into.end(), data, data + size);
    return true;
  };
}

TEST(PagePng, PaletteRoundTripAtThePageDepth) {
  // Noise takes the whole-buffer compression, a sparse page the run-only
  // one; several threads compress strips side by side.
  for (const bool eightBit : {false, true}) {
    for (const bool sparse : {false, true}) {
      for (const int threads : {1, 6}) {
        SCOPED_TRACE(std::string(eightBit ? "colour" : "grey") + (sparse ? ", sparse" : ", noise") + ", threads " +
                     std::to_string(threads));
        const std::vector<uint8_t> raster = sparse ? SparseRaster(eightBit, 3) : RandomRaster(eightBit, 3);
        std::vector<uint8_t> bytes;
        const Status written = WritePagePng(raster.data(), eightBit, Collect(bytes), threads);
        ASSERT_TRUE(written.ok()) << written.reason();
        ExpectValidChunks(bytes);
        DecodedPng png;
        ASSERT_TRUE(DecodePng(bytes, png));
        EXPECT_EQ(png.width, 2400u);
        EXPECT_EQ(png.height, 3150u);
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.bitDepth, eightBit ? 8 : 4);
        EXPECT_EQ(png.resUnit, PNG_RESOLUTION_METER);
        // 11811 pixels a metre are 300 an inch: 300 / 0.0254 = 11811.02.
        EXPECT_EQ(png.resX, 11811u);
        EXPECT_EQ(png.resY, 11811u);
        const Rgb* palette = eightBit ? kColorPalette : kGreyPalette;
        // Fatal on a mismatch, because the loop below indexes the expected palette by this size.
        ASSERT_EQ(png.palette.size(), eightBit ? 40u : 16u);
        for (size_t i = 0; i < png.palette.size(); ++i) {
          EXPECT_EQ(png.palette[i].red, palette[i].red) << i;
          EXPECT_EQ(png.palette[i].green, palette[i].green) << i;
          EXPECT_EQ(png.palette[i].blue, palette[i].blue) << i;
        }
        // PNG rows run top-down: page row y is memory row 3149 - y.
        const uint32_t stride = RowBytes(eightBit);
        for (int y = 0; y < kPageHeight; ++y) {
          ASSERT_EQ(0, std::memcmp(png.rows[y].data(), raster.data() + (3149 - y) * stride, stride)) << y;
        }
      }
    }
  }
}

TEST(RgbPng, RowsTopDownInRedGreenBlueOrder) {
  RgbImage image;
  image.width = 3;
  image.height = 2;
  image.stride = 12;
  // Three pixels fill 9 bytes of the 12-byte stride; the 3 padding bytes must not reach the PNG.
  image.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,            // bottom row, blue green red
                  11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};  // top row
  std::vector<uint8_t> bytes;
  const Status written = WriteRgbPng(image, Collect(bytes));
  ASSERT_TRUE(written.ok()) << written.reason();
  DecodedPng png;
  ASSERT_TRUE(DecodePng(bytes, png));
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.resX, 11811u);
  ASSERT_EQ(png.rows.size(), 2u);
  EXPECT_EQ(png.rows[0], (std::vector<uint8_t>{13, 12, 11, 16, 15, 14, 19, 18, 17}));
  EXPECT_EQ(png.rows[1], (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7}));
}

TEST(PagePng, FailingSinkIsReported) {
  const std::vector<uint8_t> raster = RandomRaster(false, 5);
  for (const size_t okBytes : {size_t{0}, size_t{100}, size_t{5000}}) {
    size_t taken = 0;
    const Status written = WritePagePng(raster.data(), false, [&](const uint8_t*, size_t size) {
      taken += size;
      // taken goes on growing after a refusal, so a sink that has refused once refuses every later
      // call too.
      return taken <= okBytes;
    });
    EXPECT_FALSE(written.ok()) << okBytes;
    EXPECT_FALSE(written.reason().empty());
  }
  // This sink takes everything, so the failure has to come from the default-made image.
  const Status written = WriteRgbPng(RgbImage{}, [](const uint8_t*, size_t) { return true; });
  EXPECT_FALSE(written.ok());
  EXPECT_FALSE(written.reason().empty());
}

}  // namespace
}  // namespace pelmora::page
