/*
 * Builds the palettes and header bytes of a fixed-size page bitmap, and reads them back to pack or
 * shrink the page. MakePageBitmapInfo comes first: the file header, the packed block and the
 * reduction take sizes and colours from its result, so it must be made for the same depth as the
 * pixels. Nothing is kept between calls.
 */
#include "document/page_bits.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace pagebits {
namespace {

// Writing byte by byte gives little-endian output on any host. Higher bits of v are dropped, so
// Put32 can pass its whole value for the low half.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

constexpr uint32_t kPixelsPerMetre = 11811;  // 300 dpi

}  // namespace

std::array<Rgb, 16> GreyPalette() {
  std::array<Rgb, 16> p{};
  p[0] = {255, 255, 255};
  // Slot 1 is 224, and each step is 16 darker, down to 0 at slot 15.
  for (int i = 1; i < 16; ++i) {
    const auto v = static_cast<uint8_t>(240 - 16 * i);
    p[i] = {v, v, v};
  }
  return p;
}

std::array<Rgb, 40> ColorPalette() {
  std::array<Rgb, 40> p{};
  // Bits 4, 2 and 1 of the slot switch red, green and blue: slot 5 is (255, 0, 255). Slot 0 is
  // black here but white in the grey palette, whose entries start at slot 8.
  for (int i = 0; i < 8; ++i)
    p[i] = {static_cast<uint8_t>(i & 4 ? 255 : 0), static_cast<uint8_t>(i & 2 ? 255 : 0),
            static_cast<uint8_t>(i & 1 ? 255 : 0)};
  const auto grey = GreyPalette();
  for (int i = 0; i < 16; ++i) p[8 + i] = grey[i];
  constexpr Rgb kScale[16] = {{255, 255, 255}, {0, 0, 255},   {0, 142, 255}, {0, 198, 255},
                              {0, 255, 255},   {0, 255, 170}, {0, 255, 0},   {198, 255, 0},
                              {255, 255, 0},   {255, 215, 0}, {255, 176, 0}, {255, 149, 0},
                              {255, 121, 0},   {255, 60, 0},  {255, 0, 0},   {255, 0, 0}};
  for (int i = 0; i < 16; ++i) p[24 + i] = kScale[i];
  return p;
}

// The mask keeps any slot inside the table. Slots that were never set read as black.
Rgb PageBitmapInfo::Palette(int slot) const {
  const uint8_t* s = bytes.data() + kInfoHeaderBytes + 4 * (slot & 255);
  return {s[2], s[1], s[0]};
}

PageBitmapInfo MakePageBitmapInfo(bool eightBit) {
  PageBitmapInfo info;
  info.bitsPerPixel = eightBit ? 8 : 4;
  // Both sizes are multiples of 4, as bitmap rows must be, so no padding is needed.
  info.rowBytes = eightBit ? 2400 : 1200;
  info.imageSize = info.rowBytes * kHeight;
  info.colorsUsed = eightBit ? 40 : 16;
  uint8_t* h = info.bytes.data();
  Put32(h + 0, kInfoHeaderBytes);
  Put32(h + 4, kWidth);
  Put32(h + 8, kHeight);  // positive: bottom-up rows
  Put16(h + 12, 1);
  Put16(h + 14, static_cast<uint32_t>(info.bitsPerPixel));
  Put32(h + 16, 0);
  Put32(h + 20, info.imageSize);
  Put32(h + 24, kPixelsPerMetre);
  Put32(h + 28, kPixelsPerMetre);
  Put32(h + 32, info.colorsUsed);
  Put32(h + 36, info.colorsUsed);
  auto setSlot = [&](int i, Rgb c) {
    uint8_t* s = h + kInfoHeaderBytes + 4 * i;
    s[0] = c.b;
    s[1] = c.g;
    s[2] = c.r;
    s[3] = 0;
  };
  if (eightBit) {
    const auto p = ColorPalette();
    for (int i = 0; i < 40; ++i) setSlot(i, p[i]);
  } else {
    const auto p = GreyPalette();
    for (int i = 0; i < 16; ++i) setSlot(i, p[i]);
  }
  return info;
}

// The pixel offset counts all 256 slots, so the whole of info.bytes must stand between this header
// and the pixels.
std::array<uint8_t, kFileHeaderBytes> BitmapFileHeader(const PageBitmapInfo& info) {
  std::array<uint8_t, kFileHeaderBytes> f{};
  f[0] = 'B';
  f[1] = 'M';
  Put32(f.data() + 2, info.imageSize + kPixelOffset);
  Put32(f.data() + 10, kPixelOffset);
  return f;
}

// Unused slots are left out, so pixels start at byte 104 for grey (40 + 4 * 16) and 200 for
// colour.
std::vector<uint8_t> PackedBitmap(const PageBitmapInfo& info, const uint8_t* pixels) {
  const uint32_t paletteBytes = 4 * info.colorsUsed;
  std::vector<uint8_t> block(kInfoHeaderBytes + paletteBytes + info.imageSize);
  std::copy_n(info.bytes.data(), kInfoHeaderBytes + paletteBytes, block.data());
  std::copy_n(pixels, info.imageSize, block.data() + kInfoHeaderBytes + paletteBytes);
  return block;
}

bool AverageDownscale(const PageBitmapInfo& info, const uint8_t* pixels, int w, int h,
                      std::vector<uint8_t>& out) {
  out.clear();
  if (w <= 0 || h <= 0 || pixels == nullptr) return false;
  const uint32_t outRow = PaddedRowBytes24(w);
  std::vector<uint32_t> sumR, sumG, sumB, count;
  std::vector<int> cellOf;  // source column -> output column
  try {
    out.assign(static_cast<std::size_t>(outRow) * static_cast<std::size_t>(h), 0);
    sumR.resize(w);
    sumG.resize(w);
    sumB.resize(w);
    count.resize(w);
    cellOf.resize(kWidth);
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
  // Column cells: output column j covers x0 .. x1 - 1, x1 = (j + 1) * 2400 / w.
  // With w > 2400 some cells are empty; their pixels stay black.
  int x0 = 0;
  for (int j = 0; j < w; ++j) {
    // Widened because the product can pass the int range. With w = 1000 the first ends are 2, 4
    // and 7; the last is exactly 2400, so every source column gets a cell.
    const int x1 = static_cast<int>((static_cast<int64_t>(j) + 1) * kWidth / w);
    for (int x = x0; x < x1; ++x) cellOf[x] = j;
    x0 = x1;
  }
  Rgb palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = info.Palette(i);
  const bool eight = info.bitsPerPixel == 8;

  int y0 = 0;
  for (int i = 0; i < h; ++i) {
    const int y1 = static_cast<int>((static_cast<int64_t>(i) + 1) * kHeight / h);
    // Sums restart for each output row. Even a 1 x 1 result fits in 32 bits: 7560000 * 255 is
    // below 2^32.
    std::fill(sumR.begin(), sumR.end(), 0u);
    std::fill(sumG.begin(), sumG.end(), 0u);
    std::fill(sumB.begin(), sumB.end(), 0u);
    std::fill(count.begin(), count.end(), 0u);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* row = pixels + static_cast<std::size_t>(y) * info.rowBytes;
      for (int x = 0; x < kWidth; ++x) {
        // In a 4-bit page the even column is the high half: x = 5 reads the low half of byte 2.
        const uint8_t v = eight ? row[x] : static_cast<uint8_t>(x & 1 ? row[x >> 1] & 15 : row[x >> 1] >> 4);
        const Rgb c = palette[v];
        const int j = cellOf[x];
        sumR[j] += c.r;
        sumG[j] += c.g;
        sumB[j] += c.b;
        ++count[j];
      }
    }
    y0 = y1;
    uint8_t* o = out.data() + static_cast<std::size_t>(i) * outRow;
    for (int j = 0; j < w; ++j, o += 3) {
      if (count[j] == 0) continue;  // empty cell: black
      o[0] = static_cast<uint8_t>(sumB[j] / count[j]);
      o[1] = static_cast<uint8_t>(sumG[j] / count[j]);
      o[2] = static_cast<uint8_t>(sumR[j] / count[j]);
    }
  }
  return true;
}

}  // namespace pagebits
