/*
 * Value types for points, sizes and rectangles, with edges and centres computed from the stored
 * origin and size. Nothing normalises a rectangle, so a negative width or height stays as given.
 */
#pragma once
// Plain geometry in points: origin top-left, y growing downward.

namespace vesk {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    // Compares the doubles exactly, without tolerance.
    bool operator==(const Rect&) const = default;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    Point center() const { return {midX(), midY()}; }
    // Edges included.
    bool contains(Point point) const { return point.x >= x && point.x <= maxX() && point.y >= y && point.y <= maxY(); }
    // Insetting {0, 0, 100, 50} by 10 and 5 gives {10, 5, 80, 40}; negative amounts grow it.
    Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
    // Overlap with a positive area.
    bool intersects(const Rect& other) const {
        // Strict comparisons, so rectangles that merely share an edge do not intersect.
        return x < other.maxX() && other.x < maxX() && y < other.maxY() && other.y < maxY();
    }
};

}  // namespace vesk
