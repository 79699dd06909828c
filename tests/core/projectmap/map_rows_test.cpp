/*
 * Tests the search for a free place for a label among rectangles already on the map. The early
 * tests check single parts on small hand-made lists: one row's nearest spot, the steps toward a
 * target, each row's widest gap and the store of occupied rectangles. The last test joins them,
 * with the row widths and the store answering together. The widths have to be updated after the
 * store grows and before the next search.
 */
#include "core/projectmap/map_rows.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace vesk::map_rows {
namespace {

// A label 40 wide in a frame whose spots start between 12 and 500, its row's centre at the target's height.
Seeker label(double targetX, double zone = 0) { return {{40, 18}, zone, {targetX, 109}, 12, 500}; }

// A spot keeps 12 clear of a blocker at either side. With one from 180 to 240, the left spot is
// 180 - 12 - 40 = 128 and the right one 252; the wanted 180 is 52 from the first and 72 from the
// second, so 128 wins. A zone of 26 stretches the row's band upward until it meets a blocker
// ending at 80.
TEST(MapRows, TheNearestFreeSpotOfARow) {
    struct Case {
        const char* what;
        Seeker seeker;
        std::vector<Rect> near;
        std::optional<double> x;
    } cases[] = {
        {"an empty row centres on the target", label(200), {}, 180},
        {"a blocker on the way is passed", label(200), {{100, 95, 10, 28}}, 180},
        {"a blocker on the target: the nearer side", label(200), {{180, 95, 60, 28}}, 128},
        {"equally near sides: the left", label(200), {{170, 95, 60, 28}}, 118},
        {"a target past the last spot: the last spot", label(600), {}, 500},
        {"a full row has none", label(200), {{0, 95, 600, 28}}, std::nullopt},
        {"above the row, clear of a plain label", label(200), {{180, 60, 40, 20}}, 180},
        {"above the row, in a working node's band", label(200, 26), {{180, 60, 40, 20}}, 128},
    };
    for (const auto& each : cases) {
        // Each case needs a fresh Nearest, since the call only replaces a spot with a nearer one.
        Nearest nearest;
        nearestInRow(each.seeker, 100, each.near, nearest);
        std::optional<Rect> expected;
        if (each.x) expected = Rect{*each.x, 100, 40, 18};
        EXPECT_EQ(nearest.spot, expected) << each.what;
    }

    Nearest onTarget{Rect{160, 100, 40, 18}, 0};
    nearestInRow(label(200), 100, {}, onTarget);
    EXPECT_EQ(onTarget.spot, (Rect{160, 100, 40, 18})) << "nothing is nearer than a spot at no distance";
}

// Steps are 2 apart and count from the first spot at 12. Step 18 is x 48, whose right edge at 88
// leaves 12 before the blocker at 100. The target's spot, x 180, is step 84; a walk from 0 ends
// one short of it, at 83.
TEST(MapRows, TheLastFreeStepTowardTheTarget) {
    struct Case {
        const char* what;
        std::vector<Rect> near;
        double step, expected;
    } cases[] = {
        {"up to the target", {}, 0, 83},
        {"up to a blocker", {{100, 95, 10, 28}}, 0, 18},
        {"a step at the target stays", {}, 84, 84},
    };
    for (const auto& each : cases)
        EXPECT_EQ(lastFreeToward(label(200), each.near, each.step), each.expected) << each.what;
}

TEST(MapRows, TheWidestRunOfEachRow) {
    // Rows 40 to 60; a row's band runs from 8 above it to 8 below a label 18 high.
    Rect frame{0, 0, 300, 200};
    // Rows are 2 apart, so indexes 0, 3 and 10 are the rows at 40, 46 and 60. A blocker from 70 to
    // 80 misses the first band, 32 to 66, but meets the second, 38 to 72, leaving runs of 100 and
    // 150.
    struct Case {
        const char* what;
        std::vector<Rect> occupied;
        double at40, at46, at60;
    } cases[] = {
        {"nothing occupied", {}, 300, 300, 300},
        {"above every band", {{100, 0, 50, 10}}, 300, 300, 300},
        {"meets the lower bands", {{100, 70, 50, 10}}, 300, 150, 150},
        {"outside the frame across", {{400, 50, 50, 10}}, 300, 300, 300},
        {"two runs: the wider", {{100, 50, 50, 10}, {20, 50, 20, 10}}, 150, 150, 150},
    };
    for (const auto& each : cases) {
        RowRoom room(frame, 18, 0, 40, 60, each.occupied);
        // Stops the test here if the count is off, before the indexes below could read past the
        // end.
        ASSERT_EQ(room.rows().size(), 11u) << each.what;
        EXPECT_EQ(room.widest()[0], each.at40) << each.what;
        EXPECT_EQ(room.widest()[3], each.at46) << each.what;
        EXPECT_EQ(room.widest()[10], each.at60) << each.what;
    }

    std::vector<Rect> occupied;
    RowRoom room(frame, 18, 0, 40, 60, occupied);
    occupied.push_back({0, 70, 200, 10});
    room.update(occupied);
    EXPECT_EQ(room.widest()[0], 300) << "a row the new rectangle misses keeps its room";
    EXPECT_EQ(room.widest()[10], 100) << "a row it meets is swept again";
}

TEST(MapRows, WhatIsOccupied) {
    Occupied occupied;
    occupied.add({0, 0, 10, 100});
    occupied.add({50, 90, 10, 5});
    occupied.add({80, 20, 10, 10});
    EXPECT_TRUE(occupied.meets({5, 95, 2, 2})) << "a tall rectangle that starts far above";
    EXPECT_FALSE(occupied.meets({20, 95, 5, 5}));
    EXPECT_FALSE(occupied.meets({60, 90, 5, 5})) << "edges that touch do not meet";

    // The entry already in the list must be gone afterwards: meeting replaces the contents and
    // does not append.
    std::vector<Rect> near{{1, 1, 1, 1}};
    occupied.meeting({0, 10, 100, 85}, near);
    EXPECT_EQ(near, (std::vector<Rect>{{0, 0, 10, 100}, {80, 20, 10, 10}, {50, 90, 10, 5}})) << "by top";
}

// The blocker ends at 70 and the band starts 8 above its row, so the first clear row is at 78. The
// label, 40 wide, centres on 150 at x 130.
TEST(MapRows, TheNearestFreeSpotOverTheRows) {
    Rect frame{0, 0, 300, 200};
    Occupied occupied;
    occupied.add({0, 40, 300, 30});
    Seeker seeker{{40, 18}, 0, {150, 49}, 12, 248};
    RowRoom room(frame, 18, 0, 40, 150, occupied.all());
    EXPECT_EQ(nearestFree(seeker, room, occupied).spot, (Rect{130, 78, 40, 18})) << "the first row clear below";

    occupied.add({0, 70, 300, 200});
    room.update(occupied.all());
    EXPECT_FALSE(nearestFree(seeker, room, occupied).spot) << "no row has room";
}

}  // namespace
}  // namespace vesk::map_rows
