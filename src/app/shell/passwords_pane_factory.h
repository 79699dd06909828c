#pragma once
// The Passwords pane of the settings window, made over the application's password manager.

#include <gtkmm/widget.h>

namespace vesk::passwords_pane {

// A new pane, managed: the settings window's page holds it.
Gtk::Widget* make();

}  // namespace vesk::passwords_pane
