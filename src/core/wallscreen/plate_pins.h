#pragma once
// Where the painting plate puts its pinned tabs: the tiles that fit its size, the tile that counts
// the rest ("+N") and the empty slot a dragged tab would land in, in plate coordinates.

#include <vector>

#include "core/wallscreen/window_layout.h"

namespace vesk {

struct PlatePins {
    struct Tile {
        enum class Kind { pin, overflow, dropSlot };
        Kind kind = Kind::pin;
        int index = 0;  // pin: among the pinned tabs that resolve; overflow: the hidden count
        Rect frame;
        double radius = 8;
        bool operator==(const Tile&) const = default;
    };

    std::vector<Tile> tiles;
    double areaHeight = 34;  // the grid's height; hovering there shows no painting label

    // `pinIDs` counts every pinned id, `tabs` those whose tab still exists; `dropSlot` while a dragged
    // tab is over a pin slot.
    static PlatePins make(WindowLayout::PlateSize plateSize, Size plate, int pinIDs, int tabs, bool dropSlot);
    // 34, or 74 when the pins and a drop slot need two rows (never on the short plate).
    static double pinAreaHeight(WindowLayout::PlateSize plateSize, int pinIDs, bool dropSlot);
};

}  // namespace vesk
