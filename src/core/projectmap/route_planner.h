#pragma once
// The path of the route line: an orthogonal line that leaves its start downwards, runs through the
// cheap gaps between areas, keeps clear of obstacles and enters its target from the left at its
// vertical middle. A turn-penalised shortest path over 8-point cells; pure.

#include <optional>
#include <vector>

#include "core/base/geometry.h"

namespace vesk {

// A drawable path of lines and quadratic curves.
struct RoutePath {
    struct Element {
        enum class Kind { move, line, quad };
        Kind kind = Kind::move;
        Point control;  // quad
        Point to;
        bool operator==(const Element&) const = default;
    };
    std::vector<Element> elements;

    // The path as a polyline; each curve becomes `pieces` straight pieces.
    std::vector<Point> flattened(int pieces = 8) const;
};

// The part of a polyline from its start to `fraction` (0 to 1) of its length.
std::vector<Point> trimmed(const std::vector<Point>& polyline, double fraction);

struct RoutePlanner {
    static constexpr double cell = 8;
    static constexpr double turnCost = 40;

    struct Obstacle {
        Rect rect;
        double margin = 0;  // added on every side before it blocks cells
        bool operator==(const Obstacle&) const = default;
    };
    struct Input {
        Point start;
        Rect target;
        Rect bounds;  // the grid; its origin is the origin of cell (0, 0)
        Rect corridor;
        std::vector<Rect> lanes;
        std::vector<Obstacle> obstacles;
    };

    // The corners from the start to 1 point left of the target; none when the grid is too small or
    // no route exists.
    static std::optional<std::vector<Point>> plan(const Input& input);
    // Without repeated points and without the inner points of straight runs.
    static std::vector<Point> simplify(const std::vector<Point>& points);
    // The corners rounded with at most `radius`, at most half of either neighbouring segment.
    static RoutePath path(const std::vector<Point>& points, double radius);
};

}  // namespace vesk
