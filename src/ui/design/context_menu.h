#pragma once
// A widget's context menu: button 3 opens it at the pointer, the Menu key and Shift+F10 at the
// widget's middle. The menu is built when it opens and removed once it closed.

#include <functional>

#include <giomm/menumodel.h>
#include <sigc++/connection.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/widget.h>

namespace vesk::context_menu {

using MenuMaker = std::function<Glib::RefPtr<Gio::MenuModel>()>;
// Puts in the widgets of the model's "custom" items.
using Decorate = std::function<void(Gtk::PopoverMenu&)>;

// Opens a menu pointing at (x, y) of the widget.
Gtk::PopoverMenu& popUp(Gtk::Widget& widget, const Glib::RefPtr<Gio::MenuModel>& menu, double x, double y,
                        const Decorate& decorate = {});
// Lets go of the widget's menus; for a widget that opens them with popUp alone, when GTK disposes it.
void dropAll(Gtk::Widget& widget);
// `enabled` (when given) may refuse, e.g. while the widget edits text; a maker that gives no menu opens none.
void attach(Gtk::Widget& widget, MenuMaker menu, std::function<bool()> enabled = {}, Decorate decorate = {});

// Tells whether any popover menu of the widget's window is open: menu-bar menus, menu buttons and
// context menus alike; true as the first opens, false as the last closes. Cut with the connection.
sigc::connection watchOpenMenus(Gtk::Widget& root, std::function<void(bool open)> changed);

}  // namespace vesk::context_menu
