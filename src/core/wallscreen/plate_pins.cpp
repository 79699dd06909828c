#include "core/wallscreen/plate_pins.h"

namespace vesk {

using PlateSize = WindowLayout::PlateSize;

double PlatePins::pinAreaHeight(PlateSize plateSize, int pinIDs, bool dropSlot) {
    if (plateSize == PlateSize::slim) return 26;
    const int rows = plateSize == PlateSize::short_ ? 1 : (pinIDs + (dropSlot ? 1 : 0) > 4 ? 2 : 1);
    return 34.0 * rows + 6.0 * (rows - 1);
}

PlatePins PlatePins::make(PlateSize plateSize, Size plate, int pinIDs, int tabs, bool dropSlot) {
    PlatePins out;
    out.areaHeight = pinAreaHeight(plateSize, pinIDs, dropSlot);
    if (plateSize == PlateSize::slim) {
        const int slots = WindowLayout::slimPinSlots(plate.width);
        const int shown = tabs <= slots ? tabs : slots - 1;
        double x = WindowLayout::slimPinsX;
        for (int i = 0; i < shown; ++i, x += 30) out.tiles.push_back({Tile::Kind::pin, i, {x, 9, 26, 26}, 7});
        if (tabs > slots) out.tiles.push_back({Tile::Kind::overflow, tabs - shown, {x, 9, 26, 26}, 7});
        return out;
    }
    const int capacity = plateSize == PlateSize::short_ ? 4 : 8;
    const int shown = tabs <= capacity ? tabs : capacity - 1;
    const double width = (plate.width - 34) / 4, top = plate.height - 8 - out.areaHeight;
    auto cell = [&](int i) { return Rect{8 + (i % 4) * (width + 6), top + (i / 4) * 40.0, width, 34}; };
    for (int i = 0; i < shown; ++i) out.tiles.push_back({Tile::Kind::pin, i, cell(i), 8});
    int next = shown;
    if (tabs > capacity) out.tiles.push_back({Tile::Kind::overflow, tabs - shown, cell(next++), 8});
    if (dropSlot && tabs < capacity) out.tiles.push_back({Tile::Kind::dropSlot, 0, cell(next), 8});
    return out;
}

}  // namespace vesk
