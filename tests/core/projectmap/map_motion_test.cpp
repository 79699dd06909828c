/*
 * Tests the arithmetic behind moving, fading and resizing map nodes, one table of cases for each
 * function. A loop passes a row's inputs to the function and compares the result with a value
 * worked out by hand. No state passes between rows, so they can be added or reordered freely. The
 * row's name goes into the failure message and is what tells which case broke.
 */
#include "core/projectmap/map_motion.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Position runs on a straight line, from + (to - from) * progress, and is not clamped: at 1.1, x
// is 200 * 1.1 = 220 and y is -40 * 1.1 = -44. Width and height are the target's at every
// progress, even 0.
TEST(MapMotion, MovingNodeFollowsProgressAndTakesTheTargetSizeAtOnce) {
    const Rect from{0, 0, 100, 30}, to{200, -40, 140, 44};
    struct Case {
        double progress;
        Rect expected;
        const char* name;
    };
    const std::vector<Case> cases{
        {0, {0, 0, 140, 44}, "at the start: the old place, the new size"},
        {0.5, {100, -20, 140, 44}, "half way"},
        {1, to, "arrived"},
        {1.1, {220, -44, 140, 44}, "a spring's overshoot carries past the target"},
    };
    for (const auto& c : cases) {
        Rect at = map_motion::between(from, to, c.progress);
        EXPECT_NEAR(at.x, c.expected.x, 1e-9) << c.name;
        EXPECT_NEAR(at.y, c.expected.y, 1e-9) << c.name;
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((Size{at.width, at.height}), (Size{c.expected.width, c.expected.height})) << c.name;
    }
}

// The delay grows by 0.008 for each 24 points between the node's middle and the area's, rounded to
// whole steps: 36 / 24 = 1.5 gives two steps, 11 / 24 = 0.46 gives none. It stops at 30 steps, 30
// * 0.008 = 0.24.
TEST(MapMotion, ArrangingWaveStartsFromTheAreasMiddleAndIsCapped) {
    const Rect area{0, 0, 400, 200};  // middle at 200, 100
    // Cases give the node's middle, because distance is measured from there and not from the
    // corner.
    auto nodeAt = [](double midX, double midY) { return Rect{midX - 50, midY - 15, 100, 30}; };
    struct Case {
        Rect target;
        double delay;
        const char* name;
    };
    const std::vector<Case> cases{
        {nodeAt(200, 100), 0, "in the middle: at once"},
        {nodeAt(224, 100), 0.008, "24 points out: one step"},
        {nodeAt(200, 136), 0.016, "36 points rounds to two steps"},
        {nodeAt(211, 100), 0, "under half a step rounds to none"},
        {nodeAt(200 + 24 * 30, 100), 0.24, "30 steps is the cap"},
        {nodeAt(5000, 3000), 0.24, "far away stays at the cap"},
    };
    for (const auto& c : cases) EXPECT_NEAR(map_motion::tidyDelay(c.target, area), c.delay, 1e-12) << c.name;
}

TEST(MapMotion, NodeOpacityWhileFindingAndDuringRoutePreviews) {
    using map_motion::NodeShowing;
    struct Case {
        NodeShowing node;
        double opacity;
        const char* name;
    };
    // The flags go by position: a find is on, the node matches it, a route preview is on, the node
    // is a candidate. Reordering those fields would still compile but change what the rows mean.
    const std::vector<Case> cases{
        {{MapTier::card}, 1, "nothing shows"},
        {{MapTier::card, true, true}, 1, "a match"},
        {{MapTier::card, true, false}, 0.28, "no match"},
        {{MapTier::label, true, false}, 0.28, "a label without a match"},
        {{MapTier::lit, true, false}, 0.55, "a lit node without a match stays brighter"},
        {{MapTier::card, false, false, true, true}, 1, "a route's candidate"},
        {{MapTier::card, false, false, true, false}, 0.42, "not a candidate"},
        {{MapTier::lit, false, false, true, false}, 1, "lit nodes stay through a route preview"},
        {{MapTier::card, true, true, true, false}, 1, "a find outranks the route preview"},
        {{MapTier::card, true, false, true, true}, 0.28, "a candidate not matching the find fades"},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(map_motion::nodeOpacity(c.node), c.opacity) << c.name;
}

// A find that misses the area decides first, and the dimming does not multiply: with a route
// preview as well the result stays 0.4, not 0.4 * 0.7.
TEST(MapMotion, WashOpacity) {
    struct Case {
        bool finding, areaMatches, routing;
        double opacity;
        const char* name;
    };
    const std::vector<Case> cases{
        {false, true, false, 1, "plain"},
        {true, true, false, 1, "a find that reaches the area"},
        {true, false, false, 0.4, "a find that leaves the area out"},
        {false, true, true, 0.7, "a route preview"},
        {true, false, true, 0.4, "left out of a find during a route preview"},
        {false, false, false, 1, "no find: matching does not count"},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(map_motion::washOpacity(c.finding, c.areaMatches, c.routing), c.opacity) << c.name;
}

TEST(MapMotion, ReadableScaleKeepsCardsAndLitNodesLegibleWhenZoomedOut) {
    struct Case {
        MapTier tier;
        double zoom, scale;
        const char* name;
    };
    const std::vector<Case> cases{
        {MapTier::card, 2.0, 1, "zoomed in"},
        {MapTier::card, 0.85, 1, "at 85 %"},
        {MapTier::card, 0.7, 0.85 / 0.7, "below 85 %: the size at 85 %"},
        {MapTier::lit, 0.75, 0.85 / 0.75, "lit nodes as cards"},
        {MapTier::card, 0.55, 1.4, "never more than 1.4 (85 % would need 1.55)"},
        {MapTier::card, 0.6, 1.4, "the cap already holds at 60 %"},
        {MapTier::card, 0.5, 1.4, "at the smallest zoom"},
        {MapTier::card, 0.3, 1.4, "below the smallest zoom"},
        {MapTier::label, 0.5, 1, "labels scale with the map"},
    };
    for (const auto& c : cases) EXPECT_NEAR(map_motion::readableScale(c.tier, c.zoom), c.scale, 1e-9) << c.name;
}

}  // namespace
}  // namespace vesk
