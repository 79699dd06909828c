#pragma once
// Rounded fills and inner lines in design tokens, drawn into a snapshot.

#include <gtkmm/snapshot.h>
#include <gtkmm/widget.h>

#include "ui/design/metrics.h"
#include "ui/design/vesk_color.h"

namespace vesk::wall_drawing {

VeskRGBA colour(const Gtk::Widget& widget, VeskColor color);
void fill(const Glib::RefPtr<Gtk::Snapshot>& snapshot, double x, double y, double w, double h, double radius, VeskRGBA colour);
// A line of `width` inside the rounded rectangle's border.
void innerLine(const Glib::RefPtr<Gtk::Snapshot>& snapshot, double x, double y, double w, double h, double radius,
               double width, VeskRGBA colour);
// A soft drop shadow under a rounded rectangle.
void shadow(const Glib::RefPtr<Gtk::Snapshot>& snapshot, double x, double y, double w, double h, double radius,
            double dy, double blur, VeskRGBA colour);

// The design system's shadows of an elevation level under a rounded rectangle, in the widget's appearance.
void elevation(const Glib::RefPtr<Gtk::Snapshot>& snapshot, const Gtk::Widget& widget, double x, double y, double w, double h,
               double radius, VeskElevation level);

}  // namespace vesk::wall_drawing
