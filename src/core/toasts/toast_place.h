#pragma once
// Where a window's toasts stand in their room so that they lie over none of its controls.

#include <vector>

#include "core/base/geometry.h"

namespace vesk::toast_place {

// The toasts' top-left corner in a room of `room`: at the bottom in the middle, else at the
// bottom `inset` from either side, else lifted in the middle 8 points above the controls they
// would cover; the bottom middle when no place is clear. `controls` are in the room's coordinates.
Point clear(Size room, Size toasts, double inset, const std::vector<Rect>& controls);

}  // namespace vesk::toast_place
