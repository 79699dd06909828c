#include "core/projectmap/map_rows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace vesk::map_rows {

void Occupied::add(Rect rect) {
    all_.push_back(rect);
    auto at =
        std::upper_bound(byTop_.begin(), byTop_.end(), rect.y, [](double top, const Rect& r) { return top < r.y; });
    byTop_.insert(at, rect);
    tallest_ = std::max(tallest_, rect.height);
}

std::vector<Rect>::const_iterator Occupied::firstThatMayMeet(const Rect& rect) const {
    return std::lower_bound(byTop_.begin(), byTop_.end(), rect.y - tallest_,
                            [](const Rect& r, double top) { return r.y < top; });
}

bool Occupied::meets(const Rect& rect) const {
    for (auto each = firstThatMayMeet(rect); each != byTop_.end() && each->y < rect.maxY(); ++each)
        if (rect.intersects(*each)) return true;
    return false;
}

void Occupied::meeting(const Rect& band, std::vector<Rect>& into) const {
    into.clear();
    for (auto each = firstThatMayMeet(band); each != byTop_.end() && each->y < band.maxY(); ++each)
        if (band.intersects(*each)) into.push_back(*each);
}

RowRoom::RowRoom(const Rect& frame, double h, double z, double yMin, double yMax, const std::vector<Rect>& occupied)
    : frame_(frame), h_(h), z_(z), taken_(occupied.size()) {
    rows_.reserve(static_cast<std::size_t>(std::max(0.0, (yMax - yMin) / 2)) + 2);
    for (double y = yMin; y <= yMax; y += 2) rows_.push_back(y);
    widest_.resize(rows_.size());
    for (const Rect& rect : occupied)
        if (auto span = meeting(rect)) spans_.push_back(*span);
    std::sort(spans_.begin(), spans_.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    sweep(0, rows_.size());
}

void RowRoom::update(const std::vector<Rect>& occupied) {
    for (; taken_ < occupied.size(); ++taken_)
        if (auto span = add(occupied[taken_])) sweep(span->first, span->end);
}

std::optional<RowRoom::Span> RowRoom::meeting(const Rect& rect) const {
    if (!(frame_.x < rect.maxX() && rect.x < frame_.maxX())) return std::nullopt;
    auto first = std::partition_point(rows_.begin(), rows_.end(), [&](double y) { return !(rect.y < band(y).maxY()); });
    auto end = std::partition_point(first, rows_.end(), [&](double y) { return band(y).y < rect.maxY(); });
    if (first == end) return std::nullopt;
    return Span{static_cast<std::size_t>(first - rows_.begin()), static_cast<std::size_t>(end - rows_.begin()), rect.x,
                rect.maxX()};
}

std::optional<RowRoom::Span> RowRoom::add(const Rect& rect) {
    auto span = meeting(rect);
    if (!span) return std::nullopt;
    auto at = std::upper_bound(spans_.begin(), spans_.end(), span->first,
                               [](std::size_t row, const Span& other) { return row < other.first; });
    spans_.insert(at, *span);
    return span;
}

// Rows first to end, downward, with what meets the row kept ordered by x; a row met by the same as
// the row above has its room.
void RowRoom::sweep(std::size_t first, std::size_t end) {
    meeting_.clear();
    auto next = spans_.begin();
    // The first row that something meeting the row above no longer meets.
    std::size_t soonest = 0;
    for (std::size_t row = first; row < end; ++row) {
        bool changed = row == first || row >= soonest;
        for (; next != spans_.end() && next->first <= row; ++next) {
            if (next->end <= row) continue;
            auto at = std::upper_bound(meeting_.begin(), meeting_.end(), next->x,
                                       [](double x, const Span& span) { return x < span.x; });
            meeting_.insert(at, *next);
            changed = true;
        }
        if (!changed) {
            widest_[row] = widest_[row - 1];
            continue;
        }
        // What ended above the row is dropped on the way.
        double cursor = frame_.x, widest = 0;
        std::size_t kept = 0;
        soonest = rows_.size();
        for (const Span& span : meeting_) {
            if (span.end <= row) continue;
            meeting_[kept++] = span;
            soonest = std::min(soonest, span.end);
            widest = std::max(widest, span.x - cursor);
            cursor = std::max(cursor, span.maxX);
        }
        meeting_.resize(kept);
        widest_[row] = std::max(widest, frame_.maxX() - cursor);
    }
}

// The spots between two free ones all meet nothing their span meets.
double lastFreeToward(const Seeker& seeker, const std::vector<Rect>& near, double step) {
    double w = seeker.size.width, xMin = seeker.xMin, xMax = seeker.xMax;
    auto spotX = [&](double at) { return xMin + 2 * at - 12; };
    auto before = [&](double at) {
        double x = xMin + 2 * at;
        return x <= xMax && x + w / 2 - seeker.target.x < 0;
    };
    double last = std::min(std::floor((seeker.target.x - w / 2 - xMin) / 2), std::floor((xMax - xMin) / 2));
    while (last > step && !before(last)) --last;
    while (before(last + 1)) ++last;
    auto spanFree = [&](double to) {
        double from = spotX(step), end = spotX(to) + (w + 24);
        return std::none_of(near.begin(), near.end(),
                            [&](const Rect& other) { return other.x < end && from < other.maxX(); });
    };
    double free = step;
    while (free < last) {
        double middle = free + std::floor((last - free + 1) / 2);
        if (spanFree(middle)) free = middle;
        else last = middle - 1;
    }
    return free;
}

// Spots every 2 points from the left, counted rather than summed so that a skip lands where the
// steps would; those two steps or more further left than the nearest distance allows are passed by.
void nearestInRow(const Seeker& seeker, double y, const std::vector<Rect>& near, Nearest& nearest) {
    double w = seeker.size.width, h = seeker.size.height, z = seeker.zone;
    double xMin = seeker.xMin, xMax = seeker.xMax;
    const Point& target = seeker.target;
    double dy = y + h / 2 - target.y;
    double first = 0;
    if (nearest.spot) {
        double reach = std::sqrt(nearest.distance - dy * dy) + 2;
        first = std::max(0.0, std::floor((target.x - w / 2 - reach - xMin) / 2));
    }
    for (double step = first, x = xMin + 2 * first; x <= xMax; x = xMin + 2 * ++step) {
        double dx = x + w / 2 - target.x;
        double distance = dx * dx + dy * dy;
        if (nearest.spot && distance >= nearest.distance) {
            // Past the target every step only goes further.
            if (dx >= 0) break;
            continue;
        }
        Rect spot{x - 12, y - 8 - z, w + 24, h + 16 + z};
        auto blocker =
            std::find_if(near.begin(), near.end(), [&](const Rect& other) { return spot.intersects(other); });
        if (blocker == near.end()) {
            // Free spots on toward the target each come nearer: on to the last of them before it.
            step = lastFreeToward(seeker, near, step);
            x = xMin + 2 * step;
            dx = x + w / 2 - target.x;
            nearest = {Rect{x, y, w, h}, dx * dx + dy * dy};
            continue;
        }
        // Every spot of the row that starts before the blocker ends meets it too: on to the last of them.
        double end = blocker->maxX();
        double last = std::max(step, std::ceil((end + 12 - xMin) / 2) - 1);
        while (last > step && xMin + 2 * last - 12 >= end) --last;
        while (xMin + 2 * (last + 1) - 12 < end && xMin + 2 * (last + 1) <= xMax) ++last;
        step = last;
    }
}

Nearest nearestFree(const Seeker& seeker, const RowRoom& room, const Occupied& occupied) {
    double h = seeker.size.height;
    const auto& rows = room.rows();
    const auto& widest = room.widest();
    auto roomy = [&](double free) { return seeker.size.width + 24 <= free + 1e-6; };
    Nearest nearest;
    std::vector<Rect> near;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // Until a spot is found, on to the next row with room.
        if (!nearest.spot) {
            auto next = std::find_if(widest.begin() + static_cast<std::ptrdiff_t>(row), widest.end(), roomy);
            row = static_cast<std::size_t>(next - widest.begin());
        }
        if (row == rows.size()) break;
        double y = rows[row];
        double dy = y + h / 2 - seeker.target.y;
        // A row no nearer than the nearest spot has no nearer spot.
        bool nearer = !nearest.spot || dy * dy < nearest.distance;
        if (nearer && roomy(widest[row])) {
            // Only what meets the row's band can meet a spot in it.
            occupied.meeting(room.band(y), near);
            nearestInRow(seeker, y, near, nearest);
        }
        double nextCentre = y + 2 + h / 2;
        double nextDy = nextCentre - seeker.target.y;
        if (nearest.spot && nextDy * nextDy >= nearest.distance && nextCentre > seeker.target.y) break;
    }
    return nearest;
}

}  // namespace vesk::map_rows
