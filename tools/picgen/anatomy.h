// SPDX-License-Identifier: Apache-2.0
// Helpers shared by the anatomical outline drawings.
#pragma once
#include <cmath>
#include <vector>

#include "raster.h"

namespace picgen {

// Maps design coordinates to picture pixels: p * scale + offset.
struct Frame {
  double sx = 1, sy = 1, dx = 0, dy = 0;
  Point operator()(Point p) const { return {p.x * sx + dx, p.y * sy + dy}; }
  std::vector<Point> operator()(const std::vector<Point>& ps) const {
    std::vector<Point> out;
    for (const Point& p : ps) out.push_back((*this)(p));
    return out;
  }
  double len(double d) const { return d * (std::fabs(sx) + std::fabs(sy)) / 2; }
};

// The region inside a smooth closed curve through points.
inline void FillSmooth(Layer& layer, const Frame& f, const std::vector<Point>& points) {
  FillPolygon(layer, Smooth(f(points), true));
}

// A smooth open line through points.
inline void StrokeSmooth(Layer& layer, const Frame& f, const std::vector<Point>& points, double radius) {
  Stroke(layer, Smooth(f(points), false), f.len(radius));
}

inline void CapsuleIn(Layer& layer, const Frame& f, Point a, Point b, double ra, double rb) {
  Capsule(layer, f(a), f(b), f.len(ra), f.len(rb));
}

// A figure drawn as one outline: a body, digits parted from each other by
// lines, and inner lines (creases, nails) drawn in the outline's ink.
struct Figure {
  Figure(int w, int h) : body(w, h), lines(w, h) {}
  Layer body;
  std::vector<Layer> digits;
  Layer lines;
  Layer& NewDigit() {
    digits.emplace_back(body.width(), body.height());
    return digits.back();
  }
  Layer Ink(double thickness) const {
    Layer ink = OutlineParts(body, digits, thickness);
    ink.Unite(lines);
    return ink;
  }
};

// A hand with its fingers up and its thumb on the left, wrist cut below
// design row 438, on a 304 x 438 design grid; palm side with creases, or
// back of the hand with nails; the thumb spread out or held beside the hand.
enum class HandSide { kPalm, kBack };
// With vessels, the palmar arch and the finger arteries are drawn into it.
void AddHand(Figure& figure, const Frame& f, HandSide side, bool thumbSpread = true, Layer* vessels = nullptr);

}  // namespace picgen
