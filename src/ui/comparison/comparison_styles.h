#pragma once
// The comparison views' stylesheet, added to the design system's once.

#include <gdk/gdk.h>

#include "core/base/vesk_rgba.h"

namespace vesk::comparison_styles {

void install();
GdkRGBA gdk(const VeskRGBA& colour);

}  // namespace vesk::comparison_styles
