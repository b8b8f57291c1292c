// SPDX-License-Identifier: Apache-2.0
// A small rasteriser for the built-in pictures: smooth curves, fills and
// thick strokes painted into one-bit layers, outlines taken from filled
// regions, and layers painted into a canvas of colour values. No anti-aliasing:
// every pixel is one value, so the run-length coding stays short.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace picgen {

struct Point {
  double x, y;
};
using Polyline = std::vector<Point>;

inline Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
Point Lerp(Point a, Point b, double t);

// A set of pixels of a w x h picture.
class Layer {
 public:
  Layer(int width, int height) : w_(width), h_(height), bits_(static_cast<size_t>(width) * height, 0) {}
  int width() const { return w_; }
  int height() const { return h_; }
  bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_ && bits_[Index(x, y)]; }
  void set(int x, int y, bool on = true) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) bits_[Index(x, y)] = on;
  }
  void Unite(const Layer& other);
  void Subtract(const Layer& other);
  void Intersect(const Layer& other);

 private:
  size_t Index(int x, int y) const { return static_cast<size_t>(y) * w_ + x; }
  int w_, h_;
  std::vector<uint8_t> bits_;
};

// Colour values of a picture (slots or colour codes), all 0 at first.
struct Canvas {
  Canvas(int width, int height) : w(width), h(height), values(static_cast<size_t>(width) * height, 0) {}
  int w, h;
  std::vector<uint8_t> values;
  void Paint(const Layer& layer, uint8_t value);
  void Fill(int x0, int y0, int x1, int y1, uint8_t value);  // [x0, x1) x [y0, y1)
};

// Curves, flattened into polylines.
Polyline CubicBezier(Point p0, Point p1, Point p2, Point p3, int steps = 24);
// A smooth curve through every point (Catmull-Rom); closed joins the last point to the first.
Polyline Smooth(const std::vector<Point>& points, bool closed, int stepsPerSpan = 16);
Polyline Ellipse(Point centre, double rx, double ry, int steps = 0);
// An arc of an ellipse from angle a0 to a1 (radians, 0 = +x, growing towards +y).
Polyline Arc(Point centre, double rx, double ry, double a0, double a1, int steps = 0);

// Painting into layers. Pixel (x, y) covers [x, x+1) x [y, y+1); a pixel is
// painted when its centre lies inside the shape.
void FillPolygon(Layer& layer, const Polyline& polygon);  // even-odd rule
void FillEllipse(Layer& layer, Point centre, double rx, double ry);
// Every pixel within radius of the polyline (round joins and caps).
void Stroke(Layer& layer, const Polyline& line, double radius, bool closed = false);
// A segment whose radius goes from ra at a to rb at b (a finger, a vessel).
void Capsule(Layer& layer, Point a, Point b, double ra, double rb);
// Dashes of length dash with gaps of length gap along the polyline.
void StrokeDashed(Layer& layer, const Polyline& line, double radius, double dash, double gap);

// The band of region pixels lying within thickness of a pixel outside the
// region. Pixels beyond the picture's edges count as their nearest edge
// pixel, so a region cut by the edge gets no line along that edge.
Layer Outline(const Layer& region, double thickness);

// The outline of a body with digits (fingers, toes): the body owns the
// pixels it shares with a digit, so body and digits join without a line;
// digits that touch each other are parted by a line of the same thickness.
Layer OutlineParts(const Layer& body, const std::vector<Layer>& digits, double thickness);

}  // namespace picgen
