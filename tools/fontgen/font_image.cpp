// SPDX-License-Identifier: Apache-2.0
#include "font_image.h"

namespace pelmora::fontgen {

std::vector<uint8_t> FontFileBytes(const FontImage& font) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kFontFileBytes);
  for (const Glyph& g : font.glyphs) {
    for (uint32_t row : g.rows) {
      // Shifting fixes the byte order on any machine: 0x80000001 is stored as 80 00 00 01.
      bytes.push_back(static_cast<uint8_t>(row >> 24));
      bytes.push_back(static_cast<uint8_t>(row >> 16));
      bytes.push_back(static_cast<uint8_t>(row >> 8));
      bytes.push_back(static_cast<uint8_t>(row));
    }
  }
  return bytes;
}

}  // namespace pelmora::fontgen
