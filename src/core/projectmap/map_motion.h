#pragma once
// The projects map's motion rules that are plain arithmetic: where a moving node is along its
// animation, when it starts in the wave of a new arrangement, and the opacities and sizes nodes
// and washes move to. The animations themselves (springs, curves, fades) are the design system's.

#include "core/base/geometry.h"
#include "core/projectmap/map_layout.h"

namespace vesk::map_motion {

// A node moving from `from` to `to`, `progress` along its animation (0 at the start, 1 there;
// a spring may pass 1): its place follows the progress, its size is the target's at once.
Rect between(const Rect& from, const Rect& to, double progress);

// Seconds a node waits in the wave of a new arrangement: 8 ms per 24 points from the middle of its
// area's frame to the middle of its new place, at most 0.24 s.
double tidyDelay(const Rect& target, const Rect& areaFrame);

// What a node's opacity depends on: a find shows (and the node matches it), a route preview shows
// (and the node is one of its candidates).
struct NodeShowing {
    MapTier tier = MapTier::label;
    bool finding = false, matched = false;
    bool routing = false, candidate = false;
};
// While finding, nodes that do not match fade (lit ones less); during a route preview, nodes that are
// not candidates fade, lit ones stay.
double nodeOpacity(const NodeShowing& node);

// An area's wash: dimmed while a find leaves the area out, a little under a route preview.
double washOpacity(bool finding, bool areaMatches, bool routing);

// Lit and card nodes keep a readable size on a map zoomed out below 85 %, at most 1.4 times; labels
// scale with the map.
double readableScale(MapTier tier, double zoom);

}  // namespace vesk::map_motion
