// SPDX-License-Identifier: Apache-2.0
// Bitmap files and the packed clipboard block, written straight from the raster.
#include <cstring>
#include <new>

#include "page/le_bytes.h"
#include "page/page_files.h"

namespace pelmora::page {

namespace {

void FillFileHeader(uint8_t* h, uint32_t fileSize, uint32_t pixelOffset) {
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, fileSize);
  Put16(h + 6, 0);
  Put16(h + 8, 0);
  Put32(h + 10, pixelOffset);
}

Status Written(bool ok) {
  return ok ? Status::Ok() : Status::Error(StatusKind::kIoError, "the bitmap data could not be written");
}

}  // namespace

uint32_t BitmapFileBytes(bool eightBit) { return kPixelOffset + ImageBytes(eightBit); }

Status WriteBitmapFile(const uint8_t* raster, bool eightBit, const ByteSink& sink) {
  uint8_t fileHeader[kFileHeaderBytes];
  FillFileHeader(fileHeader, BitmapFileBytes(eightBit), kPixelOffset);
  const PageBitmapInfo info = MakePageBitmapInfo(eightBit);
  return Written(sink(fileHeader, sizeof fileHeader) && sink(info.data(), info.size()) &&
                 sink(raster, ImageBytes(eightBit)));
}

std::vector<uint8_t> MakeBitmapFile(const uint8_t* raster, bool eightBit) {
  std::vector<uint8_t> bytes;
  bytes.reserve(BitmapFileBytes(eightBit));
  (void)WriteBitmapFile(raster, eightBit, [&](const uint8_t* data, size_t size) {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  });
  return bytes;
}

// There is no file header and only the used palette slots count: at 4 bits, 40 + 4 * 16 + 3780000
// = 3780104 bytes.
uint32_t PackedBitmapBytes(bool eightBit) {
  return kInfoHeaderBytes + 4 * ColoursUsed(eightBit) + ImageBytes(eightBit);
}

std::vector<uint8_t> MakePackedBitmap(const uint8_t* raster, bool eightBit) {
  std::vector<uint8_t> block(PackedBitmapBytes(eightBit));
  const PageBitmapInfo info = MakePageBitmapInfo(eightBit);
  const uint32_t headAndPalette = kInfoHeaderBytes + 4 * ColoursUsed(eightBit);
  // The info holds all 256 slots, so only its front is copied: 104 of 1064 bytes at 4 bits. The
  // pixels must follow the last used slot directly.
  std::memcpy(block.data(), info.data(), headAndPalette);
  std::memcpy(block.data() + headAndPalette, raster, ImageBytes(eightBit));
  return block;
}

Status WriteRgbBitmapFile(const RgbImage& image, const ByteSink& sink) {
  const uint64_t imageBytes = static_cast<uint64_t>(image.stride) * static_cast<uint64_t>(image.height);
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != imageBytes ||
      imageBytes > 0xFFFFFFFFull - 54)
    return Status::Error(StatusKind::kInvalidData, "the image has no size a bitmap file can hold");
  uint8_t head[kFileHeaderBytes + kInfoHeaderBytes] = {};
  FillFileHeader(head, static_cast<uint32_t>(54 + imageBytes), 54);
  uint8_t* h = head + kFileHeaderBytes;
  Put32(h + 0, kInfoHeaderBytes);
  Put32(h + 4, static_cast<uint32_t>(image.width));
  Put32(h + 8, static_cast<uint32_t>(image.height));
  Put16(h + 12, 1);
  Put16(h + 14, 24);
  Put32(h + 20, static_cast<uint32_t>(imageBytes));
  Put32(h + 24, kPixelsPerMetre);
  Put32(h + 28, kPixelsPerMetre);
  return Written(sink(head, sizeof head) && sink(image.pixels.data(), image.pixels.size()));
}

}  // namespace pelmora::page
