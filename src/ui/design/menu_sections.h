#pragma once
// Menus written as tables: sections of labelled actions.

#include <string>
#include <vector>

#include <giomm/menu.h>

namespace vesk {

struct MenuEntry {
    std::string label;
    std::string action;  // a detailed action name, "group.name"
};
using MenuSection = std::vector<MenuEntry>;

// A menu holding `sections` in order, each set off from the next.
Glib::RefPtr<Gio::Menu> menuOfSections(const std::vector<MenuSection>& sections);

}  // namespace vesk
