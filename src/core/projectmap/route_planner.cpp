/*
 * Finds a right-angled route over a grid of square cells and turns it into a drawable path. plan()
 * marks obstacles as blocked and lanes as cheap, then runs a best-first search over pairs of cell
 * and heading, so that turns can be charged as well as distance. The cells walked are reduced to
 * corners and the ends moved from cell centres to the exact start and target. path() rounds those
 * corners, flattened() turns the curves back into short segments, and trimmed() cuts a polyline to
 * a fraction of its length. The search arrays are shared per thread and refilled or resized by
 * each search.
 */
#include "core/projectmap/route_planner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace vesk {

namespace {

// Cost factor of a corridor or lane cell against 1 for open ground: ten lane cells cost as much as
// three ordinary ones, so a detour through the gaps can win.
constexpr double kCheap = 0.3;
constexpr double kNear = 0.01;
constexpr int kRight = 0, kDown = 1;
// Headings are 0 right, 1 down, 2 left and 3 up, with y growing downwards. The search relies on
// this order: flipping bit 2 reverses a heading, and odd headings are vertical.
constexpr int kStepX[4] = {1, 0, -1, 0};
constexpr int kStepY[4] = {0, 1, 0, -1};

bool near(double a, double b) { return std::abs(a - b) <= kNear; }

// The working arrays, kept from one plan to the next on the same thread: a plan a frame then maps
// no fresh pages. Those of very large grids are let go afterwards.
struct Work {
    std::vector<std::uint8_t> blocked, expanded;
    std::vector<double> step, cost, priorities;
    std::vector<int> from, rowOf, states;

    // With four headings per cell this is a grid of 262,144 cells.
    static constexpr std::size_t kKept = 1 << 20;  // states
    static Work& shared() {
        thread_local Work work;
        return work;
    }
    void trim() {
        if (cost.capacity() > kKept) *this = Work{};
    }
};

// Flat arrays over the cells and the (cell, direction) states.
class Grid {
public:
    Grid(const Rect& bounds, int columns, int rows, Work& work)
        : bounds_(bounds), columns(columns), rows(rows), blocked(work.blocked), step(work.step) {
        // assign() resets every cell while reusing the capacity, so nothing of the previous plan's
        // grid survives.
        blocked.assign(static_cast<std::size_t>(columns * rows), 0);
        step.assign(static_cast<std::size_t>(columns * rows), 1.0);
    }

    // Calls `each(index)` for the cells whose centre lies in the rectangle (right and bottom edges open).
    template <typename Each>
    void cover(const Rect& rect, Each each) const {
        if (!(rect.width > 0) || !(rect.height > 0)) return;
        auto range = [](double from, double to, double origin, int count) {
            // Cell c has its centre at c + 0.5 cells. A span from 1.2 to 3.5 cells gives first =
            // ceil(0.7) = 1 and last = ceil(3.0) - 1 = 2, leaving out the centre exactly at 3.5. A
            // span that holds no centre gives last below first, and the loops do nothing.
            double first = std::ceil((from - origin) / RoutePlanner::cell - 0.5);
            double last = std::ceil((to - origin) / RoutePlanner::cell - 0.5) - 1;
            return std::pair<int, int>{static_cast<int>(std::max(first, 0.0)),
                                       static_cast<int>(std::min(last, static_cast<double>(count - 1)))};
        };
        auto [c0, c1] = range(rect.x, rect.maxX(), bounds_.x, columns);
        auto [r0, r1] = range(rect.y, rect.maxY(), bounds_.y, rows);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) each(c + r * columns);
    }
    int cellOf(Point point) const {
        auto clamped = [](double value, int count) {
            double whole = std::trunc(value / RoutePlanner::cell);
            // Written as a negated test so that NaN, like a negative offset, lands in cell 0.
            // Points beyond the far edge go to the last cell.
            if (!(whole >= 0)) return 0;
            return static_cast<int>(std::min(whole, static_cast<double>(count - 1)));
        };
        return clamped(point.x - bounds_.x, columns) + clamped(point.y - bounds_.y, rows) * columns;
    }
    Point centre(int index) const {
        return {bounds_.x + RoutePlanner::cell * (index % columns + 0.5), bounds_.y + RoutePlanner::cell * (index / columns + 0.5)};
    }

    Rect bounds_;
    int columns;
    int rows;
    std::vector<std::uint8_t>& blocked;
    std::vector<double>& step;
};

// A binary min-heap of (priority, state): priorities and states in two arrays, so that the
// comparisons on the way down read only priorities. A pair moves up while strictly lower than its
// parent; after the top is taken the last pair moves down to the lower child (the left one on
// equal priorities) while that child is strictly lower. Moves fill a hole instead of swapping, and
// an infinite priority after the last pair spares the test for a missing right child.
class OpenList {
public:
    OpenList(std::vector<double>& priorities, std::vector<int>& states) : priorities_(priorities), states_(states) {
        priorities_.assign(1, kEnd);
        states_.clear();
    }
    bool empty() const { return states_.empty(); }
    void push(double priority, int state) {
        std::size_t i = states_.size();
        // The old end marker's slot becomes the hole for the new pair, and this adds a fresh
        // marker behind it. The priorities are therefore one longer than the states at all times.
        priorities_.push_back(kEnd);
        states_.push_back(state);
        double* p = priorities_.data();
        int* s = states_.data();
        while (i > 0) {
            std::size_t parent = (i - 1) / 2;
            if (!(priority < p[parent])) break;
            p[i] = p[parent];
            s[i] = s[parent];
            i = parent;
        }
        p[i] = priority;
        s[i] = state;
    }
    // Needs a list that is not empty.
    int pop() {
        int top = states_.front();
        std::size_t count = states_.size() - 1;
        double priority = priorities_[count];
        int state = states_.back();
        states_.pop_back();
        priorities_.pop_back();
        // Both arrays have shrunk by one, so the slot of the pair just taken out now serves as the
        // end marker.
        priorities_[count] = kEnd;
        if (count == 0) return top;
        double* p = priorities_.data();
        int* s = states_.data();
        std::size_t i = 0;
        while (true) {
            std::size_t child = 2 * i + 1;
            if (child >= count) break;
            // Adds 1 when the right child is strictly lower. If there is no right child, child + 1
            // is the infinite marker and the left one stays chosen.
            child += p[child + 1] < p[child];
            if (!(p[child] < priority)) break;
            p[i] = p[child];
            s[i] = s[child];
            i = child;
        }
        p[i] = priority;
        s[i] = state;
        return top;
    }

private:
    static constexpr double kEnd = std::numeric_limits<double>::infinity();
    std::vector<double>& priorities_;
    std::vector<int>& states_;
};

}  // namespace

std::optional<std::vector<Point>> RoutePlanner::plan(const Input& input) {
    double columnsWanted = std::ceil(input.bounds.width / cell), rowsWanted = std::ceil(input.bounds.height / cell);
    // The size is tested as doubles before any cast to int. The negated comparisons also reject
    // NaN, and 4 million cells keep the 16 million states within an int.
    if (!(columnsWanted >= 2) || !(rowsWanted >= 2) || columnsWanted * rowsWanted > 4e6) return std::nullopt;
    Work& work = Work::shared();
    // Runs on each way out, including the returns without a route.
    struct Trim {
        Work& work;
        ~Trim() { work.trim(); }
    } trim{work};
    Grid grid(input.bounds, static_cast<int>(columnsWanted), static_cast<int>(rowsWanted), work);
    for (const auto& obstacle : input.obstacles)
        grid.cover(obstacle.rect.insetBy(-obstacle.margin, -obstacle.margin), [&](int i) { grid.blocked[i] = 1; });
    // Costs are set, not multiplied, so a cell in both the corridor and a lane still costs 0.3.
    // Blocking is kept apart: an obstacle inside a lane stays closed.
    grid.cover(input.corridor, [&](int i) { grid.step[i] = kCheap; });
    for (const auto& lane : input.lanes) grid.cover(lane, [&](int i) { grid.step[i] = kCheap; });
    // The start is taken 4 points lower and the goal one cell left of the target, at its middle
    // height. Both are opened below because the margin of a nearby obstacle may cover them.
    int startCell = grid.cellOf({input.start.x, input.start.y + 4});
    int goalCell = grid.cellOf({input.target.x - cell, input.target.midY()});
    grid.blocked[startCell] = 0;
    grid.blocked[goalCell] = 0;
    const int columns = grid.columns, rows = grid.rows;
    const int startRow = startCell / columns, goalColumn = goalCell % columns, goalRow = goalCell / columns;

    const std::size_t states = static_cast<std::size_t>(columns * rows) * 4;
    std::vector<double>& cost = work.cost;
    cost.assign(states, std::numeric_limits<double>::infinity());
    std::vector<int>& from = work.from;
    from.assign(states, -1);
    // A state popped again before its cost went down would add nothing: skip it.
    std::vector<std::uint8_t>& expanded = work.expanded;
    expanded.assign(states, 0);
    // Rows by cell, to spare a division per step.
    std::vector<int>& rowOf = work.rowOf;
    rowOf.resize(static_cast<std::size_t>(columns * rows));
    for (int r = 0, i = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) rowOf[i++] = r;
    OpenList open(work.priorities, work.states);
    // The route sets off downwards, so a first step to the side already costs a turn.
    int startState = startCell * 4 + kDown;
    cost[startState] = 0;
    open.push(0, startState);
    int goalState = -1;
    while (goalState < 0) {
        if (open.empty()) return std::nullopt;
        int state = open.pop();
        int here = state >> 2, direction = state & 3;
        // Reaching the goal cell is not enough: the last step must head right, so that the line
        // enters the target from its left side.
        if (here == goalCell && direction == kRight) {
            goalState = state;
            break;
        }
        if (expanded[state]) continue;
        expanded[state] = 1;
        double g = cost[state];
        int row = rowOf[here], column = here - row * columns;
        for (int d = 0; d < 4; ++d) {
            // No reversing on the spot.
            if (d == (direction ^ 2)) continue;
            int nc = column + kStepX[d], nr = row + kStepY[d];
            // Besides the grid's edges, the row of the start is a limit: the route never climbs
            // above it.
            if (nc < 0 || nc >= columns || nr < 0 || nr >= rows || nr < startRow) continue;
            int next = nc + nr * columns;
            if (grid.blocked[next]) continue;
            double reached = g + grid.step[next] * cell + (d != direction ? turnCost : 0);
            int nextState = next * 4 + d;
            if (!(reached < cost[nextState])) continue;
            cost[nextState] = reached;
            from[nextState] = state;
            // A state already expanded may be reached at a lower cost later. Clearing the mark
            // lets its new entry in the list pass the cost on to its neighbours.
            expanded[nextState] = 0;
            // Turns expected from here: none when heading right on the goal row at or before the
            // goal, one when moving vertically in another row, two otherwise.
            int turns = nr == goalRow ? (d == kRight && goalColumn >= nc ? 0 : 2) : (d % 2 == 1 ? 1 : 2);
            double distance = std::abs(goalColumn - nc) + std::abs(goalRow - nr);
            // The remaining distance is priced as if all of it ran through lanes, the lowest cost
            // a cell can have.
            open.push(reached + cell * distance * kCheap + turns * turnCost, nextState);
        }
    }

    std::vector<Point> walked;
    // The start state keeps -1 as its predecessor, which ends the walk back.
    for (int state = goalState; state >= 0; state = from[state]) walked.push_back(grid.centre(state / 4));
    std::reverse(walked.begin(), walked.end());
    std::vector<Point> points = simplify(walked);
    const Point start = input.start;
    // A vertical first leg is shifted sideways onto the exact start. Only x of its lower end
    // changes, so the horizontal leg after it stays level.
    if (points.size() >= 2 && near(points[0].x, points[1].x)) {
        points[0] = start;
        points[1].x = start.x;
    } else {
        // With a horizontal first leg, a short drop from the start down to that row is put in
        // front.
        points[0].x = start.x;
        points.insert(points.begin(), start);
    }
    double middle = input.target.midY();
    // Both ends of the last horizontal leg move to the target's middle height; moving only the
    // last point would slant it.
    if (points.size() >= 2 && near(points[points.size() - 1].y, points[points.size() - 2].y)) points[points.size() - 2].y = middle;
    points.back().y = middle;
    points.push_back({input.target.x - 1, middle});
    // The added end point continues the last leg, so the points are merged once more.
    return simplify(points);
}

std::vector<Point> RoutePlanner::simplify(const std::vector<Point>& points) {
    std::vector<Point> result;
    for (const Point& point : points) {
        if (!result.empty() && near(point.x, result.back().x) && near(point.y, result.back().y)) continue;
        if (result.size() >= 2) {
            const Point& a = result[result.size() - 2];
            const Point& b = result.back();
            auto line = [](double p, double q, double r) {
                return std::max({p, q, r}) - std::min({p, q, r}) <= kNear;
            };
            // Three points in a row on one vertical or horizontal line lose the middle one: (0,0),
            // (0,5), (0,9), (4,9) becomes (0,0), (0,9), (4,9). Slanted lines are left as they are.
            if (line(a.x, b.x, point.x) || line(a.y, b.y, point.y)) {
                result.back() = point;
                continue;
            }
        }
        result.push_back(point);
    }
    return result;
}

RoutePath RoutePlanner::path(const std::vector<Point>& points, double radius) {
    RoutePath path;
    if (points.empty()) return path;
    using Kind = RoutePath::Element::Kind;
    path.elements.push_back({Kind::move, {}, points.front()});
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        Point a = points[i - 1], p = points[i], b = points[i + 1];
        double before = std::hypot(p.x - a.x, p.y - a.y), after = std::hypot(b.x - p.x, b.y - p.y);
        // Half of the shorter leg is the limit, so the curves at both ends of a leg cannot
        // overlap: legs of 30 and 12 with radius 10 give 6.
        double r = std::min({radius, before / 2, after / 2});
        // Raised only after r is known: a leg of no length gives r = 0, and the divisions below
        // stay defined.
        before = std::max(before, kNear);
        after = std::max(after, kNear);
        path.elements.push_back({Kind::line, {}, {p.x - (p.x - a.x) / before * r, p.y - (p.y - a.y) / before * r}});
        path.elements.push_back({Kind::quad, p, {p.x + (b.x - p.x) / after * r, p.y + (b.y - p.y) / after * r}});
    }
    if (points.size() >= 2) path.elements.push_back({Kind::line, {}, points.back()});
    return path;
}

std::vector<Point> RoutePath::flattened(int pieces) const {
    std::vector<Point> line;
    for (const auto& element : elements) {
        if (element.kind != Element::Kind::quad || line.empty()) {
            line.push_back(element.to);
            continue;
        }
        Point from = line.back();
        // Starts at 1 because the curve's first point is already the last one in the line. At i =
        // pieces, t is 1 and the point is the curve's end.
        for (int i = 1; i <= pieces; ++i) {
            double t = static_cast<double>(i) / pieces, u = 1 - t;
            line.push_back({u * u * from.x + 2 * u * t * element.control.x + t * t * element.to.x,
                            u * u * from.y + 2 * u * t * element.control.y + t * t * element.to.y});
        }
    }
    return line;
}

std::vector<Point> trimmed(const std::vector<Point>& polyline, double fraction) {
    if (polyline.size() < 2 || fraction >= 1) return polyline;
    double total = 0;
    for (std::size_t i = 1; i < polyline.size(); ++i)
        total += std::hypot(polyline[i].x - polyline[i - 1].x, polyline[i].y - polyline[i - 1].y);
    // Length still to be drawn. Legs of 30 and 10 at fraction 0.5 give 20, so the result ends 20
    // along the first leg; a fraction of 0 or less gives the first point twice.
    double left = std::max(fraction, 0.0) * total;
    std::vector<Point> result{polyline.front()};
    for (std::size_t i = 1; i < polyline.size(); ++i) {
        Point a = polyline[i - 1], b = polyline[i];
        double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length >= left) {
            // Guards against a leg of no length, reached when nothing is left to draw.
            double t = length > 0 ? left / length : 0;
            result.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            break;
        }
        left -= length;
        result.push_back(b);
    }
    return result;
}

}  // namespace vesk
