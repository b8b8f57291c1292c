// SPDX-License-Identifier: Apache-2.0
#include "raster.h"

#include <algorithm>
#include <cmath>

namespace picgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Projects p onto the line through a and b and clamps the result to the segment. Beyond an end the
// distance is therefore measured to the end point, which gives strokes their round caps and joins.
// When a equals b, t stays 0 and the segment acts as a dot.
double SegmentDistanceSquared(Point p, Point a, Point b) {
  const Point ab = b - a, ap = p - a;
  const double len2 = ab.x * ab.x + ab.y * ab.y;
  double t = len2 > 0 ? (ap.x * ab.x + ap.y * ab.y) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const Point q = a + ab * t;
  const double dx = p.x - q.x, dy = p.y - q.y;
  return dx * dx + dy * dy;
}

void StrokeSegment(Layer& layer, Point a, Point b, double r) {
  const int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) - r - 1));
  const int x1 = static_cast<int>(std::ceil(std::max(a.x, b.x) + r + 1));
  const int y0 = static_cast<int>(std::floor(std::min(a.y, b.y) - r - 1));
  const int y1 = static_cast<int>(std::ceil(std::max(a.y, b.y) + r + 1));
  const double r2 = r * r;
  for (int y = std::max(y0, 0); y <= std::min(y1, layer.height() - 1); ++y) {
    for (int x = std::max(x0, 0); x <= std::min(x1, layer.width() - 1); ++x) {
      if (SegmentDistanceSquared({x + 0.5, y + 0.5}, a, b) <= r2) layer.set(x, y);
    }
  }
}

// Steps for a full turn: radii of 32 and 32 give 96, and small ellipses keep at least 16 so that
// they still look round.
int AutoSteps(double rx, double ry) { return std::max(16, static_cast<int>(std::ceil((rx + ry) * 1.5))); }

}  // namespace

Point Lerp(Point a, Point b, double t) { return a + (b - a) * t; }

// The set operations match pixels by index, not by coordinates, so both layers need the same
// width. The double bound only prevents reading past the shorter one.
void Layer::Unite(const Layer& o) {
  for (size_t i = 0; i < bits_.size() && i < o.bits_.size(); ++i) bits_[i] |= o.bits_[i];
}
void Layer::Subtract(const Layer& o) {
  for (size_t i = 0; i < bits_.size() && i < o.bits_.size(); ++i) bits_[i] &= static_cast<uint8_t>(!o.bits_[i]);
}
void Layer::Intersect(const Layer& o) {
  for (size_t i = 0; i < bits_.size() && i < o.bits_.size(); ++i) bits_[i] &= o.bits_[i];
}

// Unset pixels leave the canvas alone and set ones overwrite it, so where layers overlap the one
// painted last wins.
void Canvas::Paint(const Layer& layer, uint8_t value) {
  for (int y = 0; y < h && y < layer.height(); ++y) {
    for (int x = 0; x < w && x < layer.width(); ++x) {
      if (layer.at(x, y)) values[static_cast<size_t>(y) * w + x] = value;
    }
  }
}

void Canvas::Fill(int x0, int y0, int x1, int y1, uint8_t value) {
  for (int y = std::max(y0, 0); y < std::min(y1, h); ++y) {
    for (int x = std::max(x0, 0); x < std::min(x1, w); ++x) values[static_cast<size_t>(y) * w + x] = value;
  }
}

// Returns steps + 1 points with both ends included; steps must be at least 1, as it is the
// divisor.
Polyline CubicBezier(Point p0, Point p1, Point p2, Point p3, int steps) {
  Polyline out;
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps, u = 1 - t;
    out.push_back(p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t));
  }
  return out;
}

Polyline Smooth(const std::vector<Point>& pts, bool closed, int steps) {
  const int n = static_cast<int>(pts.size());
  if (n < 3) return pts;
  auto get = [&](int i) {
    // The second modulo is for i = -1, where % alone gives -1: with n = 5 the result is 4, the
    // last point.
    if (closed) return pts[((i % n) + n) % n];
    // An open curve repeats its end points in place of the missing neighbours.
    return pts[std::clamp(i, 0, n - 1)];
  };
  Polyline out;
  const int spans = closed ? n : n - 1;
  for (int i = 0; i < spans; ++i) {
    // The spline's tangent at p1 is (p2 - p0) / 2, and a Bezier handle is a third of the tangent,
    // hence the factor 1/6.
    const Point p0 = get(i - 1), p1 = get(i), p2 = get(i + 1), p3 = get(i + 2);
    // Catmull-Rom span p1..p2 as a cubic Bezier.
    const Polyline span = CubicBezier(p1, p1 + (p2 - p0) * (1.0 / 6), p2 - (p3 - p1) * (1.0 / 6), p2, steps);
    // Later spans skip their first point, which the span before has already added. Five open
    // points at 16 steps give 4 * 16 + 1 = 65 points.
    out.insert(out.end(), span.begin() + (out.empty() ? 0 : 1), span.end());
  }
  if (closed && !out.empty()) out.pop_back();  // the first point again
  return out;
}

Polyline Arc(Point c, double rx, double ry, double a0, double a1, int steps) {
  // Takes the swept share of a full turn's steps, at least 4. Radii of 5 give 15, raised to 16, so
  // a quarter turn takes 4.
  if (steps <= 0) steps = std::max(4, static_cast<int>(AutoSteps(rx, ry) * std::fabs(a1 - a0) / (2 * kPi)));
  Polyline out;
  for (int i = 0; i <= steps; ++i) {
    const double a = a0 + (a1 - a0) * i / steps;
    out.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
  }
  return out;
}

Polyline Ellipse(Point c, double rx, double ry, int steps) {
  if (steps <= 0) steps = AutoSteps(rx, ry);
  Polyline out = Arc(c, rx, ry, 0, 2 * kPi, steps);
  // The last point repeats the first. Without it the caller must ask Stroke to close the line,
  // while FillPolygon closes it by itself.
  out.pop_back();
  return out;
}

void FillPolygon(Layer& layer, const Polyline& poly) {
  const size_t n = poly.size();
  if (n < 3) return;
  std::vector<double> xs;
  for (int y = 0; y < layer.height(); ++y) {
    const double cy = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < n; ++i) {
      const Point a = poly[i], b = poly[(i + 1) % n];
      // Each edge includes its upper end and excludes its lower one, so an outline passing through
      // a vertex at exactly cy is counted once and the crossings stay even. Horizontal edges fail
      // both tests, which keeps the division below from meeting zero.
      if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy)) {
        xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Pixels whose centre x + 0.5 lies in [xs[i], xs[i+1]).
      const int from = static_cast<int>(std::ceil(xs[i] - 0.5));
      // A span from 2.5 to 5.5 paints pixels 2, 3 and 4. Both ends round alike, so shapes sharing
      // an edge neither overlap nor leave a gap.
      const int to = static_cast<int>(std::ceil(xs[i + 1] - 0.5));
      for (int x = std::max(from, 0); x < std::min(to, layer.width()); ++x) layer.set(x, y);
    }
  }
}

// A zero radius paints nothing, since the quotients are then infinite or not a number and fail the
// comparison.
void FillEllipse(Layer& layer, Point c, double rx, double ry) {
  for (int y = std::max(0, static_cast<int>(c.y - ry - 1)); y <= std::min(layer.height() - 1, static_cast<int>(c.y + ry + 1)); ++y) {
    for (int x = std::max(0, static_cast<int>(c.x - rx - 1)); x <= std::min(layer.width() - 1, static_cast<int>(c.x + rx + 1)); ++x) {
      const double dx = (x + 0.5 - c.x) / rx, dy = (y + 0.5 - c.y) / ry;
      if (dx * dx + dy * dy <= 1.0) layer.set(x, y);
    }
  }
}

void Stroke(Layer& layer, const Polyline& line, double radius, bool closed) {
  if (line.empty()) return;
  // A single point has no segment to loop over, so it is drawn as a dot.
  if (line.size() == 1) StrokeSegment(layer, line[0], line[0], radius);
  for (size_t i = 0; i + 1 < line.size(); ++i) StrokeSegment(layer, line[i], line[i + 1], radius);
  if (closed && line.size() > 2) StrokeSegment(layer, line.back(), line.front(), radius);
}

// Lays discs along the segment less than two pixels apart, with the radius interpolated between
// the ends.
void Capsule(Layer& layer, Point a, Point b, double ra, double rb) {
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  const int steps = std::max(1, static_cast<int>(len));
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const Point p = Lerp(a, b, t);
    const double r = ra + (rb - ra) * t;
    FillEllipse(layer, p, r, r);
  }
}

void StrokeDashed(Layer& layer, const Polyline& line, double radius, double dash, double gap) {
  // Pieces of at most half a pixel, each inked when its middle falls in a dash.
  const double period = dash + gap;
  // Distance carried over from segment to segment, so the pattern does not restart at each point
  // of a flattened curve. With dash 12 and gap 7, a middle at 40 falls 2 into its period and is
  // inked; one at 33 falls 14 in and is not. Round caps lengthen each dash by the radius at both
  // ends, at the gap's expense.
  double along = 0;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const Point a = line[i], b = line[i + 1];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const int pieces = std::max(1, static_cast<int>(std::ceil(len * 2)));
    for (int k = 0; k < pieces; ++k) {
      const double mid = along + len * (k + 0.5) / pieces;
      if (std::fmod(mid, period) < dash) {
        StrokeSegment(layer, Lerp(a, b, static_cast<double>(k) / pieces), Lerp(a, b, static_cast<double>(k + 1) / pieces),
                      radius);
      }
    }
    along += len;
  }
}

Layer Outline(const Layer& region, double thickness) {
  const int w = region.width(), h = region.height();
  const int r = static_cast<int>(std::ceil(thickness));
  std::vector<std::pair<int, int>> disc;
  for (int dy = -r; dy <= r; ++dy) {
    for (int dx = -r; dx <= r; ++dx) {
      if (dx * dx + dy * dy <= thickness * thickness && (dx || dy)) disc.push_back({dx, dy});
    }
  }
  Layer out(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!region.at(x, y)) continue;
      for (const auto& [dx, dy] : disc) {
        const int qx = std::clamp(x + dx, 0, w - 1), qy = std::clamp(y + dy, 0, h - 1);
        if (!region.at(qx, qy)) {
          out.set(x, y);
          break;
        }
      }
    }
  }
  return out;
}

Layer OutlineParts(const Layer& body, const std::vector<Layer>& digits, double thickness) {
  const int w = body.width(), h = body.height();
  // 0 outside, 1 body, 2.. the digits in order.
  std::vector<int> label(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The body is tested first, then the digits in order, so where two digits overlap the
      // earlier one owns the pixel.
      int l = body.at(x, y) ? 1 : 0;
      for (size_t d = 0; !l && d < digits.size(); ++d) {
        if (digits[d].at(x, y)) l = static_cast<int>(d) + 2;
      }
      label[static_cast<size_t>(y) * w + x] = l;
    }
  }
  // Both digits ink their own side of a shared border, so each reaches only half the thickness.
  const double inner = thickness / 2;
  const int r = static_cast<int>(std::ceil(thickness));
  Layer out(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int l = label[static_cast<size_t>(y) * w + x];
      if (!l) continue;
      bool edge = false;
      for (int dy = -r; dy <= r && !edge; ++dy) {
        for (int dx = -r; dx <= r && !edge; ++dx) {
          const double d2 = dx * dx + dy * dy;
          if (d2 == 0 || d2 > thickness * thickness) continue;
          const int qx = std::clamp(x + dx, 0, w - 1), qy = std::clamp(y + dy, 0, h - 1);
          const int q = label[static_cast<size_t>(qy) * w + qx];
          // Outside pixels count at the full thickness for body and digits alike. The digit test
          // needs both labels to be 2 or more, so the border between body and digit stays open.
          if (q == 0) edge = true;
          else if (l >= 2 && q >= 2 && q != l && d2 <= inner * inner) edge = true;
        }
      }
      if (edge) out.set(x, y);
    }
  }
  return out;
}

}  // namespace picgen
