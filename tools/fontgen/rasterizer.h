// SPDX-License-Identifier: Apache-2.0
// Turns outline fonts into the fixed cells of a bitmap font: glyphs rendered
// without anti-aliasing, standing on row 39 and fitted into the advance.
#pragma once
#include <string>
#include <vector>

#include "cell_graphics.h"
#include "font_image.h"

namespace pelmora::fontgen {

// One bitmap font and the outline faces it is made from.
struct FontRecipe {
  const char* fileName;   // e.g. "COURNOR.FNT"
  int advance;            // pixels from one character to the next
  const char* primary;    // outline font file, relative to the fonts folder
  const char* fallback;   // for characters the primary face lacks
  int capHeight;          // height of 'H' in pixels before hinting, in 1/64
  int widthPercent;       // horizontal scale of the outlines (100: as designed)
  int leftMargin;         // columns kept free at the left of the cell
  int rightMargin;        // and at the right, so neighbours never touch
  BoxLines box;
};

struct BuildReport {
  int fallbackGlyphs = 0;   // characters taken from the fallback face
  int squeezedGlyphs = 0;   // narrowed to fit the advance
  int clippedPixels = 0;    // ink above row 0 or below row 49, dropped
  std::vector<int> clippedGlyphs;    // bytes that lost such ink
  std::vector<std::string> missing;  // characters found in neither face
};

// Builds one font. False with a message in error when a face cannot be read.
bool BuildFont(const FontRecipe& recipe, const std::string& fontsFolder, FontImage& font,
               BuildReport& report, std::string& error);

}  // namespace pelmora::fontgen
