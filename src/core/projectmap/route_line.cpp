/*
 * Turns the laid-out scene into a routing question in layer points, and the planner's answer into
 * a line to draw. plan() calls question(), which places the target, marks the gaps around the
 * areas as cheap lanes and hands over the boxes of nodes and area names as obstacles. Both give
 * nothing when the best project has no rectangle in the scene. When the planner finds no way
 * through, plan() returns a bent line along the corridor, flagged as not reaching the target.
 */
#include "core/projectmap/route_line.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vesk {

namespace {

constexpr double kMinimumLane = 8;
constexpr double kCorridor = 16;

// The areas in rows of equal top, top to bottom, each left to right.
std::vector<std::vector<const MapScene::Area*>> rowsOf(const std::vector<MapScene::Area>& areas) {
    std::map<double, std::vector<const MapScene::Area*>> rows;
    // Tops are rounded before they become keys, so 119.8 and 120.2 share row 120, and the map's
    // key order sorts the rows. A row exists only once an area is in it, which is why front() and
    // back() need no check later.
    for (const auto& area : areas) rows[std::round(area.frame.y)].push_back(&area);
    std::vector<std::vector<const MapScene::Area*>> result;
    for (auto& [top, row] : rows) {
        std::stable_sort(row.begin(), row.end(), [](const auto* a, const auto* b) { return a->frame.x < b->frame.x; });
        result.push_back(std::move(row));
    }
    return result;
}

}  // namespace

Rect RouteLine::toLayer(const Rect& r) const {
    double z = viewport.magnification;
    // The zoom scales the distance from the viewport's corner: at zoom 2 with bounds.x 20, a
    // rectangle at x 12 lands at 2 * (12 + 28 - 20) = 40. bandTop is added unscaled.
    return {z * (r.x + MapDocument::leading - viewport.bounds.x), bandTop + z * (r.y + MapDocument::top - viewport.bounds.y),
            r.width * z, r.height * z};
}

std::optional<RoutePlanner::Input> RouteLine::question() const {
    if (!best) return std::nullopt;
    auto found = scene.rects.find(*best);
    if (found == scene.rects.end()) return std::nullopt;
    const double z = viewport.magnification, width = size.width;
    RoutePlanner::Input input;
    input.start = start;
    input.target = toLayer(found->second).offsetBy(0, -2);
    double firstTop = bandTop + 16;
    if (!scene.areas.empty()) {
        firstTop = std::numeric_limits<double>::infinity();
        for (const auto& area : scene.areas) firstTop = std::min(firstTop, toLayer(area.frame).y + 8 * z);
    }
    // The corridor is centred between the start and the highest area: start.y 100 and firstTop 160
    // give 122 to 138.
    input.corridor = {0, (start.y + firstTop) / 2 - kCorridor / 2, width, kCorridor};

    auto rows = rowsOf(scene.areas);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Rect first = toLayer(rows[i].front()->frame);
        for (std::size_t j = 0; j + 1 < rows[i].size(); ++j) {
            Rect left = toLayer(rows[i][j]->frame), right = toLayer(rows[i][j + 1]->frame);
            // Areas that touch or overlap still get a lane of the minimum width.
            input.lanes.push_back({left.maxX(), first.y, std::max(right.x - left.maxX(), kMinimumLane), first.height});
        }
        input.lanes.push_back({0, first.y, std::max(first.x, kMinimumLane), first.height});
        Rect last = toLayer(rows[i].back()->frame);
        input.lanes.push_back({last.maxX(), first.y, std::max(width - last.maxX(), kMinimumLane), first.height});
        if (i + 1 < rows.size()) {
            double nextTop = toLayer(rows[i + 1].front()->frame).y + 8 * z;
            input.lanes.push_back({0, first.maxY(), width, std::max(nextTop - first.maxY(), kMinimumLane)});
        }
    }

    for (const auto& [id, rect] : scene.rects) {
        // The target's own box must not block the way to its left side.
        if (id == *best) continue;
        auto node = nodes.find(id);
        bool small = node == nodes.end() || node->second.tier == MapTier::label;
        input.obstacles.push_back({toLayer(rect), small ? 4.0 : 8.0});
        if (node != nodes.end() && node->second.live && node->second.live->isWorking()) {
            double zone = ProjectMapLayout::activityZone;
            input.obstacles.push_back({toLayer({rect.x, rect.y - zone, rect.width, zone}), 4});
        }
    }
    for (const auto& area : scene.areas)
        input.obstacles.push_back({toLayer(ProjectMapLayout::nameBox(area.frame, area.nameWidth)), 6});
    input.bounds = {0, start.y, width, std::max(size.height - start.y, 0.0)};
    return input;
}

std::optional<RouteLine::Plan> RouteLine::plan() const {
    auto input = question();
    if (!input) return std::nullopt;
    if (auto points = RoutePlanner::plan(*input)) return Plan{std::move(*points), true};
    double middle = input->corridor.y + kCorridor / 2;
    // With start.x 100, a target at 60 and width 800 the line ends at 140. The limit on the right
    // is applied last, so it wins on a narrow screen.
    double end = std::min(std::max(input->target.x, start.x + 40), size.width - 120);
    return Plan{{start, {start.x, middle}, {end, middle}}, false};
}

}  // namespace vesk
