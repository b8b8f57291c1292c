// SPDX-License-Identifier: Apache-2.0
#include "support/gph_encoder.h"

#include <cstddef>

namespace pelmora::testing {

namespace {

// Colour codes 0..7 to pixel values (the renderer's colour table).
constexpr uint8_t kCodeToPixel[8] = {7, 3, 5, 1, 6, 2, 4, 0};

// A code byte holds the value in its top bits and the run length in the lengthBits below;
// valueMask covers the remaining 8 - lengthBits bits.
struct Split {
  int lengthBits;
  uint8_t valueMask;
};

Split SplitOf(GphCoding coding) {
  switch (coding) {
    case GphCoding::kTwoColour: return {7, 0x01};
    case GphCoding::kFourColour: return {6, 0x03};
    case GphCoding::kPlain: break;
  }
  return {5, 0x07};
}

// The field stores run - 1, and an all-ones field announces a chain with the rest. In plain coding
// run 31 is stored as field 30, run 32 as field 31 plus chain 0, and run 300 as field 31 plus
// chain 268 (bytes 255, 13). A run of 0 is not representable.
void AppendRun(std::vector<uint8_t>& out, Split split, uint8_t value, uint32_t run) {
  const uint32_t maxField = (1u << split.lengthBits) - 1;
  const uint8_t colour = static_cast<uint8_t>(value << split.lengthBits);
  if (run <= maxField) {
    out.push_back(static_cast<uint8_t>(colour | (run - 1)));
  } else {
    out.push_back(static_cast<uint8_t>(colour | maxField));
    AppendByteChain(out, run - maxField - 1);
  }
}

}  // namespace

// Each size keeps its low 12 bits; the nibble above them holds a colour code and a flag bit. Width
// 300 (0x12C) in two-colour coding with codeA 3 gives the bytes 0x2C, 0xB1.
std::vector<uint8_t> GphHeader(int width, int height, GphCoding coding, uint8_t codeA, uint8_t codeB) {
  uint8_t flagsA = codeA & 7;
  uint8_t flagsB = codeB & 7;
  if (coding != GphCoding::kPlain) flagsA |= 8;
  if (coding == GphCoding::kFourColour) flagsB |= 8;
  return {static_cast<uint8_t>(width & 0xFF), static_cast<uint8_t>((flagsA << 4) | ((width >> 8) & 0x0F)),
          static_cast<uint8_t>(height & 0xFF), static_cast<uint8_t>((flagsB << 4) | ((height >> 8) & 0x0F))};
}

// A byte below 255 ends the chain, so 255 itself needs a closing zero: 255, 0.
void AppendByteChain(std::vector<uint8_t>& out, uint32_t value) {
  while (value >= 255) {
    out.push_back(255);
    value -= 255;
  }
  out.push_back(static_cast<uint8_t>(value));
}

std::vector<uint8_t> EncodeGphRow(GphCoding coding, const uint8_t* values, int count) {
  const Split split = SplitOf(coding);
  std::vector<uint8_t> codes;
  for (int i = 0; i < count;) {
    // Values are masked before comparing, so two that differ only in ignored bits join one run.
    const uint8_t v = values[i] & split.valueMask;
    int j = i + 1;
    while (j < count && (values[j] & split.valueMask) == v) ++j;
    AppendRun(codes, split, v, static_cast<uint32_t>(j - i));
    i = j;
  }
  std::vector<uint8_t> row;
  // The count includes the chain bytes of long runs, so it is known only once all codes are built;
  // hence the separate buffer. A row of no pixels is the single byte 0.
  AppendByteChain(row, static_cast<uint32_t>(codes.size()));
  row.insert(row.end(), codes.begin(), codes.end());
  return row;
}

std::vector<uint8_t> EncodeGph(const GphPicture& p) {
  std::vector<uint8_t> out = GphHeader(p.width, p.height, p.coding, p.codeA, p.codeB);
  for (int y = 0; y < p.height; ++y) {
    const std::vector<uint8_t> row =
        EncodeGphRow(p.coding, p.values.data() + static_cast<size_t>(y) * p.width, p.width);
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// Width, height and pixels may already be changed when this returns false.
bool DecodeGph(const std::vector<uint8_t>& bytes, int& width, int& height, std::vector<uint8_t>& pixels) {
  if (bytes.size() < 4) return false;
  width = bytes[0] | ((bytes[1] & 0x0F) << 8);
  height = bytes[2] | ((bytes[3] & 0x0F) << 8);
  const int flagsA = bytes[1] >> 4, flagsB = bytes[3] >> 4;
  GphCoding coding = GphCoding::kPlain;
  if (flagsA & 8) coding = (flagsB & 8) ? GphCoding::kFourColour : GphCoding::kTwoColour;
  // Slots 0 and 3 have fixed pixel values; only slots 1 and 2 come from the header.
  const uint8_t slots[4] = {7, kCodeToPixel[flagsA & 7], kCodeToPixel[flagsB & 7], 0};
  const Split split = SplitOf(coding);
  const uint32_t maxField = (1u << split.lengthBits) - 1;

  size_t at = 4;
  // Reports the bytes it consumed as well, because a run's chain counts against the byte count of
  // its row.
  auto chain = [&](uint32_t& value, uint32_t& used) {
    value = 0;
    used = 0;
    for (;;) {
      if (at >= bytes.size()) return false;
      const uint8_t b = bytes[at++];
      ++used;
      value += b;
      if (b != 255) return true;
    }
  };
  // Rows may end before the full width; the pixels they do not reach keep this 7.
  pixels.assign(static_cast<size_t>(width) * height, 7);
  for (int y = 0; y < height; ++y) {
    uint32_t count = 0, used = 0;
    if (!chain(count, used)) return false;
    int x = 0;
    while (count > 0) {
      if (at >= bytes.size()) return false;
      const uint8_t code = bytes[at++];
      --count;
      uint32_t run = (code & maxField) + 1;
      if ((code & maxField) == maxField) {
        uint32_t extra = 0;
        // A chain that runs past its row's byte count would eat into the next row, and count would
        // wrap.
        if (!chain(extra, used) || used > count) return false;
        count -= used;
        run += extra;
      }
      const int field = code >> split.lengthBits;
      const uint8_t pixel = coding == GphCoding::kPlain ? kCodeToPixel[field] : slots[field];
      // Checked before painting, so a long run cannot write into the next row or past the buffer.
      if (static_cast<uint32_t>(x) + run > static_cast<uint32_t>(width)) return false;
      for (uint32_t k = 0; k < run; ++k) pixels[static_cast<size_t>(y) * width + x++] = pixel;
    }
  }
  // Bytes left over after the last row also make the result false.
  return at == bytes.size();
}

}  // namespace pelmora::testing
