#pragma once
// Where the route line of a task being routed runs: from a point under the composer band through
// the gaps of the map into the left side of the best project, or the fallback line along a band
// under the composer when no clear path exists. Pure; points are in the layer laid over the
// Projects screen (origin top-left, y down).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/geometry.h"
#include "core/projectmap/project_map_model.h"
#include "core/projectmap/route_planner.h"

namespace vesk {

// The part of the map document in view and its zoom.
struct MapViewport {
    Rect bounds;
    double magnification = 1;
    bool operator==(const MapViewport&) const = default;
};

struct RouteLine {
    struct Plan {
        std::vector<Point> points;
        bool reachesTarget = false;
        bool operator==(const Plan&) const = default;
    };
    static constexpr double radius = 10;

    std::optional<std::string> best;
    const MapScene& scene;
    MapViewport viewport;
    double bandTop = 0;
    Size size;
    Point start;
    const std::map<std::string, ProjectNode>& nodes;

    // Nothing without a best project on the map.
    std::optional<Plan> plan() const;
    // The planner's question; none without a best project on the map.
    std::optional<RoutePlanner::Input> question() const;
    // A scene rectangle in layer points.
    Rect toLayer(const Rect& sceneRect) const;
};

}  // namespace vesk
