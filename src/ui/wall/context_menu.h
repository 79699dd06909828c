#pragma once
// A widget's context menu: button 3 opens it at the pointer, the Menu key and Shift+F10 at the
// widget's middle. The menu is built when it opens and removed once it closed.

#include <functional>

#include <giomm/menumodel.h>
#include <gtkmm/widget.h>

namespace vesk::context_menu {

using MenuMaker = std::function<Glib::RefPtr<Gio::MenuModel>()>;

// Opens a menu pointing at (x, y) of the widget.
void popUp(Gtk::Widget& widget, const Glib::RefPtr<Gio::MenuModel>& menu, double x, double y);
// `enabled` (when given) may refuse, e.g. while the widget edits text.
void attach(Gtk::Widget& widget, MenuMaker menu, std::function<bool()> enabled = {});

}  // namespace vesk::context_menu
