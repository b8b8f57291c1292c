// SPDX-License-Identifier: Apache-2.0
// A font being built: 224 glyph cells of 32 x 64 pixels, and its file bytes.
#pragma once
#include <cstdint>
#include <vector>

namespace pelmora::fontgen {

constexpr int kFirstByte = 32;
constexpr int kGlyphCount = 224;      // bytes 32 to 255
constexpr int kCellWidth = 32;        // pixels a glyph row holds
constexpr int kCellRows = 64;         // glyph rows stored
constexpr int kDrawnRows = 50;        // glyph rows that are ever drawn
constexpr int kBaselineRow = 39;      // the bottom ink row of capitals
constexpr int kFontFileBytes = kGlyphCount * kCellRows * 4;  // 57344

struct Glyph {
  uint32_t rows[kCellRows];  // bit 31 is the leftmost pixel

  void Set(int x, int y) {
    if (x >= 0 && x < kCellWidth && y >= 0 && y < kCellRows) rows[y] |= 0x80000000u >> x;
  }
  bool Get(int x, int y) const {
    return x >= 0 && x < kCellWidth && y >= 0 && y < kCellRows && (rows[y] & (0x80000000u >> x));
  }
  void Fill(int x0, int y0, int x1, int y1) {  // inclusive corners
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y);
  }
};

struct FontImage {
  Glyph glyphs[kGlyphCount];

  Glyph& operator[](int byte) { return glyphs[byte - kFirstByte]; }
  const Glyph& operator[](int byte) const { return glyphs[byte - kFirstByte]; }
};

// The font file: each glyph row as 4 bytes, the first byte's top bit leftmost.
std::vector<uint8_t> FontFileBytes(const FontImage& font);

}  // namespace pelmora::fontgen
