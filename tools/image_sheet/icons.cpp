/*
 * Draws each icon of the image sheet into one square Box of a Canvas. Every Draw function makes a
 * Pen for its box; the Pen maps coordinates 0 to 1 within the box to canvas pixels and clips every
 * fill to the box. Shapes are filled back to front, so each fill covers the ones before it. Shared
 * parts (the folder body, the page, the plus badge, the globe) are helpers that take the Pen. The
 * Add variants draw their base icon first and the badge over it.
 */
#include "tools/image_sheet/icons.h"

#include <numbers>
#include <utility>
#include <vector>

namespace lintaro::sheet {

namespace {

constexpr double kPi = std::numbers::pi;

// Maps unit coordinates of a box to canvas pixels and fills shapes clipped to the box.
class Pen {
 public:
  Pen(Canvas& canvas, Box box) : c_(canvas), b_(box) {}

  // Example: a box at x = 32 with size 16 maps u = 0.5 to pixel 40.
  double X(double u) const { return b_.x + u * b_.size; }
  double Y(double v) const { return b_.y + v * b_.size; }
  // Lengths scale only; they take no offset.
  double L(double d) const { return d * b_.size; }

  void Fill(const Shape& s, Rgba colour) {
    // The fill box is the icon's own box, so a shape reaching past it cannot paint onto a
    // neighbouring icon.
    c_.Fill(s, colour, b_.x, b_.y, b_.x + b_.size, b_.y + b_.size);
  }
  void Fill(const Shape& s, const Paint& paint) {
    c_.Fill(s, paint, b_.x, b_.y, b_.x + b_.size, b_.y + b_.size);
  }

  Shape Rect(double u, double v, double w, double h, double r = 0) const {
    return RoundRect(X(u), Y(v), L(w), L(h), L(r));
  }
  Shape Line(double u1, double v1, double u2, double v2, double width) const {
    // Here width is the whole stroke width in units; Segment expects half of it in pixels.
    return Segment(X(u1), Y(v1), X(u2), Y(v2), L(width) / 2);
  }
  Shape Disc(double u, double v, double r) const { return Circle(X(u), Y(v), L(r)); }
  Shape Poly(std::vector<std::pair<double, double>> pts) const {
    // Converts the points in place, in the copy taken by value, and then moves them into Polygon.
    for (auto& [u, v] : pts) {
      u = X(u);
      v = Y(v);
    }
    return Polygon(std::move(pts));
  }

 private:
  Canvas& c_;
  Box b_;
};

const Rgba kOutline{60, 60, 60, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kGreen{46, 160, 67, 255};
const Rgba kRed{207, 34, 46, 255};
const Rgba kBlue{31, 111, 235, 255};

// A folder with a tab, in the given body colours (light at the top, dark at the bottom).
void FolderShape(Pen& p, Rgba light, Rgba dark, Rgba edge) {
  // The tab, then the outline body, then a gradient body inset by 0.06, so a band of the edge
  // colour stays visible as a border. The tab reaches 0.36 and overlaps the body's top at 0.24.
  p.Fill(p.Rect(0.06, 0.16, 0.42, 0.2, 0.06), edge);
  p.Fill(p.Rect(0.04, 0.24, 0.92, 0.64, 0.08), edge);
  p.Fill(p.Rect(0.1, 0.3, 0.8, 0.52, 0.05), Vertical(light, dark, p.Y(0.3), p.Y(0.82)));
}

void PlusBadge(Pen& p) {
  // A white disc of radius 0.24 under a green disc of radius 0.2 leaves a white ring 0.04 wide.
  // The two white lines over them form the plus.
  p.Fill(p.Disc(0.76, 0.74, 0.24), kWhite);
  p.Fill(p.Disc(0.76, 0.74, 0.2), kGreen);
  p.Fill(p.Line(0.64, 0.74, 0.88, 0.74, 0.09), kWhite);
  p.Fill(p.Line(0.76, 0.62, 0.76, 0.86, 0.09), kWhite);
}

void PageShape(Pen& p) {
  const auto outline =
      p.Poly({{0.18, 0.04}, {0.62, 0.04}, {0.84, 0.26}, {0.84, 0.96}, {0.18, 0.96}});
  const auto inner = p.Poly({{0.24, 0.1}, {0.58, 0.1}, {0.78, 0.3}, {0.78, 0.9}, {0.24, 0.9}});
  p.Fill(outline, Rgba{110, 119, 129, 255});
  p.Fill(inner, Vertical(kWhite, Rgba{228, 232, 238, 255}, p.Y(0.1), p.Y(0.9)));
  p.Fill(p.Poly({{0.58, 0.06}, {0.82, 0.3}, {0.58, 0.3}}), Rgba{180, 188, 198, 255});
  for (double v : {0.46, 0.6, 0.74})
    p.Fill(p.Line(0.34, v, 0.68, v, 0.06), Rgba{150, 160, 172, 255});
}

void Globe(Pen& p, double u, double v, double r) {
  const Rgba line{220, 240, 255, 235};
  // The gradient's centre is moved up and left by r / 3, which puts the highlight on that side.
  p.Fill(p.Disc(u, v, r), Radial(Rgba{110, 190, 255, 255}, Rgba{18, 86, 170, 255}, p.X(u - r / 3),
                                 p.Y(v - r / 3), p.L(r * 1.6)));
  const double w = p.L(0.045);
  // Two rings are clipped to a slightly smaller disc: one narrow in x (a meridian) and one narrow
  // in y (a parallel). With the two lines after them, they draw the globe's grid.
  p.Fill(Intersect(p.Disc(u, v, r * 0.98), EllipseRing(p.X(u), p.Y(v), p.L(r * 0.45), p.L(r), w)),
         line);
  p.Fill(Intersect(p.Disc(u, v, r * 0.98), EllipseRing(p.X(u), p.Y(v), p.L(r), p.L(r * 0.4), w)),
         line);
  p.Fill(p.Line(u, v - r, u, v + r, 0.045), line);
  p.Fill(p.Line(u - r, v, u + r, v, 0.045), line);
}

}  // namespace

void DrawQuestionMark(Canvas& c, Box b) {
  Pen p(c, b);
  p.Fill(p.Disc(0.5, 0.5, 0.47),
         Radial(Rgba{90, 160, 255, 255}, Rgba{20, 80, 190, 255}, p.X(0.35), p.Y(0.3), p.L(0.7)));
  // With y growing downwards, the arc runs from −π (left) over the top and right side down to π/2
  // (bottom). Its bottom lies at 0.37 + 0.16 = 0.53, where the stem starts.
  p.Fill(Arc(p.X(0.5), p.Y(0.37), p.L(0.16), p.L(0.12), -kPi, 0.5 * kPi), kWhite);
  p.Fill(p.Line(0.5, 0.53, 0.5, 0.62, 0.12), kWhite);
  p.Fill(p.Disc(0.5, 0.78, 0.075), kWhite);
}

void DrawAppButton(Canvas& c, Box b) {
  Pen p(c, b);
  // A dark disc of radius 0.48 under a gradient disc of radius 0.44 leaves a dark rim 0.04 wide.
  p.Fill(p.Disc(0.5, 0.5, 0.48), Rgba{20, 30, 50, 255});
  p.Fill(p.Disc(0.5, 0.5, 0.44),
         Radial(Rgba{80, 170, 255, 255}, Rgba{12, 60, 140, 255}, p.X(0.4), p.Y(0.35), p.L(0.6)));
  // An "L" with an arrow leaving it: files going out from this computer.
  p.Fill(p.Line(0.36, 0.26, 0.36, 0.7, 0.11), kWhite);
  p.Fill(p.Line(0.36, 0.7, 0.64, 0.7, 0.11), kWhite);
  p.Fill(p.Line(0.46, 0.52, 0.68, 0.3, 0.08), kWhite);
  p.Fill(p.Poly({{0.58, 0.24}, {0.76, 0.22}, {0.74, 0.4}}), kWhite);
  // A faint white gloss, alpha 60, over the upper part, clipped to stay within the button's disc.
  p.Fill(Intersect(p.Disc(0.5, 0.5, 0.42), p.Rect(0.1, 0.06, 0.8, 0.3, 0.15)),
         Rgba{255, 255, 255, 60});
}

void DrawVirtualFolder(Canvas& c, Box b) {
  Pen p(c, b);
  FolderShape(p, Rgba{170, 200, 255, 255}, Rgba{90, 130, 220, 255}, Rgba{50, 80, 160, 255});
  // A star marks a folder that exists only in the program.
  p.Fill(p.Poly({{0.5, 0.38},
                 {0.56, 0.52},
                 {0.7, 0.53},
                 {0.59, 0.62},
                 {0.63, 0.76},
                 {0.5, 0.68},
                 {0.37, 0.76},
                 {0.41, 0.62},
                 {0.3, 0.53},
                 {0.44, 0.52}}),
         kWhite);
}

void DrawFolder(Canvas& c, Box b) {
  Pen p(c, b);
  FolderShape(p, Rgba{255, 224, 130, 255}, Rgba{235, 170, 40, 255}, Rgba{170, 115, 20, 255});
}

void DrawFile(Canvas& c, Box b) {
  Pen p(c, b);
  PageShape(p);
}

void DrawMissingPath(Canvas& c, Box b) {
  Pen p(c, b);
  // A warning triangle: a dark outer triangle, an inset gradient triangle, then an exclamation bar
  // and a dot.
  p.Fill(p.Poly({{0.5, 0.04}, {0.98, 0.92}, {0.02, 0.92}}), Rgba{150, 100, 0, 255});
  p.Fill(p.Poly({{0.5, 0.14}, {0.88, 0.86}, {0.12, 0.86}}),
         Vertical(Rgba{255, 220, 80, 255}, Rgba{245, 180, 0, 255}, p.Y(0.14), p.Y(0.86)));
  p.Fill(p.Line(0.5, 0.38, 0.5, 0.6, 0.12), Rgba{30, 30, 30, 255});
  p.Fill(p.Disc(0.5, 0.74, 0.065), Rgba{30, 30, 30, 255});
}

void DrawExit(Canvas& c, Box b) {
  Pen p(c, b);
  // A door frame and its lighter panel, with a red arrow over them pointing right, out of the
  // door.
  p.Fill(p.Rect(0.1, 0.06, 0.5, 0.88, 0.06), Rgba{120, 80, 50, 255});
  p.Fill(p.Rect(0.16, 0.12, 0.38, 0.76, 0.04), Rgba{200, 150, 100, 255});
  p.Fill(p.Line(0.42, 0.5, 0.84, 0.5, 0.14), kRed);
  p.Fill(p.Poly({{0.7, 0.28}, {0.98, 0.5}, {0.7, 0.72}}), kRed);
}

void DrawPort(Canvas& c, Box b) {
  Pen p(c, b);
  // A network socket seen from the front.
  p.Fill(p.Rect(0.06, 0.14, 0.88, 0.72, 0.1), kOutline);
  p.Fill(p.Rect(0.14, 0.22, 0.72, 0.56, 0.06),
         Vertical(Rgba{120, 130, 140, 255}, Rgba{70, 80, 90, 255}, p.Y(0.22), p.Y(0.78)));
  // The dark opening, with a narrower notch below it, and five gold contacts along its top.
  p.Fill(p.Poly({{0.24, 0.32},
                 {0.76, 0.32},
                 {0.76, 0.6},
                 {0.62, 0.6},
                 {0.62, 0.7},
                 {0.38, 0.7},
                 {0.38, 0.6},
                 {0.24, 0.6}}),
         Rgba{20, 20, 20, 255});
  for (double u : {0.32, 0.42, 0.52, 0.62, 0.7}) {
    p.Fill(p.Line(u, 0.34, u, 0.44, 0.05), Rgba{230, 190, 60, 255});
  }
}

void DrawPadlock(Canvas& c, Box b) {
  Pen p(c, b);
  // The arc from −π to 0 is the upper half circle, the shackle. Its ends lie at 0.5 ± 0.22 = 0.28
  // and 0.72, where the two short legs run down into the body.
  p.Fill(Arc(p.X(0.5), p.Y(0.4), p.L(0.22), p.L(0.12), -kPi, 0), Rgba{140, 145, 150, 255});
  p.Fill(p.Line(0.28, 0.4, 0.28, 0.5, 0.12), Rgba{140, 145, 150, 255});
  p.Fill(p.Line(0.72, 0.4, 0.72, 0.5, 0.12), Rgba{140, 145, 150, 255});
  p.Fill(p.Rect(0.14, 0.46, 0.72, 0.5, 0.08), Rgba{150, 100, 10, 255});
  p.Fill(p.Rect(0.19, 0.51, 0.62, 0.4, 0.05),
         Vertical(Rgba{255, 215, 90, 255}, Rgba{220, 160, 20, 255}, p.Y(0.5), p.Y(0.9)));
  // The keyhole: a disc with a bar below it.
  p.Fill(p.Disc(0.5, 0.66, 0.07), Rgba{60, 40, 0, 255});
  p.Fill(p.Line(0.5, 0.66, 0.5, 0.8, 0.07), Rgba{60, 40, 0, 255});
}

void DrawAddVirtualFolder(Canvas& c, Box b) {
  // The base icon is drawn first with its own Pen, so the badge drawn next lies over it.
  DrawVirtualFolder(c, b);
  Pen p(c, b);
  PlusBadge(p);
}

void DrawAddFolder(Canvas& c, Box b) {
  DrawFolder(c, b);
  Pen p(c, b);
  PlusBadge(p);
}

void DrawAddFiles(Canvas& c, Box b) {
  DrawFile(c, b);
  Pen p(c, b);
  PlusBadge(p);
}

void DrawDelete(Canvas& c, Box b) {
  Pen p(c, b);
  // Darker strokes 0.24 wide lie under red strokes 0.16 wide, which leaves a dark edge of (0.24 −
  // 0.16) / 2 = 0.04 on each side.
  p.Fill(p.Line(0.18, 0.18, 0.82, 0.82, 0.24), Rgba{150, 20, 30, 255});
  p.Fill(p.Line(0.82, 0.18, 0.18, 0.82, 0.24), Rgba{150, 20, 30, 255});
  p.Fill(p.Line(0.2, 0.2, 0.8, 0.8, 0.16), kRed);
  p.Fill(p.Line(0.8, 0.2, 0.2, 0.8, 0.16), kRed);
}

void DrawStart(Canvas& c, Box b) {
  Pen p(c, b);
  // A computer with a globe beside it: this computer serving the world.
  p.Fill(p.Rect(0.02, 0.2, 0.66, 0.5, 0.05), kOutline);
  p.Fill(p.Rect(0.06, 0.24, 0.58, 0.42, 0.02),
         Vertical(Rgba{160, 210, 255, 255}, Rgba{40, 120, 210, 255}, p.Y(0.24), p.Y(0.66)));
  p.Fill(p.Rect(0.26, 0.7, 0.18, 0.1), kOutline);
  p.Fill(p.Rect(0.14, 0.8, 0.42, 0.08, 0.03), kOutline);
  Globe(p, 0.7, 0.6, 0.28);
}

void DrawUrl(Canvas& c, Box b) {
  Pen p(c, b);
  Globe(p, 0.42, 0.42, 0.38);
  // Two chain links across the lower right.
  const Rgba steel{90, 95, 105, 255};
  const Rgba shine{200, 205, 215, 255};
  // Each link is a rounded rectangle minus a smaller one inside it. The shine is the link clipped
  // to its top 0.06. The second link is drawn after the first and lies over it where they overlap.
  for (const auto& [u, v] : {std::pair{0.6, 0.76}, std::pair{0.8, 0.62}}) {
    const auto link = Minus(p.Rect(u - 0.16, v - 0.09, 0.32, 0.18, 0.09),
                            p.Rect(u - 0.1, v - 0.035, 0.2, 0.07, 0.035));
    p.Fill(link, steel);
    p.Fill(Intersect(link, p.Rect(u - 0.16, v - 0.09, 0.32, 0.06)), shine);
  }
}

}  // namespace lintaro::sheet
