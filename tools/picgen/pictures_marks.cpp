// SPDX-License-Identifier: Apache-2.0
// The label frame, the waveform grid, the header logo and the badge.
#include <cmath>

#include "lettering.h"
#include "pictures.h"
#include "primitives/grid_tables.h"
#include "raster.h"

namespace picgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

Canvas ToCanvas(const GphPicture& p) { return Canvas(p.width, p.height); }
void Store(GphPicture& p, const Canvas& c) { p.values = c.values; }

Polyline Star(Point c, double outer, double inner) {
  Polyline out;
  for (int i = 0; i < 10; ++i) {
    const double a = -kPi / 2 + i * kPi / 5;
    const double r = (i % 2) ? inner : outer;
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return out;
}

// A rounded rectangle as a closed polyline.
Polyline RoundedRect(double x0, double y0, double x1, double y1, double r) {
  Polyline out;
  const Polyline corners[4] = {
      Arc({x1 - r, y0 + r}, r, r, -kPi / 2, 0), Arc({x1 - r, y1 - r}, r, r, 0, kPi / 2),
      Arc({x0 + r, y1 - r}, r, r, kPi / 2, kPi), Arc({x0 + r, y0 + r}, r, r, kPi, 1.5 * kPi)};
  for (const Polyline& c : corners) out.insert(out.end(), c.begin(), c.end());
  return out;
}

}  // namespace

GphPicture Blank(int width, int height, GphCoding coding, uint8_t codeA, uint8_t codeB) {
  GphPicture p;
  p.width = width;
  p.height = height;
  p.coding = coding;
  p.codeA = codeA;
  p.codeB = codeB;
  p.values.assign(static_cast<size_t>(width) * height, 0);
  return p;
}

// 138 x 72 with a border 9 pixels thick in slot 1.
GphPicture MakeFrame() {
  GphPicture p = Blank(138, 72, GphCoding::kTwoColour, 1, 0);
  Canvas c = ToCanvas(p);
  c.Fill(0, 0, 138, 72, 1);
  c.Fill(9, 9, 129, 63, 0);
  Store(p, c);
  return p;
}

// The dots a waveform trace draws by itself: row r has grid row type
// kGridRowTable[r mod 59], the order in which a trace's rows use them.
GphPicture MakeWaveGrid() {
  constexpr int kWidth = 1774, kHeight = 473;
  GphPicture p = Blank(kWidth, kHeight, GphCoding::kTwoColour, 3, 0);
  for (int r = 0; r < kHeight; ++r) {
    uint8_t* row = p.values.data() + static_cast<size_t>(r) * kWidth;
    switch (pelmora::kGridRowTable[r % pelmora::kGridRowTypes]) {
      case 1:
        for (int i = 0; i < kWidth; ++i) row[i] = (i % 4) < 2;
        break;
      case 2:
        for (int16_t o : pelmora::kDotPatternA) if (o < kWidth) row[o] = 1;
        break;
      case 3:
        for (int16_t o : pelmora::kDotPatternB) if (o < kWidth) row[o] = 1;
        break;
      default:
        break;
    }
  }
  return p;
}

// 300 x 76: an emblem (a ring with a pulse wave through it) and the product name.
GphPicture MakeLogo(const std::string& fontFile) {
  GphPicture p = Blank(300, 76, GphCoding::kFourColour, 3, 2);
  Canvas c = ToCanvas(p);
  const Point centre{38, 38};
  Layer ring(300, 76);
  Stroke(ring, Ellipse(centre, 32, 32), 2.6, true);
  c.Paint(ring, 1);

  // One beat of an arterial pulse: a steep rise, a rounded peak, the notch
  // and the run-off, clipped to the inside of the ring.
  Layer wave(300, 76);
  Polyline beat = {{2, 46}, {14, 46}};
  const Polyline rise = CubicBezier({14, 46}, {20, 46}, {21, 14}, {27, 14});
  const Polyline fall = CubicBezier({27, 14}, {33, 14}, {38, 36}, {42, 34});
  const Polyline notch = CubicBezier({42, 34}, {46, 31}, {49, 35}, {53, 40});
  const Polyline run = CubicBezier({53, 40}, {57, 45}, {62, 46}, {74, 46});
  for (const Polyline* part : {&rise, &fall, &notch, &run}) beat.insert(beat.end(), part->begin(), part->end());
  Stroke(wave, beat, 2.2);
  Layer inside(300, 76);
  FillEllipse(inside, centre, 29, 29);
  wave.Intersect(inside);
  c.Paint(wave, 2);

  Lettering letters(fontFile);
  Layer word(300, 76);
  letters.Draw(word, "Pelmora", 44, 82, 52, 0.5);
  c.Paint(word, 3);
  Layer rule(300, 76);
  Stroke(rule, {{84, 63}, {292, 63}}, 1.5);
  c.Paint(rule, 1);
  Store(p, c);
  return p;
}

// 268 x 200: a seal-like badge with our own words, no organisation's mark.
GphPicture MakeBadge(const std::string& fontFile) {
  GphPicture p = Blank(268, 200, GphCoding::kTwoColour, 7, 0);
  Canvas c = ToCanvas(p);
  Layer ink(268, 200);
  Stroke(ink, RoundedRect(3, 3, 264, 196, 24), 2.5, true);
  Stroke(ink, RoundedRect(11, 11, 256, 188, 17), 1.0, true);

  const Point seal{134, 103};
  Stroke(ink, Ellipse(seal, 43, 43), 2.2, true);
  Stroke(ink, Ellipse(seal, 33, 33), 1.0, true);
  for (int i = 0; i < 20; ++i) {  // a ring of beads between the two circles
    const double a = i * 2 * kPi / 20;
    FillEllipse(ink, {seal.x + 37.5 * std::cos(a), seal.y + 37.5 * std::sin(a)}, 1.4, 1.4);
  }
  // A check mark in the seal.
  Stroke(ink, Smooth({{114, 104}, {128, 118}, {156, 86}}, false), 4.5);
  for (const double x : {62.0, 206.0}) FillPolygon(ink, Star({x, 103}, 15, 6.2));

  Lettering letters(fontFile);
  letters.DrawCentred(ink, "ACCREDITED", 27, 134, 48, 1.0);
  letters.DrawCentred(ink, "VASCULAR LAB", 25, 134, 174, 0.5);
  c.Paint(ink, 1);
  Store(p, c);
  return p;
}

}  // namespace picgen
