// SPDX-License-Identifier: Apache-2.0
#include "sample_sheet.h"

#include <png.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "cp437.h"

namespace pelmora::fontgen {

namespace {

// Starts white, with rows packed top to bottom at three bytes a pixel and no padding. The PNG
// writer passes pointers into rgb as finished rows, so this layout must stay as it is.
struct Canvas {
  int width, height;
  std::vector<uint8_t> rgb;
  Canvas(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3, 255) {}
  // Takes colour as 0xRRGGBB, so 0xF5C8C8 is stored as 245, 200, 200. Points off the canvas are
  // dropped.
  void Put(int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    p[0] = static_cast<uint8_t>(colour >> 16);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour);
  }
};

// Inverts Cp437ToUnicode by trying bytes upwards, so the lowest byte wins if two give the same
// character.
uint8_t ToCp437(char32_t c) {
  for (int b = kFirstByte; b <= 255; ++b)
    if (Cp437ToUnicode(static_cast<uint8_t>(b)) == c) return static_cast<uint8_t>(b);
  return '?';
}

constexpr int kGap = 20;  // blank rows between the parts

// Draws the first advance pixels of rows 0 to 49 of each glyph, as pages do.
void DrawText(Canvas& canvas, const FontImage& font, int advance, int x, int y, std::u32string_view text) {
  for (char32_t c : text) {
    const Glyph& g = font[ToCp437(c)];
    for (int r = 0; r < kDrawnRows; ++r)
      for (int col = 0; col < advance; ++col)
        if (g.Get(col, r)) canvas.Put(x + col, y + r, 0x000000);
    x += advance;
  }
}

constexpr std::u32string_view kSamples[] = {
    U"The quick brown fox jumps over the lazy dog.",
    U"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG!",
    U"0123456789 +-*/=<>()[]{} #$%&@ ?! ,.;:'\"`^~_|\\",
    U"Ankle/Brachial 1.05  88 mmHg  42 cm/s  pQgyj",
    U"Größe Müller Åsa Ærø Çà é ñÑ µ° ±²½¼ αßΓπΣσ ≥≤≈√",
    U"╔═══╦═══╗ ┌───┬───┐ ╓───╥───╖ ╒═══╤═══╕ ░░▒▒▓▓██",
    U"║ A ║ B ║ │ a │ b │ ║ x ║ y ║ │ 1 │ 2 │ ▀▀▄▄▌▐▌▐",
    U"╠═══╬═══╣ ├───┼───┤ ╟───╫───╢ ╞═══╪═══╡ ■∙·⌠⌡⌐¬",
    U"╚═══╩═══╝ └───┴───┘ ╙───╨───╜ ╘═══╧═══╛ ▓▓▒▒░░",
};

}  // namespace

bool WriteSpecimen(const std::string& path, const FontImage& font, int advance) {
  // Room for 14 rows of 16 cells, 224 glyphs; a larger kGlyphCount would run into the sample
  // lines.
  const int gridWidth = 16 * advance, gridHeight = 14 * kDrawnRows;
  int sampleWidth = 0;
  // The samples are UTF-32, so size() counts characters, and each takes one advance.
  for (auto s : kSamples) sampleWidth = std::max(sampleWidth, static_cast<int>(s.size()) * advance);
  const int width = std::max(gridWidth, sampleWidth) + 2 * kGap;
  const int samplesTop = kGap + gridHeight + kGap;
  const int height = samplesTop + static_cast<int>(std::size(kSamples)) * kDrawnRows + kGap;
  Canvas canvas(width, height);
  for (int i = 0; i < kGlyphCount; ++i) {
    const int cx = kGap + (i % 16) * advance, cy = kGap + (i / 16) * kDrawnRows;
    // A checkerboard that shows where cells meet: glyph 35 sits in column 3, row 2, and 3 + 2 is
    // odd, so it gets the plain grey.
    const bool tint = ((i % 16) + (i / 16)) % 2 == 0;
    const Glyph& g = font.glyphs[i];
    for (int r = 0; r < kDrawnRows; ++r) {
      for (int c = 0; c < advance; ++c) {
        uint32_t colour = tint ? 0xDCE6F5 : 0xF4F4F4;
        if (r == kBaselineRow) colour = 0xF5C8C8;
        canvas.Put(cx + c, cy + r, g.Get(c, r) ? 0x000000 : colour);
      }
    }
  }
  for (size_t i = 0; i < std::size(kSamples); ++i)
    DrawText(canvas, font, advance, kGap, samplesTop + static_cast<int>(i) * kDrawnRows, kSamples[i]);

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A libpng error in the calls below jumps back here. The test of info comes first because
  // png_jmpbuf needs a valid png.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width), static_cast<png_uint_32>(canvas.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < canvas.height; ++y)
    png_write_row(png, &canvas.rgb[static_cast<size_t>(y) * canvas.width * 3]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last buffered bytes, so a full disk may show up only here.
  return std::fclose(f) == 0;
}

}  // namespace pelmora::fontgen
