// SPDX-License-Identifier: Apache-2.0
// The page as files and memory blocks: the bitmap header with its palette,
// the bitmap file of Save As, the packed clipboard block, PNG files, and the
// area-average reduction of the page to a smaller 24-bit image.
//
// A page raster is the renderer's output: 2400 x 3150 pixels, rows bottom-up,
// 8 bits a pixel (colour, values 0..39) or 4 bits a pixel (grey, left pixel in
// the high nibble). Every function here takes the raster's full size as given
// by kColourRasterBytes / kGreyRasterBytes.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/byte_sink.h"
#include "base/status.h"
#include "pelmora/render.h"

namespace pelmora::page {

constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kPaletteSlots = 256;
constexpr uint32_t kBitmapInfoBytes = kInfoHeaderBytes + 4 * kPaletteSlots;  // 1064
constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kPixelOffset = kFileHeaderBytes + kBitmapInfoBytes;     // 1078
constexpr int32_t kPixelsPerMetre = 11811;                                  // 300 dpi
constexpr uint32_t kGreyColours = 16;
constexpr uint32_t kColourColours = 40;

struct Rgb {
  uint8_t red, green, blue;
};

// Grey level 0 (white) .. 15 (black).
extern const Rgb kGreyPalette[kGreyColours];
// Pixel values 0..39 of the colour page.
extern const Rgb kColorPalette[kColourColours];

uint32_t ImageBytes(bool eightBit);    // 7560000 or 3780000
uint32_t ColoursUsed(bool eightBit);   // 40 or 16
uint32_t RowBytes(bool eightBit);      // 2400 or 1200

// The 40-byte information header and 256 palette slots (blue, green, red, 0)
// that describe a page raster; slots past the palette are zero.
using PageBitmapInfo = std::array<uint8_t, kBitmapInfoBytes>;
PageBitmapInfo MakePageBitmapInfo(bool eightBit);

using pelmora::ByteSink;

// The bitmap file of Save As: 14-byte file header, PageBitmapInfo, pixels.
// Written in those three pieces, streamed straight from the raster.
uint32_t BitmapFileBytes(bool eightBit);  // 7561078 or 3781078
Status WriteBitmapFile(const uint8_t* raster, bool eightBit, const ByteSink& sink);
std::vector<uint8_t> MakeBitmapFile(const uint8_t* raster, bool eightBit);

// The packed clipboard block: the information header, only the palette
// slots in use, then the pixels.
uint32_t PackedBitmapBytes(bool eightBit);  // 40 + 160 + 7560000 or 40 + 64 + 3780000
std::vector<uint8_t> MakePackedBitmap(const uint8_t* raster, bool eightBit);

// A palette PNG at the page's depth (8-bit / 40 colours, 4-bit / 16 greys),
// rows top-down, 300 dpi. threads > 1 compresses strips of the image side by
// side (the file decodes to the same pixels whatever the count). On failure
// the status holds the reason.
Status WritePagePng(const uint8_t* raster, bool eightBit, const ByteSink& sink, int threads = 1);

// 24-bit pixels in the device-independent layout: rows bottom-up, each row
// blue, green, red per pixel and padded to a multiple of 4 bytes.
struct RgbImage {
  int width = 0;
  int height = 0;
  uint32_t stride = 0;  // (3 * width + 3) rounded down to a multiple of 4
  std::vector<uint8_t> pixels;
};

// Red, green, blue of the image row counted from the top (0 .. height-1) into
// rgb, 3 * width bytes.
void RgbRowTopDown(const RgbImage& image, int row, uint8_t* rgb);

// Reduces the page to width x height by the integer area average: output
// pixel (j, i) averages the source cell of columns j*2400/w .. (j+1)*2400/w - 1
// and rows i*3150/h .. (i+1)*3150/h - 1 (both images bottom-up), each channel
// summed over the palette colours of its pixels and divided with truncation.
// Sizes must be 1..2400 by 1..3150, so every cell holds at least one source
// pixel; others (an enlargement would leave cells empty) and running out of
// memory return false. threads > 1 splits the output rows; the bytes are the
// same for any count.
bool AverageDownscale(const uint8_t* raster, bool eightBit, int width, int height, RgbImage& out,
                      int threads = 1);

// A 24-bit bitmap file of the image: 14-byte file header, 40-byte header
// (24 bits, uncompressed, 300 dpi, no palette), the rows as stored. An image
// whose pixels do not match its size is refused (kInvalidData).
Status WriteRgbBitmapFile(const RgbImage& image, const ByteSink& sink);
// An 8-bit RGB PNG of the image, rows top-down, 300 dpi.
Status WriteRgbPng(const RgbImage& image, const ByteSink& sink);

// a * b / d with a 64-bit intermediate, rounded to nearest with halves away
// from zero. d == 0 gives 0 and a quotient outside 32 bits is clamped to the
// nearest 32-bit value, so a hostile setting can neither trap nor wrap.
int32_t MulDivRound(int32_t a, int32_t b, int32_t d);

struct PageSize {
  int width;
  int height;
};
// The size at which a page of pageWidth x pageHeight fits a client area of
// clientWidth x clientHeight with its proportions kept: the full width, or
// the full height when the page would be too tall. The one fit rule of the
// program (the viewer's fit-to-window zoom and the command line's --fit).
PageSize FitPageSize(int clientWidth, int clientHeight, int pageWidth = kPageWidth, int pageHeight = kPageHeight);
// FitPageSize of the page for a client area of the given size (positive),
// never less than one pixel either way.
PageSize FitToWindowSize(int clientWidth, int clientHeight);

}  // namespace pelmora::page
