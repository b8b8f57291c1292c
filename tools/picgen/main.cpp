// SPDX-License-Identifier: Apache-2.0
// pelmora-picgen: writes the built-in pictures (GPH files), previews of them
// as PNG files, and a sample report that places every picture.
//
//   pelmora-picgen [--font FILE] [--out DIR] [--png DIR] [--sample FILE]
#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "pictures.h"
#include "sample.h"
#include "support/gph_encoder.h"

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Stream errors stick, so the one test after close() covers opening, writing and the final flush.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "pelmora-picgen: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

// The picture as the page shows it: the GPH bytes decoded back into pixel
// values 0..7 and written as a palette PNG.
bool WritePreview(const std::string& path, const std::vector<uint8_t>& gph) {
  int w = 0, h = 0;
  std::vector<uint8_t> pixels;
  if (!pelmora::testing::DecodeGph(gph, w, h, pixels)) {
    std::fprintf(stderr, "pelmora-picgen: %s does not decode\n", path.c_str());
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Errors in the libpng calls below land here, where the struct and the file are released.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  // Eight bits per pixel, though only eight colours are used, so each decoded byte is already a
  // palette index and rows need no packing.
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  const png_color palette[8] = {{0, 0, 0},     {0, 0, 255},   {0, 160, 0},   {0, 200, 255},
                                {230, 0, 0},   {230, 0, 230}, {240, 220, 0}, {255, 255, 255}};
  png_set_PLTE(png, info, palette, 8);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, pixels.data() + static_cast<size_t>(y) * w);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

// Exit code 2 marks a wrong command line; 1 is left for files that could not be read or written.
int Usage() {
  std::fprintf(stderr, "usage: pelmora-picgen [--font FILE] [--out DIR] [--png DIR] [--sample FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string font = kDefaultFont, outDir, pngDir, sample;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Every option takes a value, so an argument in last place is an error whatever it says. This
    // check also keeps argv[++i] below within range.
    if (i + 1 >= argc) return Usage();
    if (arg == "--font") font = argv[++i];
    else if (arg == "--out") outDir = argv[++i];
    else if (arg == "--png") pngDir = argv[++i];
    else if (arg == "--sample") sample = argv[++i];
    else return Usage();
  }
  // A font alone asks for no output, so at least one of the other three options is required.
  if (outDir.empty() && pngDir.empty() && sample.empty()) return Usage();

  bool ok = true;
  // The sample report is made without the font, so --sample on its own skips the font check and
  // the drawing.
  if (!outDir.empty() || !pngDir.empty()) {
    {
      // Tested up front because Lettering reports no error by itself: with no face it would just
      // leave the words out.
      std::ifstream probe(font, std::ios::binary);
      if (!probe) {
        std::fprintf(stderr, "pelmora-picgen: cannot read the font %s\n", font.c_str());
        return 1;
      }
    }
    for (const picgen::NamedPicture& p : picgen::MakePictures(font)) {
      // Encoded once for both outputs, so the preview shows exactly the bytes that go into the GPH
      // file.
      const std::vector<uint8_t> bytes = pelmora::testing::EncodeGph(p.picture);
      // The write is on the right of &=, so it runs even after an earlier failure; one bad file
      // doesn't stop the rest, but the exit code is still 1.
      if (!outDir.empty()) ok &= WriteFile(outDir + "/" + p.name, bytes);
      if (!pngDir.empty()) {
        // "ARM.GPH" becomes "ARM"; a name without a dot would be kept whole, since find then
        // returns npos.
        std::string base = p.name.substr(0, p.name.find('.'));
        ok &= WritePreview(pngDir + "/" + base + ".png", bytes);
      }
    }
  }
  if (!sample.empty()) ok &= WriteFile(sample, picgen::PicturesSampleReport());
  return ok ? 0 : 1;
}
