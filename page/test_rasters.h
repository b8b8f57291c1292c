// SPDX-License-Identifier: Apache-2.0
// Synthetic page rasters for the page file tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "page/page_files.h"

namespace pelmora::page {

// Random pixels: colour values 0..39, or any grey byte.
inline std::vector<uint8_t> RandomRaster(bool eightBit, uint32_t seed) {
  std::vector<uint8_t> raster(ImageBytes(eightBit));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(0, eightBit ? 39 : 255);
  for (uint8_t& b : raster) b = static_cast<uint8_t>(value(random));
  return raster;
}

// A mostly blank page as pages are: white, a rule every 100 rows, a band of
// vertical strokes (rows like the one above but not of one value), a block
// of one colour (rows of one value) and a few rows of noise.
inline std::vector<uint8_t> SparseRaster(bool eightBit, uint32_t seed) {
  const uint32_t rowBytes = RowBytes(eightBit);
  std::vector<uint8_t> raster(ImageBytes(eightBit), 0);
  std::mt19937 random(seed);
  for (int y = 0; y < kPageHeight; ++y) {
    uint8_t* row = raster.data() + static_cast<size_t>(y) * rowBytes;
    if (y % 100 == 7) std::fill(row + 40, row + rowBytes - 40, static_cast<uint8_t>(eightBit ? 3 : 0xFF));
    if (y >= 500 && y < 800)
      for (uint32_t x = 60; x < rowBytes; x += 97) row[x] = eightBit ? 12 : 0xF0;
    if (y >= 1200 && y < 1500) std::fill(row, row + rowBytes, static_cast<uint8_t>(eightBit ? 21 : 0x55));
    if (y >= 2000 && y < 2003)
      for (uint32_t x = 0; x < rowBytes; ++x) row[x] = static_cast<uint8_t>(random() % (eightBit ? 40 : 256));
  }
  return raster;
}

// Pixel x of page row y (0 = top) of a raster.
inline uint8_t PagePixel(const std::vector<uint8_t>& raster, bool eightBit, int x, int y) {
  const uint8_t* row = raster.data() + static_cast<size_t>(kPageHeight - 1 - y) * RowBytes(eightBit);
  if (eightBit) return row[x];
  return (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
}

}  // namespace pelmora::page
