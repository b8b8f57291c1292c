// SPDX-License-Identifier: Apache-2.0
// Outline drawings of the leg (two sizes), the arm and the venous leg
// diagram, with their vessels drawn as lines inside.
#include <vector>

#include "anatomy.h"
#include "pictures.h"

namespace picgen {

namespace {

// Values of the parts of a drawing: slots, or colour codes for the plain coding.
struct Inks {
  uint8_t outline, artery, vein, landmark;
};

void DashedSmooth(Layer& layer, const Frame& f, const std::vector<Point>& points, double radius, double dash,
                  double gap) {
  StrokeDashed(layer, Smooth(f(points), false), f.len(radius), f.len(dash), f.len(gap));
}

// The right leg from the front, groin at the top (cut open), toes at the
// bottom; designed on a 197 x 1225 grid.
void DrawLeg(Canvas& c, const Frame& f, const Inks& ink) {
  Figure fig(c.w, c.h);
  FillSmooth(fig.body, f,
             {// outer side, top to bottom
              {12, -40}, {10, 40}, {9, 130}, {13, 230}, {21, 330}, {31, 430}, {42, 515}, {49, 570}, {51, 612},
              {49, 652}, {46, 700}, {45, 750}, {48, 815}, {55, 895}, {62, 970}, {67, 1030}, {69, 1066},
              {65, 1094}, {64, 1118}, {56, 1146}, {50, 1172}, {48, 1194},
              // across the foot above the toes
              {96, 1200}, {146, 1194},
              // inner side, bottom to top
              {146, 1172}, {141, 1148}, {134, 1126}, {132, 1102}, {128, 1074}, {126, 1040}, {128, 980},
              {136, 900}, {146, 825}, {152, 755}, {150, 695}, {146, 652}, {144, 612}, {146, 572}, {153, 512},
              {163, 420}, {173, 320}, {181, 220}, {186, 120}, {188, 40}, {189, -40}});
  // The toes seen end on, little toe on the outer side.
  const struct {
    double x, r, bottom;
  } toes[] = {{57, 7.5, 1210}, {73, 8.5, 1215}, {90, 9, 1218}, {108, 9.5, 1220}, {131, 13.5, 1221}};
  for (const auto& t : toes) CapsuleIn(fig.NewDigit(), f, {t.x, 1186}, {t.x, t.bottom - t.r}, t.r, t.r);
  // Kneecap and the two ankle knuckles.
  Layer marks(c.w, c.h);
  Stroke(marks, Ellipse(f({98, 600}), f.len(23), f.len(29)), f.len(1.3), true);
  StrokeSmooth(marks, f, {{67, 1078}, {76, 1090}, {74, 1106}}, 1.2);
  StrokeSmooth(marks, f, {{130, 1088}, {122, 1100}, {126, 1114}}, 1.2);
  c.Paint(fig.Ink(f.len(3.0)), ink.outline);
  c.Paint(marks, ink.landmark);

  Layer veins(c.w, c.h);
  // Great saphenous vein along the inner side, in front of the inner ankle.
  DashedSmooth(veins, f,
               {{176, -10}, {173, 120}, {166, 290}, {154, 450}, {141, 560}, {136, 640}, {138, 720}, {136, 820},
                {122, 950}, {118, 1040}, {115, 1090}, {112, 1140}},
               1.3, 12, 7);
  c.Paint(veins, ink.vein);

  Layer arteries(c.w, c.h);
  // Femoral artery, popliteal behind the knee, then the three leg arteries.
  StrokeSmooth(arteries, f,
               {{104, -10}, {107, 90}, {115, 240}, {121, 390}, {119, 495}, {110, 570}, {104, 640}, {100, 688}}, 2.3);
  StrokeSmooth(arteries, f, {{106, 62}, {97, 125}, {86, 215}, {78, 315}, {75, 405}}, 2.0);  // deep femoral
  StrokeSmooth(arteries, f,
               {{100, 688}, {86, 712}, {74, 770}, {70, 870}, {73, 975}, {81, 1050}, {91, 1110}, {96, 1160},
                {97, 1188}},
               2.0);  // anterior tibial, on to the top of the foot
  StrokeSmooth(arteries, f, {{100, 688}, {106, 730}}, 2.0);  // tibioperoneal trunk
  StrokeSmooth(arteries, f, {{106, 730}, {116, 800}, {114, 900}, {110, 1000}, {112, 1066}, {121, 1104}, {128, 1136}},
               2.0);  // posterior tibial, behind the inner ankle
  StrokeSmooth(arteries, f, {{106, 730}, {101, 822}, {98, 930}, {98, 1010}}, 1.8);  // peroneal
  c.Paint(arteries, ink.artery);
}

// The right arm from the front, palm forward, shoulder at the top (cut
// open), fingers pointing down; 239 x 1227.
void DrawArm(Canvas& c, const Inks& ink) {
  const Frame f;
  Figure fig(c.w, c.h);
  FillSmooth(fig.body, f,
             {// outer (thumb) side, top to bottom
              {42, -40}, {30, 25}, {25, 90}, {30, 170}, {39, 260}, {45, 360}, {46, 450}, {44, 520}, {40, 572},
              {36, 625}, {38, 685}, {46, 765}, {50, 840}, {51, 900}, {56, 950},
              // across the hand (inside the palm)
              {104, 980}, {154, 950},
              // inner side, bottom to top
              {159, 900}, {159, 840}, {164, 762}, {172, 682}, {176, 612}, {181, 552}, {186, 500}, {181, 422},
              {181, 322}, {188, 222}, {196, 122}, {200, 42}, {199, -40}});
  // The hand of the hand drawings, turned fingers down, wrist crease at row 916.
  const double s = 0.8;
  const Frame hand{s, -s, 105 - 152 * s, 916 + 400 * s};
  Layer arteries(c.w, c.h);
  AddHand(fig, hand, HandSide::kPalm, false, &arteries);
  StrokeSmooth(fig.lines, f, {{70, 548}, {110, 560}, {150, 548}}, 1.2);  // elbow crease
  c.Paint(fig.Ink(3.0), ink.outline);

  // Axillary and brachial artery down the inner side of the upper arm to the
  // elbow, then radial (thumb side) and ulnar, joined in the palm.
  StrokeSmooth(arteries, f, {{152, -10}, {147, 100}, {141, 250}, {134, 400}, {124, 500}, {116, 562}}, 2.3);
  StrokeSmooth(arteries, f, {{116, 562}, {98, 620}, {82, 720}, {75, 820}, {72, 900}, {62, 950}, {50, 982}}, 2.0);
  StrokeSmooth(arteries, f, {{116, 562}, {131, 620}, {138, 720}, {137, 820}, {136, 900}, {144, 950}, {156, 982}}, 2.0);
  c.Paint(arteries, ink.artery);
}

// The right leg from the inner side, lying with the thigh on the left (cut
// open) and the foot pointing up at the right: the veins of a venous study.
// Superficial veins in slot 1, the deep veins dashed in black.
void DrawVenousLeg(Canvas& c) {
  const Frame f;
  Figure fig(c.w, c.h);
  FillSmooth(fig.body, f,
             {// front of the leg, left to right
              {-40, 30}, {80, 28}, {200, 42}, {262, 56}, {296, 52}, {324, 56}, {348, 68}, {380, 82}, {440, 94},
              {520, 107}, {553, 113},
              // top of the foot up to the toes
              {570, 100}, {586, 74}, {601, 46}, {614, 24}, {627, 12}, {642, 9},
              // sole down to the heel
              {652, 18}, {654, 44}, {652, 84}, {652, 124}, {655, 160}, {650, 183}, {634, 197}, {606, 199},
              {584, 189}, {566, 176},
              // back of the leg, right to left
              {540, 175}, {500, 184}, {446, 196}, {392, 199}, {344, 190}, {302, 182}, {252, 188}, {150, 197},
              {50, 201}, {-40, 203}});
  // Inner ankle knuckle and the nail of the big toe.
  Stroke(fig.lines, Ellipse({574, 140}, 10, 9), 1.2, true);
  StrokeSmooth(fig.lines, f, {{620, 22}, {630, 34}, {646, 32}}, 1.2);
  c.Paint(fig.Ink(3.0), 3);

  // Deep veins: femoral, popliteal and posterior tibial.
  Layer deep(c.w, c.h);
  DashedSmooth(deep, f, {{-10, 150}, {150, 158}, {300, 162}, {420, 168}, {520, 160}, {570, 156}}, 1.8, 10, 6);
  c.Paint(deep, 3);

  Layer superficial(c.w, c.h);
  // Great saphenous vein from in front of the inner ankle to the groin, the
  // perforators that join it to the deep veins, and a branch on the calf.
  StrokeSmooth(superficial, f,
               {{560, 126}, {536, 134}, {500, 142}, {440, 145}, {380, 143}, {320, 138}, {250, 126}, {160, 110},
                {80, 100}, {26, 106}, {8, 128}, {-4, 150}},
               2.3);
  for (const double x : {400.0, 470.0}) StrokeSmooth(superficial, f, {{x, 145}, {x + 3, 155}, {x + 5, 166}}, 1.6);
  StrokeSmooth(superficial, f, {{512, 141}, {470, 162}, {424, 180}, {372, 186}, {330, 180}}, 1.6);
  c.Paint(superficial, 1);
}

}  // namespace

GphPicture MakeLeg() {
  GphPicture p = Blank(197, 1225, GphCoding::kFourColour, 6, 3);
  Canvas c(p.width, p.height);
  DrawLeg(c, Frame{}, Inks{3, 1, 2, 3});
  p.values = c.values;
  return p;
}

// The same leg, larger, in colour codes: black outline, red arteries, blue
// vein, cyan landmarks on white.
GphPicture MakeBigLeg() {
  GphPicture p = Blank(266, 1654, GphCoding::kPlain, 0, 0);
  Canvas c(p.width, p.height);
  DrawLeg(c, Frame{266.0 / 197.0, 1654.0 / 1225.0, 0, 0}, Inks{7, 6, 3, 1});
  p.values = c.values;
  return p;
}

GphPicture MakeArm() {
  GphPicture p = Blank(239, 1227, GphCoding::kFourColour, 6, 3);
  Canvas c(p.width, p.height);
  DrawArm(c, Inks{3, 1, 2, 3});
  p.values = c.values;
  return p;
}

GphPicture MakeVenousLeg() {
  GphPicture p = Blank(672, 209, GphCoding::kFourColour, 6, 0);
  Canvas c(p.width, p.height);
  DrawVenousLeg(c);
  p.values = c.values;
  return p;
}

}  // namespace picgen
