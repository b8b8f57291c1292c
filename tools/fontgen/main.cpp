// SPDX-License-Identifier: Apache-2.0
// pelmora-fontgen: makes the six built-in bitmap fonts from free outline
// fonts, writes them, checks committed copies against them, and draws
// specimens to look at.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font_image.h"
#include "rasterizer.h"
#include "sample_sheet.h"

namespace fs = std::filesystem;
using namespace pelmora::fontgen;

namespace {

constexpr int kSkipped = 77;  // the source fonts are not installed

// Face 0: a monospace, widened to fill its 30-pixel cells; face 1: a
// sans-serif; faces 2 and 3: a condensed sans; each normal and bold. All from
// DejaVu, whose licence lets us ship renamed derivatives (see
// renderer/data/FONTS-LICENSE.txt). The fallback face serves characters the
// primary one lacks. Cap heights (in 1/64 pixel) shrink with the advance;
// the proportional faces are set large and wide enough that their letters
// fill the fixed advance as in typeset text instead of looking letter-spaced
// (wide letters such as m and W are narrowed into the cell).
const FontRecipe kRecipes[] = {
    {"COURNOR.FNT", 30, "dejavu/DejaVuSansMono.ttf", "dejavu/DejaVuSans.ttf", 29 * 64, 115, 0, 1, {3, 4}},
    {"COURBLD.FNT", 30, "dejavu/DejaVuSansMono-Bold.ttf", "dejavu/DejaVuSans-Bold.ttf", 29 * 64, 115, 0, 1, {5, 4}},
    {"GOTHNOR.FNT", 25, "dejavu/DejaVuSans.ttf", "dejavu/DejaVuSansMono.ttf", 28 * 64, 112, 1, 1, {3, 3}},
    {"GOTHBLD.FNT", 25, "dejavu/DejaVuSans-Bold.ttf", "dejavu/DejaVuSansMono-Bold.ttf", 28 * 64, 112, 1, 1, {5, 3}},
    {"COMPNOR.FNT", 18, "dejavu/DejaVuSansCondensed.ttf", "dejavu/DejaVuSansMono.ttf", 22 * 64, 108, 0, 1, {2, 3}},
    {"COMPBLD.FNT", 18, "dejavu/DejaVuSansCondensed-Bold.ttf", "dejavu/DejaVuSansMono-Bold.ttf", 22 * 64, 108, 0, 1, {4, 2}},
};

int Usage() {
  std::fprintf(stderr,
               "usage: pelmora-fontgen [--fonts DIR] [--out DIR] [--check DIR] [--specimens DIR] [--verbose]\n"
               "  --fonts DIR      folder of the outline fonts (default /usr/share/fonts/truetype)\n"
               "  --out DIR        write the six .FNT files into DIR\n"
               "  --check DIR      fail when the .FNT files in DIR differ from the generated ones\n"
               "  --specimens DIR  write a PNG specimen of each font into DIR\n"
               "exit 0 done, 1 failed or differs, 2 usage, %d source fonts not installed\n",
               kSkipped);
  return 2;
}

bool ReadFile(const fs::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  const fs::path temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  return !ec;
}

// Names the first glyph where a committed font differs from the generated one.
bool Matches(const fs::path& path, const std::vector<uint8_t>& expected) {
  std::vector<uint8_t> actual;
  if (!ReadFile(path, actual)) {
    std::fprintf(stderr, "%s: cannot read\n", path.string().c_str());
    return false;
  }
  if (actual.size() != expected.size()) {
    std::fprintf(stderr, "%s: %zu bytes, generated %zu\n", path.string().c_str(), actual.size(), expected.size());
    return false;
  }
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != expected[i]) {
      std::fprintf(stderr, "%s: differs first in glyph 0x%02zX, row %zu; run the regenerate-fonts target\n",
                   path.string().c_str(), i / 256 + kFirstByte, (i % 256) / 4);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string fonts = "/usr/share/fonts/truetype", out, check, specimens;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    if (arg == "--fonts") { if (!value(fonts)) return Usage(); }
    else if (arg == "--out") { if (!value(out)) return Usage(); }
    else if (arg == "--check") { if (!value(check)) return Usage(); }
    else if (arg == "--specimens") { if (!value(specimens)) return Usage(); }
    else if (arg == "--verbose") verbose = true;
    else return Usage();
  }
  if (out.empty() && check.empty() && specimens.empty()) return Usage();

  std::vector<std::string> absent;
  for (const FontRecipe& r : kRecipes)
    for (const char* source : {r.primary, r.fallback})
      if (!fs::is_regular_file(fs::path(fonts) / source) &&
          std::find(absent.begin(), absent.end(), (fs::path(fonts) / source).string()) == absent.end())
        absent.push_back((fs::path(fonts) / source).string());
  if (!absent.empty()) {
    for (const std::string& a : absent) std::fprintf(stderr, "pelmora-fontgen: source font not installed: %s\n", a.c_str());
    return kSkipped;
  }

  bool ok = true;
  for (const FontRecipe& r : kRecipes) {
    static FontImage font;
    BuildReport report;
    std::string error;
    if (!BuildFont(r, fonts, font, report, error)) {
      std::fprintf(stderr, "pelmora-fontgen: %s: %s\n", r.fileName, error.c_str());
      return 1;
    }
    if (verbose) {
      std::fprintf(stderr, "%s: %d from the fallback face, %d narrowed, %d pixels clipped\n", r.fileName,
                   report.fallbackGlyphs, report.squeezedGlyphs, report.clippedPixels);
      for (int b : report.clippedGlyphs) std::fprintf(stderr, "  clipped 0x%02X\n", b);
    }
    for (const std::string& m : report.missing) std::fprintf(stderr, "%s: no glyph for %s\n", r.fileName, m.c_str());
    const std::vector<uint8_t> bytes = FontFileBytes(font);
    if (!out.empty()) {
      std::error_code ec;
      fs::create_directories(out, ec);
      if (!WriteFile(fs::path(out) / r.fileName, bytes)) {
        std::fprintf(stderr, "pelmora-fontgen: cannot write %s\n", (fs::path(out) / r.fileName).string().c_str());
        return 1;
      }
    }
    if (!check.empty() && !Matches(fs::path(check) / r.fileName, bytes)) ok = false;
    if (!specimens.empty()) {
      std::error_code ec;
      fs::create_directories(specimens, ec);
      const fs::path png = fs::path(specimens) / (fs::path(r.fileName).stem().string() + ".png");
      if (!WriteSpecimen(png.string(), font, r.advance)) {
        std::fprintf(stderr, "pelmora-fontgen: cannot write %s\n", png.string().c_str());
        return 1;
      }
    }
  }
  return ok ? 0 : 1;
}
