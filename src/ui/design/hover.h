#pragma once
// Follows the pointer in and out of a widget.

#include <functional>

#include <gtkmm/widget.h>

namespace vesk {

// Calls `changed` with true when the pointer enters `widget` and with false when it leaves.
void onHover(Gtk::Widget& widget, std::function<void(bool inside)> changed);

}  // namespace vesk
