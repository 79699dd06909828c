/*
 * Plain arithmetic on the arguments alone, with no shared state, so the functions can be called in
 * any order.
 */
#include "core/projectmap/map_motion.h"

#include <algorithm>
#include <cmath>

namespace vesk::map_motion {

Rect between(const Rect& from, const Rect& to, double progress) {
    return {from.x + (to.x - from.x) * progress, from.y + (to.y - from.y) * progress, to.width, to.height};
}

double tidyDelay(const Rect& target, const Rect& areaFrame) {
    double d = std::hypot(target.midX() - areaFrame.midX(), target.midY() - areaFrame.midY());
    // The cap is reached at 30 steps of 24 points, so nodes 708 points out or more start together.
    return std::min(std::round(d / 24) * 0.008, 0.24);
}

double nodeOpacity(const NodeShowing& node) {
    // A find outranks a route preview: routing and candidate are not read here.
    if (node.finding) return node.matched ? 1 : node.tier == MapTier::lit ? 0.55 : 0.28;
    if (!node.routing || node.tier == MapTier::lit || node.candidate) return 1;
    return 0.42;
}

double washOpacity(bool finding, bool areaMatches, bool routing) {
    if (finding && !areaMatches) return 0.4;
    return routing ? 0.7 : 1;
}

double readableScale(MapTier tier, double zoom) {
    if (tier == MapTier::label) return 1;
    if (zoom >= 0.85) return 1;
    // At zoom 0.7 the factor is about 1.21; below about 0.607 the cap holds, so nothing jumps at
    // 0.5, and a zoom of zero never divides.
    return zoom < 0.5 ? 1.4 : std::min(0.85 / zoom, 1.4);
}

}  // namespace vesk::map_motion
