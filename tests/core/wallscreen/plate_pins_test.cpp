// The plate's pin tiles: capacity per plate size, the "+N" tile, the drop slot and the pin area.

#include <gtest/gtest.h>

#include "core/wallscreen/plate_pins.h"

namespace vesk {
namespace {

using Kind = PlatePins::Tile::Kind;
using PlateSize = WindowLayout::PlateSize;

std::string kinds(const PlatePins& pins) {
    std::string out;
    for (const auto& tile : pins.tiles) {
        out += tile.kind == Kind::pin ? "p" : tile.kind == Kind::dropSlot ? "_" : "+" + std::to_string(tile.index);
    }
    return out;
}

TEST(PlatePins, CapacityOverflowAndDropSlotPerPlateSize) {
    struct Case {
        PlateSize size;
        double width;
        int pinIDs, tabs;
        bool dropSlot;
        std::string tiles;
        double area;
    };
    const Case cases[] = {
        {PlateSize::regular, 240, 0, 0, false, "", 34},
        {PlateSize::regular, 240, 0, 0, true, "_", 34},
        {PlateSize::regular, 240, 8, 8, false, "pppppppp", 74},
        {PlateSize::regular, 240, 8, 8, true, "pppppppp", 74},  // full: no slot while dragging
        {PlateSize::regular, 240, 9, 9, false, "ppppppp+2", 74},
        {PlateSize::regular, 240, 4, 4, true, "pppp_", 74},  // the slot opens a second row
        {PlateSize::regular, 240, 4, 3, false, "ppp", 34},   // a gone tab still counts for the area
        {PlateSize::short_, 240, 5, 5, false, "ppp+2", 34},
        {PlateSize::short_, 240, 3, 3, true, "ppp_", 34},
        {PlateSize::slim, 240, 6, 6, true, "ppp+3", 26},  // four slots at 240; never a slot
        {PlateSize::slim, 120, 2, 2, false, "+2", 26},    // one slot
        {PlateSize::slim, 120, 1, 1, false, "p", 26},
    };
    for (const Case& c : cases) {
        auto pins = PlatePins::make(c.size, {c.width, 124}, c.pinIDs, c.tabs, c.dropSlot);
        EXPECT_EQ(kinds(pins), c.tiles) << c.pinIDs << " pins, width " << c.width;
        EXPECT_EQ(pins.areaHeight, c.area) << c.pinIDs << " pins";
    }
}

TEST(PlatePins, GridSitsAtThePlatesFootInFourColumns) {
    auto pins = PlatePins::make(PlateSize::regular, {240, 164}, 6, 6, false);
    ASSERT_EQ(pins.tiles.size(), 6u);
    EXPECT_EQ(pins.tiles[0].frame, (Rect{8, 164 - 8 - 74, 51.5, 34}));
    EXPECT_EQ(pins.tiles[3].frame.x, 8 + 3 * 57.5);
    EXPECT_EQ(pins.tiles[4].frame, (Rect{8, 164 - 8 - 74 + 40, 51.5, 34}));
    auto slim = PlatePins::make(PlateSize::slim, {240, 44}, 2, 2, false);
    EXPECT_EQ(slim.tiles[1].frame, (Rect{WindowLayout::slimPinsX + 30, 9, 26, 26}));
    EXPECT_EQ(slim.tiles[1].radius, 7);
}

}  // namespace
}  // namespace vesk
