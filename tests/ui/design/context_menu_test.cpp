// A widget's context menu as a user meets it: nothing of the widget's own lies over its items.

#include <giomm/menu.h>
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/design/context_menu.h"
#include "ui/design/design_system.h"

namespace vesk::testing {
namespace {

// What GTK shows over the item: the tooltip of the nearest ancestor that has one.
Gtk::Widget* tooltipOwner(Gtk::Widget* item) {
    for (Gtk::Widget* at = item; at; at = at->get_parent()) {
        if (at->get_has_tooltip()) return at;
    }
    return nullptr;
}

TEST(ContextMenu, TheWidgetsTooltipRestsWhileItsMenuIsOpen) {
    DesignSystem::shared();
    auto model = Gio::Menu::create();
    model->append("Open in New Tab", "app.none");
    model->append("Copy Link", "app.none");
    Gtk::Window window;
    Gtk::Button row("A page");
    row.set_tooltip_text("https://example.com/a-long-address");
    window.set_child(row);
    window.present();
    ASSERT_TRUE(runUntil([&] { return row.get_mapped(); }));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Gtk::PopoverMenu& menu = context_menu::popUp(row, model, 10, 10);
        Gtk::Widget* item = nullptr;
        ASSERT_TRUE(runUntil([&] { return (item = menuItem(menu, "Open in New Tab")) && item->get_mapped(); }));
        EXPECT_EQ(tooltipOwner(item), nullptr) << "the row's address would cover the menu's first item";
        menu.popdown();
        ASSERT_TRUE(runUntil([&] { return !menu.get_visible(); }));
        EXPECT_TRUE(row.get_has_tooltip()) << "the row shows its address again";
        EXPECT_EQ(row.get_tooltip_text(), "https://example.com/a-long-address");
    }
    context_menu::dropAll(row);
}

}  // namespace
}  // namespace vesk::testing
