// SPDX-License-Identifier: Apache-2.0
// Outline drawings of the hand (palm and back, two sizes) and the foot.
#include <cmath>
#include <utility>
#include <vector>

#include "anatomy.h"
#include "pictures.h"

namespace picgen {

namespace {

struct Digit {
  Point base, tip;
  double baseRadius, tipRadius;
  Point along() const {
    const Point d = tip - base;
    return d * (1.0 / std::hypot(d.x, d.y));
  }
  Point across() const { return {-along().y, along().x}; }
};

// A short crease across a digit at fraction t from its base.
void Crease(Layer& lines, const Frame& f, const Digit& d, double t, double widthShare, double radius) {
  const Point at = Lerp(d.base, d.tip, t);
  const double r = d.baseRadius + (d.tipRadius - d.baseRadius) * t;
  const double w = r * widthShare;
  StrokeSmooth(lines, f, {at + d.across() * w, at + d.along() * (r * 0.12), at - d.across() * w}, radius);
}

// A nail: a rounded shield near the tip of a digit.
void Nail(Layer& lines, const Frame& f, const Digit& d, double width, double length) {
  const Point centre = d.tip - d.along() * (d.tipRadius * 0.85);
  std::vector<Point> nail;
  for (const auto& [a, b] : std::vector<std::pair<double, double>>{
           {-1, -0.3}, {-0.85, 0.6}, {0, 1}, {0.85, 0.6}, {1, -0.3}, {0.7, -1}, {0, -1.08}, {-0.7, -1}}) {
    nail.push_back(centre + d.across() * (a * width) + d.along() * (b * length));
  }
  Stroke(lines, Smooth(f(nail), true), f.len(1.3), true);
}

void DrawFigure(Canvas& c, const Figure& figure, double thickness, uint8_t ink) { c.Paint(figure.Ink(thickness), ink); }

}  // namespace

void AddHand(Figure& fig, const Frame& f, HandSide side, bool thumbSpread, Layer* vessels) {
  const std::vector<Digit> fingers = {
      {{92, 215}, {80, 62}, 19, 17},    // index
      {{133, 205}, {130, 24}, 20, 18},  // middle
      {{174, 212}, {181, 44}, 19, 17},  // ring
      {{212, 236}, {231, 118}, 16, 14}, // little
  };
  const Digit thumbBase = thumbSpread ? Digit{{98, 345}, {50, 268}, 26, 22} : Digit{{98, 345}, {66, 270}, 26, 22};
  const Digit thumbTip = thumbSpread ? Digit{{50, 268}, {30, 200}, 22, 19} : Digit{{66, 270}, {56, 200}, 22, 19};

  FillSmooth(fig.body, f,
             {{92, 500}, {88, 410}, {74, 352}, {68, 290}, {70, 232}, {90, 206}, {133, 196}, {176, 204}, {214, 222},
              {236, 250}, {240, 300}, {234, 360}, {216, 412}, {212, 500}});
  FillEllipse(fig.body, f({104, 330}), f.len(36), f.len(58));  // ball of the thumb
  Layer& thumb = fig.NewDigit();
  CapsuleIn(thumb, f, thumbBase.base, thumbBase.tip, thumbBase.baseRadius, thumbBase.tipRadius);
  CapsuleIn(thumb, f, thumbTip.base, thumbTip.tip, thumbTip.baseRadius, thumbTip.tipRadius);
  for (const Digit& d : fingers) CapsuleIn(fig.NewDigit(), f, d.base, d.tip, d.baseRadius, d.tipRadius);

  if (vessels) {
    // The palmar arch, from the little finger side to the thumb side, and
    // one artery into each finger.
    StrokeSmooth(*vessels, f, {{216, 318}, {182, 290}, {142, 282}, {106, 292}, {82, 318}}, 1.8);
    for (const Digit& d : fingers) {
      const Point start{d.base.x + 4, 286};
      StrokeSmooth(*vessels, f, {start, Lerp(d.base, d.tip, 0.3), Lerp(d.base, d.tip, 0.82)}, 1.2);
    }
  }

  if (side == HandSide::kPalm) {
    for (const Digit& d : fingers) {
      Crease(fig.lines, f, d, 0.12, 0.75, 1.2);  // where the finger leaves the palm
      Crease(fig.lines, f, d, 0.45, 0.6, 1.0);
      Crease(fig.lines, f, d, 0.72, 0.55, 1.0);
    }
    Crease(fig.lines, f, thumbTip, 0.1, 0.6, 1.0);
  }
  if (side == HandSide::kPalm && !vessels) {
    // The crease round the ball of the thumb and the one across the palm.
    StrokeSmooth(fig.lines, f, {{84, 250}, {112, 268}, {132, 310}, {140, 360}, {138, 400}}, 1.2);
    StrokeSmooth(fig.lines, f, {{232, 282}, {200, 272}, {160, 262}, {124, 252}}, 1.2);
  }
  if (side == HandSide::kBack) {
    for (const Digit& d : fingers) {
      Nail(fig.lines, f, d, d.tipRadius * 0.6, d.tipRadius * 0.95);
      Crease(fig.lines, f, d, 0.45, 0.5, 1.0);  // knuckle wrinkles
      Crease(fig.lines, f, d, 0.52, 0.4, 1.0);
    }
    Nail(fig.lines, f, thumbTip, thumbTip.tipRadius * 0.62, thumbTip.tipRadius * 0.95);
  }
}

namespace {

// The right foot seen from above, toes at the top, heel at the bottom; 250 x 780.
void DrawFoot(Canvas& c) {
  const Frame f;
  const std::vector<Digit> toes = {
      {{62, 200}, {58, 44}, 34, 31},   // big toe
      {{114, 190}, {115, 46}, 19, 17},
      {{150, 200}, {154, 72}, 17, 15},
      {{183, 218}, {189, 104}, 16, 14},
      {{211, 240}, {218, 144}, 14, 12.5},
  };
  Figure fig(c.w, c.h);
  // The toes part from each other from the webs between them up.
  FillSmooth(fig.body, f,
             {{120, 772}, {160, 763}, {181, 734}, {190, 676}, {190, 598}, {188, 520}, {192, 444}, {204, 366},
              {219, 306}, {231, 266}, {228, 238}, {198, 206}, {168, 176}, {134, 152}, {92, 152}, {40, 176},
              {24, 228}, {30, 310}, {48, 400}, {62, 490}, {65, 580}, {61, 652}, {66, 712}, {84, 756}});
  for (const Digit& t : toes) CapsuleIn(fig.NewDigit(), f, t.base, t.tip, t.baseRadius, t.tipRadius);
  for (const Digit& t : toes) Nail(fig.lines, f, t, t.tipRadius * 0.62, t.tipRadius * 0.8);
  DrawFigure(c, fig, 3.0, 1);
}

}  // namespace

GphPicture MakeHand() {
  GphPicture p = Blank(304, 438, GphCoding::kTwoColour, 7, 0);
  Canvas c(p.width, p.height);
  Figure fig(c.w, c.h);
  AddHand(fig, Frame{}, HandSide::kPalm);
  DrawFigure(c, fig, 3.0, 1);
  p.values = c.values;
  return p;
}

// The back of the hand, larger: scaled to the width, the wrist longer.
GphPicture MakeBigHand() {
  GphPicture p = Blank(379, 578, GphCoding::kTwoColour, 7, 0);
  Canvas c(p.width, p.height);
  const double s = 379.0 / 304.0;
  Figure fig(c.w, c.h);
  AddHand(fig, Frame{s, s, 0, 578 - 438 * s - 6}, HandSide::kBack);
  DrawFigure(c, fig, 3.5, 1);
  p.values = c.values;
  return p;
}

GphPicture MakeFoot() {
  GphPicture p = Blank(250, 780, GphCoding::kTwoColour, 7, 0);
  Canvas c(p.width, p.height);
  DrawFoot(c);
  p.values = c.values;
  return p;
}

}  // namespace picgen
