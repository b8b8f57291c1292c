// SPDX-License-Identifier: Apache-2.0
#include "bitmap_reader.h"

#include <fstream>
#include <iterator>

namespace pelmora::testing {

namespace {

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
// Bytes are widened before shifting, since a top byte of 0x80 or more shifted by 24 would not fit
// a signed int.
uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

std::optional<BitmapImage> Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return std::nullopt;
}

// Reads the information header at `at`, the palette slots up to pixelsAt and
// the pixels from pixelsAt.
std::optional<BitmapImage> ReadBody(BitmapImage img, const std::vector<uint8_t>& b, size_t at,
                                    size_t paletteSlots, size_t pixelsAt, std::string* error) {
  if (b.size() < at + 40) return Fail(error, "information header cut short");
  img.headerSize = Get32(b, at);
  img.width = static_cast<int32_t>(Get32(b, at + 4));
  img.height = static_cast<int32_t>(Get32(b, at + 8));
  img.planes = Get16(b, at + 12);
  img.bitCount = Get16(b, at + 14);
  img.compression = Get32(b, at + 16);
  img.imageSize = Get32(b, at + 20);
  img.xPixelsPerMetre = static_cast<int32_t>(Get32(b, at + 24));
  img.yPixelsPerMetre = static_cast<int32_t>(Get32(b, at + 28));
  img.coloursUsed = Get32(b, at + 32);
  img.coloursImportant = Get32(b, at + 36);
  if (img.headerSize != 40) return Fail(error, "information header size is not 40");
  if (img.compression != 0) return Fail(error, "compressed bitmap");
  if (img.bitCount != 4 && img.bitCount != 8 && img.bitCount != 24) return Fail(error, "unsupported depth");
  // These limits also keep the later arithmetic in range: the widest row has 100000 * 24 bits,
  // which fits 32 bits.
  if (img.width <= 0 || img.width > 100000 || img.height == 0 || img.height < -100000 || img.height > 100000)
    return Fail(error, "bad size");
  // This must precede the palette loop and the pixel check: it puts every slot inside the buffer
  // and keeps b.size() - pixelsAt from wrapping below zero.
  if (pixelsAt < at + 40 + 4 * paletteSlots || pixelsAt > b.size()) return Fail(error, "bad pixel offset");
  for (size_t i = 0; i < paletteSlots; ++i) {
    const size_t s = at + 40 + 4 * i;
    img.palette.push_back({b[s], b[s + 1], b[s + 2], b[s + 3]});
  }
  // Rounds the row up to whole 32-bit words. Five 24-bit pixels take 120 bits: (120 + 31) / 32 = 4
  // words, so 16 bytes.
  img.stride = ((static_cast<uint32_t>(img.width) * img.bitCount + 31) / 32) * 4;
  const size_t rows = static_cast<size_t>(img.height < 0 ? -static_cast<int64_t>(img.height) : img.height);
  const size_t bytes = static_cast<size_t>(img.stride) * rows;
  // Only missing bytes are refused; extra bytes after the last row are accepted and not copied.
  if (b.size() - pixelsAt < bytes) return Fail(error, "pixels cut short");
  img.pixels.assign(b.begin() + static_cast<std::ptrdiff_t>(pixelsAt),
                    b.begin() + static_cast<std::ptrdiff_t>(pixelsAt + bytes));
  return img;
}

}  // namespace

const uint8_t* BitmapImage::Row(int y) const {
  const int rows = height < 0 ? -height : height;
  // With three bottom-up rows, y = 0 is stored row 2. A negative height means the rows are already
  // stored top first.
  const int stored = height > 0 ? rows - 1 - y : y;
  return pixels.data() + static_cast<size_t>(stored) * stride;
}

uint32_t BitmapImage::Index(int x, int y) const {
  const uint8_t* row = Row(y);
  if (bitCount == 8) return row[x];
  // The left pixel of a pair is the high nibble: byte 0x3A holds 3 for even x and 10 for odd x.
  if (bitCount == 4) return (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
  return 0;
}

std::array<uint8_t, 3> BitmapImage::Rgb(int x, int y) const {
  if (bitCount == 24) {
    const uint8_t* p = Row(y) + 3 * static_cast<size_t>(x);
    return {p[2], p[1], p[0]};
  }
  const uint32_t i = Index(x, y);
  // A pixel may name a slot the palette does not have; it reads as black.
  if (i >= palette.size()) return {0, 0, 0};
  return {palette[i][2], palette[i][1], palette[i][0]};
}

std::optional<BitmapImage> ReadBitmapFile(const std::vector<uint8_t>& b, std::string* error) {
  if (b.size() < 54) return Fail(error, "too short for a bitmap file");
  if (b[0] != 'B' || b[1] != 'M') return Fail(error, "no BM signature");
  BitmapImage img;
  img.fileSize = Get32(b, 2);
  img.reserved1 = Get16(b, 6);
  img.reserved2 = Get16(b, 8);
  img.pixelOffset = Get32(b, 10);
  if (img.fileSize != b.size()) return Fail(error, "file size field differs from the file");
  if (img.pixelOffset < 54 || (img.pixelOffset - 54) % 4 != 0) return Fail(error, "bad pixel offset");
  // Everything between the header and the pixels counts as palette, whatever the colours-used
  // field says. A pixel offset of 118 gives (118 - 54) / 4 = 16 slots.
  return ReadBody(img, b, 14, (img.pixelOffset - 54) / 4, img.pixelOffset, error);
}

std::optional<BitmapImage> ReadPackedBitmap(const std::vector<uint8_t>& b, std::string* error) {
  if (b.size() < 40) return Fail(error, "too short for a packed bitmap");
  const uint32_t used = Get32(b, 32);
  const uint16_t bits = Get16(b, 14);
  size_t slots = used;
  // A colours-used field of 0 means the full palette for the depth: 16 slots for 4 bits, 256 for 8
  // bits, none for 24.
  if (slots == 0 && bits <= 8) slots = size_t{1} << bits;
  if (slots > 256) return Fail(error, "too many colours");
  return ReadBody(BitmapImage{}, b, 0, slots, 40 + 4 * slots, error);
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An empty file gives the same result, so a caller cannot tell the two cases apart.
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace pelmora::testing
