#pragma once
// The tab row menu and the group menu as menu models over the wall's actions ("wall.<name>",
// each taking the tab or group it acts on), and the action group that carries them out.

#include <optional>
#include <string>

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/popovermenu.h>

#include "core/wallscreen/wall_model.h"

namespace vesk::wall_menus {

inline constexpr const char* kPrefix = "wall";

Glib::RefPtr<Gio::Menu> tabRowMenu(const TabPointer& tab, WallModel& wall, const std::optional<std::string>& groupID);
Glib::RefPtr<Gio::Menu> groupMenu(const ManualTabGroup& group, WallModel& wall);
// The colour items of the group menu as shown: each pigment's swatch beside its name.
void addSwatches(Gtk::PopoverMenu& popover, const ManualTabGroup& group);
// The actions behind both menus; insert them on a widget above the rows as "wall".
Glib::RefPtr<Gio::SimpleActionGroup> actions(WallModel& wall);

// The colour names of the group menu, in pigment order.
std::string pigmentTitle(SealPigment pigment);

}  // namespace vesk::wall_menus
