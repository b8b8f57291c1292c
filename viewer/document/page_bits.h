// The page as a Windows device-independent bitmap: its 1064-byte
// description (header and 256 palette slots), the grey and colour palettes,
// the bitmap file header, the packed block for the clipboard and the
// integer area-average reduction used for the fit zoom modes.
//
// Stand-in for the page library: replace these with the ones of page/ when
// it is merged (same layouts, same results).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace pagebits {

constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kPaletteSlots = 256;
constexpr uint32_t kInfoBytes = kInfoHeaderBytes + 4 * kPaletteSlots;  // 1064
constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kPixelOffset = kFileHeaderBytes + kInfoBytes;       // 1078
constexpr int kWidth = 2400;
constexpr int kHeight = 3150;

struct Rgb {
  uint8_t r, g, b;
};

// Header plus palette, little-endian, exactly the bytes that go into saved
// bitmap files and (header and used slots) onto the clipboard.
struct PageBitmapInfo {
  std::array<uint8_t, kInfoBytes> bytes{};
  int bitsPerPixel = 0;   // 4 or 8
  uint32_t rowBytes = 0;  // 1200 or 2400
  uint32_t imageSize = 0; // 3780000 or 7560000
  uint32_t colorsUsed = 0;  // 16 or 40
  Rgb Palette(int slot) const;  // slot 0..255
};

std::array<Rgb, 16> GreyPalette();
std::array<Rgb, 40> ColorPalette();

// The description of a grey (4 bits a pixel) or colour (8 bits) page.
PageBitmapInfo MakePageBitmapInfo(bool eightBit);

// The 14-byte file header of a bitmap file of this page.
std::array<uint8_t, kFileHeaderBytes> BitmapFileHeader(const PageBitmapInfo& info);

// The clipboard block: header, the used palette slots, the pixels.
std::vector<uint8_t> PackedBitmap(const PageBitmapInfo& info, const uint8_t* pixels);

// Reduces the bottom-up page to w x h 24-bit pixels (blue, green, red),
// bottom-up, rows padded to a multiple of 4 bytes. Each output pixel is the
// truncated mean of the source cell it covers; a cell without source pixels
// is black. Returns false (out empty) when w or h is not positive or memory
// runs out.
bool AverageDownscale(const PageBitmapInfo& info, const uint8_t* pixels, int w, int h,
                      std::vector<uint8_t>& out);

inline uint32_t PaddedRowBytes24(int w) { return (3u * static_cast<uint32_t>(w) + 3u) & ~3u; }

}  // namespace pagebits
