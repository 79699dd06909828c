#pragma once
// Free space in a row of widgets.

#include <gtkmm/widget.h>

namespace vesk {

// A widget that takes the free width of its row, at least `minimum` points wide.
Gtk::Widget* spacer(int minimum = 0);

}  // namespace vesk
