/*
 * Checks the arithmetic of three card placements (equal grid columns, justified rows and flowing
 * pills) by comparing returned rectangles with worked numbers. The grid asks a callback for
 * heights once the column width is known, while the justified and flow layouts get their sizes up
 * front. In each case a row takes its tallest item's height, and the next row starts one gap below
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/projectsscreen/card_layouts.h"

namespace vesk::card_layouts {
namespace {

// Three 260-wide columns with two 18 gaps need 816, so 830 keeps three and 800 falls to two of
// (800 - 18) / 2 = 391. At 200 not even one minimum fits, yet one column remains and narrows to
// the full width.
TEST(CardLayouts, GridColumnsByWidth) {
    struct Case { double width; int columns; double columnWidth; };
    for (auto [width, columns, columnWidth] :
         {Case{1000, 3, (1000 - 36) / 3.0}, Case{830, 3, (830 - 36) / 3.0}, Case{800, 2, 391}, Case{200, 1, 200}}) {
        EXPECT_EQ(gridColumns(width, 260, 18), columns) << width;
        EXPECT_DOUBLE_EQ(gridColumnWidth(width, 260, 18), columnWidth) << width;
    }
    // Infinite and NaN widths must give one column, since converting such a quotient to an integer
    // is undefined in C++.
    EXPECT_EQ(gridColumns(std::numeric_limits<double>::infinity(), 260, 18), 1);
    EXPECT_EQ(gridColumns(std::nan(""), 260, 18), 1);
    EXPECT_DOUBLE_EQ(widthOf(std::nullopt), 960);
}

TEST(CardLayouts, GridRowsShareTheirTallestHeight) {
    std::vector<double> heights{80, 120, 95, 60, 60, 60, 70};
    double column = gridColumnWidth(1000, 260, 18);
    auto placed = grid(1000, 260, 18, heights.size(), [&](std::size_t i, double width) {
        EXPECT_DOUBLE_EQ(width, column);
        return heights[i];
    });
    ASSERT_EQ(placed.items.size(), 7u);
    // The first row's heights 80, 120 and 95 all become 120, so the second row starts at 120 + 18
    // = 138.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(placed.items[i], (Placement{i * (column + 18), 0, column, 120}));
    EXPECT_DOUBLE_EQ(placed.items[3].y, 138);
    EXPECT_EQ(placed.items[6], (Placement{0, 138 + 60 + 18, column, 70})) << "the last card keeps the column width";
    EXPECT_DOUBLE_EQ(placed.height, 120 + 18 + 60 + 18 + 70);
    EXPECT_DOUBLE_EQ(grid(1000, 260, 18, 0, [](std::size_t, double) { return 1.0; }).height, 0);
}

TEST(CardLayouts, JustifiedRowsBreakAndFillTheWidth) {
    // Two cards need 200 + 12 + 200 = 412; a third would make 624, over 600, so it opens a new
    // row.
    EXPECT_EQ(justifiedRows({200, 200, 200}, 600, 12), (std::vector<std::vector<std::size_t>>{{0, 1}, {2}}));
    EXPECT_EQ(justifiedRows({294, 294}, 600, 12), (std::vector<std::vector<std::size_t>>{{0, 1}})) << "exactly the width fits";
    EXPECT_EQ(justifiedRows({700, 100}, 600, 12), (std::vector<std::vector<std::size_t>>{{0}, {1}}));
    EXPECT_TRUE(justifiedRows({}, 600, 12).empty());

    auto placed = justified(600, 12, {200, 200, 200}, {96, 90, 96});
    // The 188 left over is split evenly, 200 + 94 = 294 each, and the second card starts at 294 +
    // 12 = 306.
    EXPECT_EQ(placed.items[0], (Placement{0, 0, 294, 96}));
    EXPECT_EQ(placed.items[1], (Placement{306, 0, 294, 96}));
    EXPECT_EQ(placed.items[2], (Placement{0, 108, 600, 96}));
    EXPECT_DOUBLE_EQ(placed.height, 96 + 12 + 96);
    auto wide = justified(600, 12, {700}, {96});
    EXPECT_EQ(wide.items[0].width, 600) << "a card wider than the row shrinks to it";
}

TEST(CardLayouts, FlowWrapsPillsAtTheirNaturalSize) {
    auto placed = flow(300, 8, {{120, 28}, {120, 28}, {120, 30}});
    EXPECT_EQ(placed.items[0], (Placement{0, 0, 120, 28}));
    EXPECT_EQ(placed.items[1], (Placement{128, 0, 120, 28}));
    // A third pill would end at 128 + 128 + 120 = 376, past 300, so it wraps to 28 + 8 = 36.
    EXPECT_EQ(placed.items[2], (Placement{0, 36, 120, 30}));
    EXPECT_DOUBLE_EQ(placed.height, 28 + 8 + 30);
    auto lone = flow(100, 8, {{400, 28}, {50, 28}});
    EXPECT_EQ(lone.items[0], (Placement{0, 0, 400, 28})) << "overflows at its natural width";
    EXPECT_EQ(lone.items[1].y, 36);
    EXPECT_DOUBLE_EQ(flow(100, 8, {}).height, 0);
}

}  // namespace
}  // namespace vesk::card_layouts
