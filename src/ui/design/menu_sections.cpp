/*
 * Turns nested tables into a Gio menu model; an empty section is still appended, and an empty
 * table gives an empty menu.
 */
#include "ui/design/menu_sections.h"

namespace vesk {

Glib::RefPtr<Gio::Menu> menuOfSections(const std::vector<MenuSection>& sections) {
    auto menu = Gio::Menu::create();
    for (const MenuSection& entries : sections) {
        auto section = Gio::Menu::create();
        for (const MenuEntry& entry : entries) section->append(entry.label, entry.action);
        menu->append_section(section);
    }
    return menu;
}

}  // namespace vesk
