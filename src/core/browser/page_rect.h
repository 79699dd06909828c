#pragma once

namespace vesk {

// A box in CSS pixels of the viewport.
struct PageRect {
    double x = 0, y = 0, width = 0, height = 0;
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    bool operator==(const PageRect&) const = default;
};

}  // namespace vesk
