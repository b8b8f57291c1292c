// Synthetic page rasters for the page file tests.
#pragma once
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

// Pixel x of page row y (0 = top) of a raster.
inline uint8_t PagePixel(const std::vector<uint8_t>& raster, bool eightBit, int x, int y) {
  const uint8_t* row = raster.data() + static_cast<size_t>(kPageHeight - 1 - y) * RowBytes(eightBit);
  if (eightBit) return row[x];
  return (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
}

}  // namespace pelmora::page
