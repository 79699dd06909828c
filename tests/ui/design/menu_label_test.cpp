// Menu labels made from what users wrote, as GTK shows them in a real menu.

#include <gtest/gtest.h>
#include <giomm/menu.h>
#include <gtkmm/box.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/window.h>

#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/design/design_system.h"
#include "ui/design/menu_label.h"

namespace vesk::testing {
namespace {

// Checks that text passed through menu_label::verbatim reaches an open popover menu unchanged. GTK
// takes a single underscore in a menu label as the mark of a mnemonic and hides it, so the items
// are looked up by the text as written, underscores included.
TEST(MenuLabel, UnderscoresShowAsWrittenInAnOpenMenu) {
    DesignSystem::shared();
    const std::string written[] = {"my_notes.txt", "fix parse_args", "__init__.py", "plain"};
    auto model = Gio::Menu::create();
    for (const auto& text : written) model->append(menu_label::verbatim(text), "app.none");
    Gtk::Window window;
    Gtk::Box box;
    window.set_child(box);
    window.present();
    auto* menu = Gtk::make_managed<Gtk::PopoverMenu>(model);
    menu->set_parent(box);
    menu->popup();
    for (const auto& text : written)
        EXPECT_TRUE(runUntil([&] { return menuItem(*menu, text) != nullptr; })) << text;
    menu->popdown();
    // A popover attached with set_parent has to be detached by hand, and before box is destroyed.
    menu->unparent();
}

}  // namespace
}  // namespace vesk::testing
