// The comparison table's geometry and its keyboard cursor.
#include <gtest/gtest.h>

#include "core/comparison/comparison_grid.h"

namespace vesk {
namespace {

using Position = ComparisonGrid::Position;
using Direction = ComparisonGrid::Direction;

TEST(ComparisonGrid, TheCursorStepsWithoutWrapping) {
    struct Case {
        std::optional<Position> from;
        Direction direction;
        ComparisonGrid grid;
        std::optional<Position> to;
    };
    const Case cases[] = {
        {Position{0, 0}, Direction::up, {3, 2}, Position{0, 0}},
        {Position{0, 0}, Direction::left, {3, 2}, Position{0, 0}},
        {Position{2, 1}, Direction::down, {3, 2}, Position{2, 1}},
        {Position{2, 1}, Direction::right, {3, 2}, Position{2, 1}},
        {Position{1, 0}, Direction::right, {3, 2}, Position{1, 1}},
        {Position{1, 1}, Direction::up, {3, 2}, Position{0, 1}},
        {std::nullopt, Direction::down, {3, 2}, Position{0, 0}},
        {Position{1, 1}, Direction::down, {0, 2}, std::nullopt},
        {Position{1, 1}, Direction::down, {2, 0}, std::nullopt},
        {Position{5, 7}, Direction::left, {3, 2}, Position{2, 1}},
    };
    for (const auto& each : cases) EXPECT_EQ(ComparisonGrid::move(each.from, each.direction, each.grid), each.to);
}

TEST(ComparisonGrid, ColumnsShareTheWidthButNeverGoBelow132) {
    EXPECT_DOUBLE_EQ(ComparisonGrid::columnWidth(600, 1), 488);
    EXPECT_DOUBLE_EQ(ComparisonGrid::columnWidth(400, 3), 132) << "not 96";
    EXPECT_DOUBLE_EQ(ComparisonGrid::columnWidth(600, 0), 488) << "no columns count as one";
    EXPECT_DOUBLE_EQ(ComparisonGrid::columnWidth(812, 2), 350);
}

TEST(ComparisonGrid, TheFadeShowsUntilTheEndWithinOnePoint) {
    const double content = 112 + 3 * 132;  // three columns in a table 400 wide
    EXPECT_TRUE(ComparisonGrid::fades(content, 0, 400));
    EXPECT_TRUE(ComparisonGrid::fades(content, 106.5, 400));
    EXPECT_FALSE(ComparisonGrid::fades(content, 107, 400));
    EXPECT_FALSE(ComparisonGrid::fades(content, 108, 400));
    EXPECT_FALSE(ComparisonGrid::fades(600, 0, 600)) << "one column that fits";
}

TEST(ComparisonGrid, ARequestedColumnEndsAtTheVisibleEdge) {
    EXPECT_DOUBLE_EQ(ComparisonGrid::revealOffset(2, 132, 400, 108), 108) << "the last column: scrolled to the end";
    EXPECT_DOUBLE_EQ(ComparisonGrid::revealOffset(1, 132, 400, 108), 0) << "already in view at the left";
    EXPECT_DOUBLE_EQ(ComparisonGrid::revealOffset(4, 132, 400, 400), 372) << "112 + 5 × 132 − 400";
}

TEST(ComparisonGrid, PlaceholderBars) {
    const double labels[] = {54, 70, 46, 62};
    for (int n = 0; n < 4; ++n) EXPECT_DOUBLE_EQ(ComparisonGrid::labelBarWidth(n), labels[n]);
    const double twoCharacters[] = {0.62, 0.44, 0.7, 0.5};
    for (int n = 0; n < 4; ++n) EXPECT_DOUBLE_EQ(ComparisonGrid::barFraction("T1", n), twoCharacters[n]);
    EXPECT_DOUBLE_EQ(ComparisonGrid::barFraction("T10", 0), 0.44);
    for (int n = -4; n < 0; ++n) {
        EXPECT_DOUBLE_EQ(ComparisonGrid::labelBarWidth(n), labels[n + 4]) << n;
        EXPECT_DOUBLE_EQ(ComparisonGrid::barFraction("", n), ComparisonGrid::barFraction("", n + 4)) << n;
    }
}

}  // namespace
}  // namespace vesk
