/*
 * Checks the geometry of a card layout and of a row that wraps its items, against numbers worked
 * out for given widths. Cards are placed into columns, but their frames come back in the order of
 * the roles passed in, and the total height is read from those frames. For the wrapping row,
 * arrange makes the lines first, and size and place then work on its result.
 */
#include "core/startpagescreen/salon_layout.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Content this low leaves the minimum height of each card size in charge: 146 for small, 213 for
// medium.
const auto kShort = [](int, double) { return 10.0; };

// Three columns start at a width of 900 and two at 640. Columns and gaps fill the width: 446 + 14
// + 306 + 14 + 320 = 1100.
TEST(SalonLayout, ColumnWidthsByWidth) {
    const std::pair<double, std::vector<double>> cases[] = {
        {1100, {446, 306, 320}}, {900, {362, 249, 261}}, {899, {513, 372}}, {800, {456, 330}},
        {640, {363, 263}},       {639, {639}},           {0, {0}},
    };
    for (const auto& [width, widths] : cases) EXPECT_EQ(SalonLayout::columnWidths(width, 14), widths) << width;
    // The third column takes what is left, so the columns never overrun the width.
    for (double width = 900; width < 1400; width += 0.5) {
        auto w = SalonLayout::columnWidths(width, 14);
        EXPECT_DOUBLE_EQ(w[0] + w[1] + w[2] + 28, width) << width;
    }
}

TEST(SalonLayout, ThreeColumnsPlaceCardsShortestFirstAndTheLitCardBeside) {
    using R = SalonRole;
    const std::vector<R> roles{R::lit(), R::card(StartCardSize::medium), R::card(StartCardSize::medium),
                               R::card(StartCardSize::medium)};
    // The last medium card finds both columns 213 high and goes left, at 213 + 14 = 227, ending at
    // 440. The third column begins at 446 + 14 + 306 + 14 = 780.
    auto frames = SalonLayout::frames(1100, roles, 14, kShort);
    EXPECT_EQ(frames[1], (SalonFrame{0, 0, 446, 213}));
    EXPECT_EQ(frames[2], (SalonFrame{460, 0, 306, 213}));
    EXPECT_EQ(frames[3], (SalonFrame{0, 227, 446, 213}));
    EXPECT_EQ(frames[0], (SalonFrame{780, 0, 320, 440})) << "down to the taller column's bottom";
    EXPECT_EQ(SalonLayout::height(frames), 440);
    auto tall = SalonLayout::frames(1100, roles, 14, [](int i, double) { return i == 0 ? 900.0 : 10.0; });
    EXPECT_EQ(tall[0].height, 900);

    // A wide card spans the first two columns below the lower of them.
    auto wide = SalonLayout::frames(1100, {R::card(StartCardSize::large), R::wide(), R::card(StartCardSize::small)}, 14,
                                    kShort);
    // The large card ends at 440, so the wide one starts at 454 and measures 446 + 14 + 306 = 766
    // across.
    EXPECT_EQ(wide[1], (SalonFrame{0, 454, 766, 146}));
    EXPECT_EQ(wide[2], (SalonFrame{780, 0, 320, 146})) << "the empty third column is the shortest";
}

TEST(SalonLayout, FewerColumnsPutTheLitCardFirstOrSecond) {
    using R = SalonRole;
    const std::vector<R> roles{R::card(StartCardSize::small), R::card(StartCardSize::small), R::lit()};
    auto two = SalonLayout::frames(800, roles, 14, kShort);
    EXPECT_EQ(two[2], (SalonFrame{470, 0, 330, 146}));
    EXPECT_EQ(two[0], (SalonFrame{0, 0, 456, 146}));
    EXPECT_EQ(two[1], (SalonFrame{0, 160, 456, 146})) << "ties stay left";
    // In a single column the lit card moves up to second place, although it is last among the
    // roles.
    auto one = SalonLayout::frames(500, roles, 14, kShort);
    EXPECT_EQ(one[0].y, 0);
    EXPECT_EQ(one[2].y, 160);
    EXPECT_EQ(one[1].y, 320);
    EXPECT_EQ(SalonLayout::frames(500, {R::lit()}, 14, kShort)[0], (SalonFrame{0, 0, 500, 146}));
    EXPECT_EQ(SalonLayout::height(SalonLayout::frames(500, {}, 14, kShort)), 0);
}

TEST(FactsFlowRow, WrapsItemsIntoLines) {
    const std::vector<FactsFlowRow::Size> items{{50, 10}, {40, 20}, {100, 12}, {300, 8}};
    // An item wider than the line, such as the 300 here, gets a line of its own and keeps its
    // width.
    auto rows = FactsFlowRow::arrange(200, items, 10);
    // 50 + 10 + 40 + 10 + 100 = 210 > 200; an item exactly filling a line stays on it.
    EXPECT_EQ(rows, (std::vector<FactsFlowRow::Row>{{{0, 1}, 100, 20}, {{2}, 100, 12}, {{3}, 300, 8}}));
    EXPECT_EQ(FactsFlowRow::arrange(210, items, 10)[0].indices, (std::vector<int>{0, 1, 2}));
    // The width is held to the 200 available despite the line of 300. Three lines have two gaps of
    // 4 between them.
    auto size = FactsFlowRow::size(rows, 200, 4);
    EXPECT_EQ(size.width, 200);
    EXPECT_EQ(size.height, 20 + 12 + 8 + 8);
    auto placed = FactsFlowRow::place(rows, items, 10, 4);
    // Items are centred in the height of their line: (20 - 10) / 2 = 5.
    EXPECT_EQ(placed[0], (FactsFlowRow::Placed{0, 5}));
    EXPECT_EQ(placed[1], (FactsFlowRow::Placed{60, 0}));
    EXPECT_EQ(placed[2], (FactsFlowRow::Placed{0, 24}));
    EXPECT_TRUE(FactsFlowRow::arrange(100, {}, 10).empty());
    EXPECT_EQ(FactsFlowRow::size({}, 100, 4).height, 0);
}

}  // namespace
}  // namespace vesk
