#pragma once
// The brand glyph (a leaf) and its dot, stored as outlines in four cuts, fitted into any rectangle.

#include <array>
#include <vector>

#include <cairo.h>

namespace vesk::logo_geometry {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct Command {
    enum class Kind { move, line, curve, quad, close };
    Kind kind;
    std::array<Point, 3> points{};  // curve: c1, c2, end; quad: c, end; move and line: end
};

using Contour = std::vector<Command>;

enum class Cut { display, small, menu, icon32 };

struct Fit {
    double scale = 1, tx = 0, ty = 0;
    Point apply(Point p) const { return {p.x * scale + tx, p.y * scale + ty}; }
};

// Aspect fit of `box` centred in `into`, y still downwards.
Fit transform(const Rect& box, const Rect& into);

const std::vector<Contour>& contours(Cut cut);
Rect box(Cut cut);

// Appends the cut's glyph, fitted into `into`, to the current Cairo path.
void appendGlyph(cairo_t* cairo, const Rect& into, Cut cut);
// The dot's bounding square, fitted like the glyph.
Rect dotRect(const Rect& into, Cut cut);
// The glyph's bounding box (its end points and control points) fitted into `into`.
Rect glyphBounds(const Rect& into, Cut cut);

}  // namespace vesk::logo_geometry
