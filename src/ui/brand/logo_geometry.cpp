/*
 * One outline of cubic curves is stored, and the glyphs of the other cuts are derived from it by
 * scaling and shifting. Drawing, the dot's square and the bounds all fit the box of the same cut
 * through transform(), which keeps the leaf and the dot aligned at any size. The outlines are
 * built on the first call of contours() and then shared.
 */
#include "ui/brand/logo_geometry.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace vesk::logo_geometry {
namespace {

using K = Command::Kind;

struct Dot {
    Point centre;
    double radius;
};

// The first half of the small cut; the second half is the first turned by 180° about (50, 60).
constexpr Point kStart{0, 101.8988};
// Each row holds two control points and an end point, and a curve starts where the row before it
// ended. The last end, (100, 18.1012), is kStart turned: 100 - 0 and 120 - 101.8988. The turned
// half can therefore follow without a gap.
constexpr std::array<std::array<Point, 3>, 8> kSmallHalf{{
    {{{0, 93.2545}, {0, 77.8871}, {4.6446, 61.3186}}},
    {{{9.2868, 44.7589}, {16.7237, 33.5807}, {22.862, 26.4729}}},
    {{{29.0004, 19.365}, {38.6538, 10.7535}, {52.9549, 5.3782}}},
    {{{67.2635, 0}, {80.5348, 0}, {88, 0}}},
    {{{89.018, 0}, {90.8277, 0}, {92.7789, 0.9554}}},
    {{{94.729, 1.9102}, {96.0454, 3.44}, {96.8824, 4.7026}}},
    {{{97.7195, 5.9653}, {98.7336, 7.9509}, {99.3666, 10.8926}}},
    {{{100, 13.8358}, {100, 16.5657}, {100, 18.1012}}},
}};

Contour smallContour() {
    Contour out{{K::move, {kStart}}};
    for (const auto& curve : kSmallHalf) out.push_back({K::curve, curve});
    for (const auto& curve : kSmallHalf) {
        auto turned = curve;
        // The first end point (4.6446, 61.3186) becomes (95.3554, 58.6814). The last turned end is
        // (0, 101.8988), exactly kStart, so closing the contour adds no visible edge.
        for (auto& p : turned) p = {100 - p.x, 120 - p.y};
        out.push_back({K::curve, turned});
    }
    out.push_back({K::close});
    return out;
}

Contour mapped(const Contour& contour, const std::function<Point(Point)>& map) {
    Contour out = contour;
    for (auto& command : out) {
        if (command.kind == K::close) continue;
        for (auto& p : command.points) p = map(p);
    }
    return out;
}

Dot dot(Cut cut) {
    switch (cut) {
    case Cut::display: return {{147.5, 27.5}, 27.5};
    case Cut::small: return {{150, 30}, 30};
    case Cut::menu: return {{16, 6}, 3};
    case Cut::icon32: return {{23, 13}, 3};
    }
    return {{150, 30}, 30};
}

// Command stores three points whatever its kind. This tells how many are real, so glyphBounds()
// doesn't count the unused ones.
int pointsOf(K kind) {
    switch (kind) {
    case K::curve: return 3;
    case K::quad: return 2;
    case K::close: return 0;
    default: return 1;
    }
}

}  // namespace

// The smaller ratio wins, so the whole box fits. A 180 by 120 box in a 90 by 90 square at the
// origin gets scale 0.5, tx 45 - 45 = 0 and ty 45 - 30 = 15. The box must have a width and height
// other than zero, as both are divisors.
Fit transform(const Rect& box, const Rect& into) {
    double s = std::min(into.height / box.height, into.width / box.width);
    return {s, into.x + into.width / 2 - box.width * s / 2 - box.x * s,
            into.y + into.height / 2 - box.height * s / 2 - box.y * s};
}

Rect box(Cut cut) {
    switch (cut) {
    case Cut::display: return {0, 0, 175, 123.7437};
    case Cut::small: return {0, 0, 180, 120};
    case Cut::menu: return {0, 0, 20, 18};
    case Cut::icon32: return {0, 0, 32, 32};
    }
    return {0, 0, 180, 120};
}

const std::vector<Contour>& contours(Cut cut) {
    static const Contour small = smallContour();
    static const std::vector<Contour> smallCut{small};
    // Only y is stretched here: 0 goes to 1.2692 and 120 to about 123.7437, the bottom of the
    // display box.
    static const std::vector<Contour> displayCut{mapped(small, [](Point p) { return Point{p.x, 1.020621 * p.y + 1.2692}; })};
    // The 100 by 120 outline shrinks to a tenth and lands at x 1 to 11 and y 3 to 15, inside the
    // 20 by 18 box.
    static const std::vector<Contour> menuCut{mapped(small, [](Point p) { return Point{p.x * 0.1 + 1, p.y * 0.1 + 3}; })};
    static const std::vector<Contour> iconCut{mapped(small, [](Point p) { return Point{p.x * 0.1 + 8, p.y * 0.1 + 10}; })};
    switch (cut) {
    case Cut::display: return displayCut;
    case Cut::menu: return menuCut;
    case Cut::icon32: return iconCut;
    default: return smallCut;
    }
}

void appendGlyph(cairo_t* cairo, const Rect& into, Cut cut) {
    Fit fit = transform(box(cut), into);
    for (const auto& contour : contours(cut)) {
        // The pen position is tracked here because a quadratic needs its start point, which the
        // command doesn't store.
        Point current;
        for (const auto& command : contour) {
            std::array<Point, 3> p;
            for (int i = 0; i < 3; ++i) p[i] = fit.apply(command.points[i]);
            switch (command.kind) {
            case K::move:
                cairo_move_to(cairo, p[0].x, p[0].y);
                current = p[0];
                break;
            case K::line:
                cairo_line_to(cairo, p[0].x, p[0].y);
                current = p[0];
                break;
            case K::curve:
                cairo_curve_to(cairo, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
                current = p[2];
                break;
            case K::quad: {
                // A quadratic as the cubic with the same shape.
                Point c1{current.x + 2.0 / 3 * (p[0].x - current.x), current.y + 2.0 / 3 * (p[0].y - current.y)};
                // Along one axis, a start of 0, control of 3 and end of 6 give cubic controls at 2
                // and 4.
                Point c2{p[1].x + 2.0 / 3 * (p[0].x - p[1].x), p[1].y + 2.0 / 3 * (p[0].y - p[1].y)};
                cairo_curve_to(cairo, c1.x, c1.y, c2.x, c2.y, p[1].x, p[1].y);
                current = p[1];
                break;
            }
            case K::close: cairo_close_path(cairo); break;
            }
        }
    }
}

Rect dotRect(const Rect& into, Cut cut) {
    Fit fit = transform(box(cut), into);
    Dot d = dot(cut);
    Point c = fit.apply(d.centre);
    double r = d.radius * fit.scale;
    return {c.x - r, c.y - r, 2 * r, 2 * r};
}

Rect glyphBounds(const Rect& into, Cut cut) {
    Fit fit = transform(box(cut), into);
    // The limits start inside out, so the first point replaces all four. A curve stays within the
    // hull of its control points, so the result may be larger than the drawn leaf but not smaller.
    double minX = std::numeric_limits<double>::max(), minY = minX, maxX = -minX, maxY = -minX;
    for (const auto& contour : contours(cut)) {
        for (const auto& command : contour) {
            for (int i = 0; i < pointsOf(command.kind); ++i) {
                Point p = fit.apply(command.points[i]);
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
        }
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace vesk::logo_geometry
