// SPDX-License-Identifier: Apache-2.0
// Words for the logo and the badge, rasterised with FreeType from a free
// font and cut to one bit (grey 128 and darker is ink).
#pragma once
#include <string>

#include "raster.h"

namespace picgen {

class Lettering {
 public:
  // fontFile: a TrueType file; ok() is false when it cannot be loaded.
  explicit Lettering(const std::string& fontFile);
  ~Lettering();
  Lettering(const Lettering&) = delete;
  Lettering& operator=(const Lettering&) = delete;

  bool ok() const { return face_ != nullptr; }
  // Advance width of text at pixelSize, plus tracking pixels between letters.
  double Measure(const std::string& text, int pixelSize, double tracking = 0) const;
  // Paints text with its baseline starting at (x, y).
  void Draw(Layer& layer, const std::string& text, int pixelSize, double x, double y, double tracking = 0) const;
  // Centred on x.
  void DrawCentred(Layer& layer, const std::string& text, int pixelSize, double x, double y, double tracking = 0) const;

 private:
  void* library_ = nullptr;
  void* face_ = nullptr;
};

}  // namespace picgen
