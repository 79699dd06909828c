#pragma once
// The comparison views' stylesheet, added to the design system's once.

#include <gdk/gdk.h>
#include <graphene.h>
#include <gtkmm/widget.h>

#include "core/base/vesk_rgba.h"

namespace vesk::comparison_styles {

void install();
GdkRGBA gdk(const VeskRGBA& colour);
// A widget's border box in its own coordinates, which start at its content box.
graphene_rect_t borderBox(Gtk::Widget& widget);

}  // namespace vesk::comparison_styles
