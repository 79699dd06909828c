#pragma once
// The rows a node of the projects map looks for a free spot in when its stored place is taken or
// it has none: what is occupied, the widest free run of each row, and the free spot nearest a
// target. Rows every 2 points from the top, spots every 2 points from the left; a spot keeps a
// margin of 12 points across, 8 above and below, and the activity band above a working node.

#include <cstddef>
#include <optional>
#include <vector>

#include "core/base/geometry.h"

namespace vesk::map_rows {

// The occupied rectangles of an area, ordered by their tops: what may meet a rectangle starts
// between its top less the tallest and its bottom.
class Occupied {
public:
    void add(Rect rect);
    bool meets(const Rect& rect) const;
    // What meets the band, in order of top.
    void meeting(const Rect& band, std::vector<Rect>& into) const;
    // In order of adding.
    const std::vector<Rect>& all() const { return all_; }

private:
    std::vector<Rect>::const_iterator firstThatMayMeet(const Rect& rect) const;

    std::vector<Rect> all_, byTop_;
    double tallest_ = 0;
};

// The widest free run of each row a node of height h and activity zone z may stand in. A row's
// band spans the frame from y - 8 - z to y + h + 8: a spot with its margins needs a run of its
// width there, so a row without one is passed by. A spot taken changes only the rows whose band it
// meets, and only those are swept again.
class RowRoom {
public:
    RowRoom(const Rect& frame, double h, double z, double yMin, double yMax, const std::vector<Rect>& occupied);
    bool holds(double h, double z) const { return h_ == h && z_ == z; }
    // Takes in what was occupied since.
    void update(const std::vector<Rect>& occupied);
    const std::vector<double>& rows() const { return rows_; }
    const std::vector<double>& widest() const { return widest_; }
    Rect band(double y) const { return {frame_.x, y - 8 - z_, frame_.width, h_ + 16 + z_}; }

private:
    // A rectangle's extent across and the rows whose band it meets.
    struct Span {
        std::size_t first, end;
        double x, maxX;
    };

    std::optional<Span> meeting(const Rect& rect) const;
    std::optional<Span> add(const Rect& rect);
    void sweep(std::size_t first, std::size_t end);

    Rect frame_;
    double h_, z_;
    std::size_t taken_;
    std::vector<double> rows_, widest_;
    // Ordered by first row.
    std::vector<Span> spans_, meeting_;
};

// A node looking for a spot: its size, its zone, where it would stand best and the spots' lefts
// it may take.
struct Seeker {
    Size size;
    double zone = 0;
    Point target;
    double xMin = 0, xMax = 0;
};

// The rectangle with a band of `by` points above it.
inline Rect grownUp(Rect rect, double by) { return {rect.x, rect.y - by, rect.width, rect.height + by}; }

// The nearest free spot found so far and its squared distance from the target.
struct Nearest {
    std::optional<Rect> spot;
    double distance = 0;
};

// In the row at y, with what meets the row's band, a free spot nearer than `nearest` replaces it.
void nearestInRow(const Seeker& seeker, double y, const std::vector<Rect>& near, Nearest& nearest);

// From a free step, the last step left of the target whose spot and every one between are free.
double lastFreeToward(const Seeker& seeker, const std::vector<Rect>& near, double step);

// The free spot nearest the target over the rows of `room`; none when no row has one.
Nearest nearestFree(const Seeker& seeker, const RowRoom& room, const Occupied& occupied);

}  // namespace vesk::map_rows
