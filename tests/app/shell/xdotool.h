#pragma once
// Real input on a shown window through xdotool.

#include <string>

#include <gtkmm/window.h>

namespace vesk::testing {

// Focuses the window and runs xdotool actions on it ("%1" in them names it); fails the test when
// xdotool does.
void xdotool(Gtk::Window& window, std::string actions);

}  // namespace vesk::testing
