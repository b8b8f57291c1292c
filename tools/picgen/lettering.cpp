// SPDX-License-Identifier: Apache-2.0
#include "lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

namespace picgen {

namespace {
FT_Face Face(void* f) { return static_cast<FT_Face>(f); }
}  // namespace

Lettering::Lettering(const std::string& fontFile) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return;
  library_ = lib;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, fontFile.c_str(), 0, &face) == 0) face_ = face;
}

Lettering::~Lettering() {
  // The face must go first, because closing the library also frees the faces opened from it.
  if (face_) FT_Done_Face(Face(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

double Lettering::Measure(const std::string& text, int pixelSize, double tracking) const {
  if (!face_) return 0;
  FT_Face face = Face(face_);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
  double width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast keeps bytes above 127 from turning into negative character codes.
    if (FT_Load_Char(face, static_cast<unsigned char>(text[i]), FT_LOAD_DEFAULT) != 0) continue;
    width += face->glyph->advance.x / 64.0;
    if (i + 1 < text.size()) width += tracking;
  }
  return width;
}

void Lettering::Draw(Layer& layer, const std::string& text, int pixelSize, double x, double y, double tracking) const {
  if (!face_) return;
  FT_Face face = Face(face_);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
  // The pen stays fractional and is rounded afresh for each glyph, so rounding errors don't add up
  // along the line.
  double pen = x;
  const int baseline = static_cast<int>(std::lround(y));
  for (unsigned char c : text) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    const int left = static_cast<int>(std::lround(pen)) + g->bitmap_left;
    const int top = baseline - g->bitmap_top;
    for (unsigned row = 0; row < bm.rows; ++row) {
      for (unsigned col = 0; col < bm.width; ++col) {
        if (bm.buffer[row * bm.pitch + col] >= 128) layer.set(left + static_cast<int>(col), top + static_cast<int>(row));
      }
    }
    // Tracking is added after the last letter too, but that moves only the pen, so the ink still
    // agrees with Measure.
    pen += g->advance.x / 64.0 + tracking;
  }
}

void Lettering::DrawCentred(Layer& layer, const std::string& text, int pixelSize, double x, double y,
                            double tracking) const {
  Draw(layer, text, pixelSize, x - Measure(text, pixelSize, tracking) / 2, y, tracking);
}

}  // namespace picgen
