#pragma once
// A tiny RGBA canvas with anti-aliased filling of shapes given as inside-tests. The image
// sheet is drawn with it at build time, so the program carries no hand-made binary art.

#include <cstdint>
#include <functional>
#include <vector>

namespace lintaro::sheet {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

// Whether the point (x, y), in pixels of the canvas, lies inside a shape.
using Shape = std::function<bool(double x, double y)>;
// The colour of a shape at a point; lets a fill carry a gradient.
using Paint = std::function<Rgba(double x, double y)>;

class Canvas {
 public:
  Canvas(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }

  // Paints `shape` over what is there, within the box [x0, x1) x [y0, y1), with 4 x 4
  // samples per pixel so edges are smooth at 16 pixels.
  void Fill(const Shape& shape, const Paint& paint, int x0, int y0, int x1, int y1);
  void Fill(const Shape& shape, Rgba colour, int x0, int y0, int x1, int y1);

  // Straight (not premultiplied) RGBA, row by row.
  const std::vector<uint8_t>& pixels() const { return pixels_; }

 private:
  void Blend(int x, int y, Rgba colour, double coverage);

  int width_;
  int height_;
  std::vector<uint8_t> pixels_;
};

// Shape builders, in canvas pixels.
Shape Circle(double cx, double cy, double r);
Shape Ellipse(double cx, double cy, double rx, double ry);
Shape EllipseRing(double cx, double cy, double rx, double ry, double width);
Shape RoundRect(double x, double y, double w, double h, double radius);
Shape Segment(double x1, double y1, double x2, double y2, double halfWidth);
Shape Polygon(std::vector<std::pair<double, double>> points);
// The ring of radius r and the given width between angles a0 and a1 (radians, clockwise
// from the positive x axis as y grows downwards).
Shape Arc(double cx, double cy, double r, double width, double a0, double a1);
Shape Minus(Shape a, Shape b);
Shape Intersect(Shape a, Shape b);

// A vertical gradient from `top` at y0 to `bottom` at y1.
Paint Vertical(Rgba top, Rgba bottom, double y0, double y1);
// A radial gradient from `inner` at the centre to `outer` at radius r.
Paint Radial(Rgba inner, Rgba outer, double cx, double cy, double r);

}  // namespace lintaro::sheet
