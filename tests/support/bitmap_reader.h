// SPDX-License-Identifier: Apache-2.0
// Reads bitmap files and packed bitmap blocks back, for tests: every header
// field as stored, the palette slots, and the pixel rows.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmora::testing {

struct BitmapImage {
  // File header; zero for a packed block.
  uint32_t fileSize = 0;
  uint16_t reserved1 = 0, reserved2 = 0;
  uint32_t pixelOffset = 0;
  // Information header.
  uint32_t headerSize = 0;
  int32_t width = 0, height = 0;  // height > 0: rows bottom-up
  uint16_t planes = 0, bitCount = 0;
  uint32_t compression = 0, imageSize = 0;
  int32_t xPixelsPerMetre = 0, yPixelsPerMetre = 0;
  uint32_t coloursUsed = 0, coloursImportant = 0;
  // Every slot stored between the header and the pixels: blue, green, red, 0.
  std::vector<std::array<uint8_t, 4>> palette;
  uint32_t stride = 0;          // bytes a row, padded to 4
  std::vector<uint8_t> pixels;  // rows as stored

  // Pixel (x, y), y counted from the top of the picture. Index() for 4 and 8
  // bits; Rgb() for every depth (through the palette where there is one).
  uint32_t Index(int x, int y) const;
  std::array<uint8_t, 3> Rgb(int x, int y) const;
  // Row y from the top, as stored.
  const uint8_t* Row(int y) const;
};

// A whole bitmap file ("BM" header). Refuses (nullopt, reason in error)
// anything that is not an uncompressed 4, 8 or 24-bit bitmap whose sizes fit
// the bytes.
std::optional<BitmapImage> ReadBitmapFile(const std::vector<uint8_t>& bytes, std::string* error = nullptr);
// A packed block: information header, colours-used palette slots, pixels.
std::optional<BitmapImage> ReadPackedBitmap(const std::vector<uint8_t>& bytes, std::string* error = nullptr);

// The bytes of a file; empty when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

}  // namespace pelmora::testing
