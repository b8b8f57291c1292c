// SPDX-License-Identifier: Apache-2.0
#include "rasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "cp437.h"

namespace pelmora::fontgen {

namespace {

void* Alloc(FT_Memory, long size) { return std::malloc(static_cast<size_t>(size)); }
void Free(FT_Memory, void* block) { std::free(block); }
void* Realloc(FT_Memory, long, long size, void* block) { return std::realloc(block, static_cast<size_t>(size)); }

// A FreeType library of our own: built without reading FREETYPE_PROPERTIES
// from the environment and with the classic TrueType hinter fixed, so the
// same font files always give the same bitmaps.
class Library {
 public:
  Library() {
    if (FT_New_Library(&memory_, &lib_) != 0) { lib_ = nullptr; return; }
    FT_Add_Default_Modules(lib_);
    FT_UInt version = TT_INTERPRETER_VERSION_35;
    FT_Property_Set(lib_, "truetype", "interpreter-version", &version);
  }
  ~Library() { if (lib_) FT_Done_Library(lib_); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  FT_Library get() const { return lib_; }

 private:
  FT_MemoryRec_ memory_{nullptr, Alloc, Free, Realloc};
  FT_Library lib_ = nullptr;
};

class Face {
 public:
  Face(FT_Library lib, const std::string& path) {
    if (FT_New_Face(lib, path.c_str(), 0, &face_) != 0) { face_ = nullptr; return; }
    FT_Select_Charmap(face_, FT_ENCODING_UNICODE);
    if (FT_Load_Char(face_, 'H', FT_LOAD_NO_SCALE) == 0) {
      FT_BBox box;
      FT_Outline_Get_CBox(&face_->glyph->outline, &box);
      capUnits_ = box.yMax;
    }
  }
  ~Face() { if (face_) FT_Done_Face(face_); }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  bool ok() const { return face_ && capUnits_ > 0; }
  FT_Face get() const { return face_; }
  FT_UInt Index(char32_t c) const { return FT_Get_Char_Index(face_, c); }

  // Scales the face so that 'H' is capHeight / 64 pixels high, with the
  // width scaled by widthPercent. Sizes in 1/64 pixel.
  void SetScale(int capHeight, int widthPercent) {
    y26_ = static_cast<FT_F26Dot6>(int64_t{capHeight} * face_->units_per_EM / capUnits_);
    x26_ = static_cast<FT_F26Dot6>(int64_t{y26_} * widthPercent / 100);
    SetWidth(x26_);
  }
  FT_F26Dot6 width() const { return x26_; }
  void SetWidth(FT_F26Dot6 x26) { FT_Set_Char_Size(face_, x26, y26_, 72, 72); }

 private:
  FT_Face face_ = nullptr;
  long capUnits_ = 0;
  FT_F26Dot6 x26_ = 0, y26_ = 0;
};

// A rendered glyph: ink bits relative to the pen origin on the baseline.
struct Ink {
  std::vector<uint8_t> bits;  // width x height, 1 = ink
  int width = 0, height = 0;
  int left = 0, top = 0;      // bitmap position: columns right of and rows above the origin
  int advance = 0;            // hinted advance in pixels
  int inkLeft = 0, inkRight = -1;  // ink columns relative to the origin; none when right < left

  bool empty() const { return inkRight < inkLeft; }
  int inkWidth() const { return empty() ? 0 : inkRight - inkLeft + 1; }
};

bool Render(const Face& face, FT_UInt index, Ink& ink) {
  FT_Face f = face.get();
  if (FT_Load_Glyph(f, index, FT_LOAD_TARGET_MONO) != 0) return false;
  if (FT_Render_Glyph(f->glyph, FT_RENDER_MODE_MONO) != 0) return false;
  const FT_Bitmap& bm = f->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.rows > 0) return false;
  ink = Ink{};
  ink.width = static_cast<int>(bm.width);
  ink.height = static_cast<int>(bm.rows);
  ink.left = f->glyph->bitmap_left;
  ink.top = f->glyph->bitmap_top;
  ink.advance = static_cast<int>((f->glyph->advance.x + 32) >> 6);
  ink.bits.assign(static_cast<size_t>(ink.width) * ink.height, 0);
  int first = ink.width, last = -1;
  for (int r = 0; r < ink.height; ++r) {
    const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
    for (int c = 0; c < ink.width; ++c) {
      if (row[c >> 3] & (0x80 >> (c & 7))) {
        ink.bits[static_cast<size_t>(r) * ink.width + c] = 1;
        if (c < first) first = c;
        if (c > last) last = c;
      }
    }
  }
  if (last >= first) {
    ink.inkLeft = ink.left + first;
    ink.inkRight = ink.left + last;
  }
  return true;
}

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Renders c from face into the cell: its advance box centred in the cell,
// moved in when its ink would cross a margin, and narrowed (re-rendered at a
// smaller width) when its ink is wider than the room between the margins.
void PlaceGlyph(Face& face, FT_UInt index, const FontRecipe& recipe, int currentByte, Glyph& glyph,
                BuildReport& report) {
  const int lo = recipe.leftMargin, hi = recipe.advance - 1 - recipe.rightMargin;
  const int room = hi - lo + 1;
  Ink ink;
  if (!Render(face, index, ink) || ink.empty()) return;
  int x0;  // cell column of the pen origin
  if (ink.inkWidth() > room) {
    const FT_F26Dot6 base = face.width();
    FT_F26Dot6 w = base * room / ink.inkWidth();
    for (; w > 64; w -= 8) {
      face.SetWidth(w);
      if (!Render(face, index, ink)) break;
      if (ink.inkWidth() <= room) break;
    }
    face.SetWidth(base);
    if (ink.inkWidth() > room) return;
    ++report.squeezedGlyphs;
    x0 = lo + (room - ink.inkWidth()) / 2 - ink.inkLeft;
  } else {
    x0 = FloorDiv(recipe.advance - ink.advance, 2);
    if (x0 + ink.inkLeft < lo) x0 = lo - ink.inkLeft;
    if (x0 + ink.inkRight > hi) x0 = hi - ink.inkRight;
  }
  const int y0 = kBaselineRow + 1 - ink.top;  // cell row of the bitmap's first row
  for (int r = 0; r < ink.height; ++r) {
    for (int c = 0; c < ink.width; ++c) {
      if (!ink.bits[static_cast<size_t>(r) * ink.width + c]) continue;
      const int x = x0 + ink.left + c, y = y0 + r;
      if (y < 0 || y >= kDrawnRows) {
        ++report.clippedPixels;
        if (report.clippedGlyphs.empty() || report.clippedGlyphs.back() != currentByte)
          report.clippedGlyphs.push_back(currentByte);
        continue;
      }
      glyph.Set(x, y);
    }
  }
}

}  // namespace

bool BuildFont(const FontRecipe& recipe, const std::string& fontsFolder, FontImage& font,
               BuildReport& report, std::string& error) {
  Library lib;
  if (!lib.get()) {
    error = "FreeType cannot start";
    return false;
  }
  Face primary(lib.get(), fontsFolder + "/" + recipe.primary);
  Face fallback(lib.get(), fontsFolder + "/" + recipe.fallback);
  for (const Face* f : {&primary, &fallback}) {
    if (!f->ok()) {
      error = std::string("cannot read ") + fontsFolder + "/" + (f == &primary ? recipe.primary : recipe.fallback);
      return false;
    }
  }
  primary.SetScale(recipe.capHeight, recipe.widthPercent);
  fallback.SetScale(recipe.capHeight, recipe.widthPercent);
  font = FontImage{};
  report = BuildReport{};
  for (int byte = kFirstByte; byte <= 255; ++byte) {
    Glyph& glyph = font[byte];
    if (byte == 0x20 || byte == 0xFF) continue;  // blanks
    if (DrawCellGraphic(static_cast<uint8_t>(byte), recipe.advance, recipe.box, glyph)) continue;
    const char32_t c = Cp437ToUnicode(static_cast<uint8_t>(byte));
    if (FT_UInt i = primary.Index(c)) {
      PlaceGlyph(primary, i, recipe, byte, glyph, report);
    } else if (FT_UInt j = fallback.Index(c)) {
      PlaceGlyph(fallback, j, recipe, byte, glyph, report);
      ++report.fallbackGlyphs;
    } else {
      char name[16];
      std::snprintf(name, sizeof name, "0x%02X U+%04X", byte, static_cast<unsigned>(c));
      report.missing.push_back(name);
    }
  }
  return true;
}

}  // namespace pelmora::fontgen
