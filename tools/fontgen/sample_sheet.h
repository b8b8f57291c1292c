// SPDX-License-Identifier: Apache-2.0
// A picture of a font for looking at it: every glyph in a grid of cells on
// tinted backgrounds (row 39 marked), then sample lines set as a report
// page sets them, one advance per character.
#pragma once
#include <string>

#include "font_image.h"

namespace pelmora::fontgen {

// Writes an RGB PNG at 1 pixel per font pixel. False when the file cannot be written.
bool WriteSpecimen(const std::string& path, const FontImage& font, int advance);

}  // namespace pelmora::fontgen
