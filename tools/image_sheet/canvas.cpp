/*
 * Rasterises shapes, given as point-inside tests, into a straight-alpha RGBA buffer. Fill clips
 * its box to the canvas, tests a 4 x 4 grid of sample points in each pixel, and when any sample
 * hits, asks the paint for the colour at the pixel centre. Blend then composites that colour over
 * the stored pixel, weighted by hits / 16. The shape builders return closures over their geometry,
 * Minus and Intersect combine closures into new shapes, and Vertical and Radial return paints that
 * mix two colours by position.
 */
#include "tools/image_sheet/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace lintaro::sheet {

namespace {

constexpr int kSamples = 4;

uint8_t Mix(uint8_t a, uint8_t b, double t) {
  // t is clamped, so a gradient keeps its end colours outside its range. b − a is an int and may
  // be negative. Example: a = 0, b = 255, t = 0.5 gives 127.5, which lround makes 128.
  return static_cast<uint8_t>(std::lround(a + (b - a) * std::clamp(t, 0.0, 1.0)));
}

Rgba MixColour(Rgba a, Rgba b, double t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}

}  // namespace

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 4, 0) {}

void Canvas::Fill(const Shape& shape, Rgba colour, int x0, int y0, int x1, int y1) {
  Fill(
      shape, [colour](double, double) { return colour; }, x0, y0, x1, y1);
}

void Canvas::Fill(const Shape& shape, const Paint& paint, int x0, int y0, int x1, int y1) {
  // Clipping to the canvas keeps the index Blend computes inside pixels_.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width_);
  y1 = std::min(y1, height_);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // The sample offsets within a pixel are 0.125, 0.375, 0.625 and 0.875 on each axis.
          if (shape(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples)) ++hits;
        }
      }
      if (hits > 0) {
        // Example: 6 of the 16 samples inside give coverage 0.375.
        Blend(x, y, paint(x + 0.5, y + 0.5), static_cast<double>(hits) / (kSamples * kSamples));
      }
    }
  }
}

void Canvas::Blend(int x, int y, Rgba colour, double coverage) {
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  // Source-over compositing with straight alpha: the source alpha is scaled by coverage, the
  // output alpha is sa + da(1 − sa), and each colour channel is the alpha-weighted mix divided by
  // the output alpha. Example: an opaque colour at half coverage over a transparent pixel gives sa
  // = 0.5, oa = 0.5, the source colour unchanged, and alpha 128.
  const double sa = colour.a / 255.0 * coverage;
  const double da = p[3] / 255.0;
  const double oa = sa + da * (1 - sa);
  // oa is 0 only when both source and destination are transparent. Returning here avoids dividing
  // by zero and leaves the pixel as it is.
  if (oa <= 0) return;
  const uint8_t src[3] = {colour.r, colour.g, colour.b};
  for (int c = 0; c < 3; ++c) {
    const double v = (src[c] * sa + p[c] * da * (1 - sa)) / oa;
    p[c] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
  }
  p[3] = static_cast<uint8_t>(std::lround(oa * 255));
}

Shape Circle(double cx, double cy, double r) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape Ellipse(double cx, double cy, double rx, double ry) {
  return [=](double x, double y) {
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1;
  };
}

Shape EllipseRing(double cx, double cy, double rx, double ry, double width) {
  const double h = width / 2;
  // When half the width reaches rx, the inner ellipse would have a zero or negative x radius.
  // Instead, the shape becomes an ellipse with radii h and ry + h, minus a tiny ellipse at the
  // centre.
  if (rx <= h) return Minus(Ellipse(cx, cy, h, ry + h), Ellipse(cx, cy, 0.0001, 0.0001));
  return Minus(Ellipse(cx, cy, rx + h, ry + h), Ellipse(cx, cy, rx - h, ry - h));
}

Shape RoundRect(double x, double y, double w, double h, double radius) {
  return [=](double px, double py) {
    if (px < x || py < y || px > x + w || py > y + h) return false;
    // Finds the nearest point of the rectangle shrunk by radius; the point is inside when it lies
    // within radius of that nearest point. std::clamp needs its lower bound not above its upper
    // one, so radius must not exceed half of w or of h.
    const double cx = std::clamp(px, x + radius, x + w - radius);
    const double cy = std::clamp(py, y + radius, y + h - radius);
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
  };
}

Shape Segment(double x1, double y1, double x2, double y2, double halfWidth) {
  return [=](double x, double y) {
    const double dx = x2 - x1, dy = y2 - y1;
    const double len2 = dx * dx + dy * dy;
    // Projects the point onto the segment and clamps t to [0, 1], which gives round caps at both
    // ends. A zero-length segment becomes a disc of radius halfWidth.
    const double t = len2 > 0 ? std::clamp(((x - x1) * dx + (y - y1) * dy) / len2, 0.0, 1.0) : 0;
    const double ex = x1 + t * dx - x, ey = y1 + t * dy - y;
    return ex * ex + ey * ey <= halfWidth * halfWidth;
  };
}

Shape Polygon(std::vector<std::pair<double, double>> points) {
  return [pts = std::move(points)](double x, double y) {
    // Even-odd crossing test.
    bool inside = false;
    // j starts at the last vertex, so the edge from the last point back to the first closes the
    // polygon.
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const auto [xi, yi] = pts[i];
      const auto [xj, yj] = pts[j];
      // An edge counts when it crosses the horizontal line through y to the right of x. The
      // straddle test means yi ≠ yj, so the division is never by zero.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
  };
}

Shape Arc(double cx, double cy, double r, double width, double a0, double a1) {
  return [=](double x, double y) {
    const double d = std::hypot(x - cx, y - cy);
    if (std::abs(d - r) > width / 2) return false;
    double a = std::atan2(y - cy, x - cx);
    while (a < a0) a += 2 * std::numbers::pi;
    return a <= a1;
  };
}

Shape Minus(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) && !b(x, y); };
}

Shape Intersect(Shape a, Shape b) {
  return [a = std::move(a), b = std::move(b)](double x, double y) { return a(x, y) && b(x, y); };
}

Paint Vertical(Rgba top, Rgba bottom, double y0, double y1) {
  // t is 0 at y0 and 1 at y1. Mix clamps it, so rows above y0 or below y1 keep the end colours.
  return [=](double, double y) { return MixColour(top, bottom, (y - y0) / (y1 - y0)); };
}

Paint Radial(Rgba inner, Rgba outer, double cx, double cy, double r) {
  // t is the distance from the centre divided by r, so everything beyond r has the outer colour.
  return
      [=](double x, double y) { return MixColour(inner, outer, std::hypot(x - cx, y - cy) / r); };
}

}  // namespace lintaro::sheet
