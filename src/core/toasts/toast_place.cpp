#include "core/toasts/toast_place.h"

#include <algorithm>

namespace vesk::toast_place {
namespace {

constexpr double kAboveControl = 8;  // between lifted toasts and the control under them

bool coversNone(const Rect& place, const std::vector<Rect>& controls) {
    return std::none_of(controls.begin(), controls.end(),
                        [&place](const Rect& control) { return place.intersects(control); });
}

}  // namespace

Point clear(Size room, Size toasts, double inset, const std::vector<Rect>& controls) {
    const double bottom = room.height - toasts.height;
    const Point middle{(room.width - toasts.width) / 2, bottom};
    for (Point at : {middle, Point{inset, bottom}, Point{room.width - toasts.width - inset, bottom}}) {
        if (coversNone({at.x, at.y, toasts.width, toasts.height}, controls)) return at;
    }
    // Up past each control in the way, while the room lasts.
    Rect lifted{middle.x, middle.y, toasts.width, toasts.height};
    while (lifted.y >= 0) {
        bool covered = false;
        double top = lifted.maxY();
        for (const Rect& control : controls) {
            if (!lifted.intersects(control)) continue;
            covered = true;
            top = std::min(top, control.y);
        }
        if (!covered) return {lifted.x, lifted.y};
        lifted.y = top - kAboveControl - toasts.height;
    }
    return middle;
}

}  // namespace vesk::toast_place
