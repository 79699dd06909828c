#pragma once
// The wall's tab and group menus as the rail and the band ask for them; the window root fills
// them in from its wall menus.

#include <functional>
#include <optional>
#include <string>

#include <giomm/menu.h>

#include "core/browser/browser_model.h"

namespace vesk {

struct TabMenus {
    std::function<Glib::RefPtr<Gio::Menu>(const TabPointer& tab, const std::optional<std::string>& groupID)> tab;
    std::function<Glib::RefPtr<Gio::Menu>(const ManualTabGroup& group)> group;
};

}  // namespace vesk
