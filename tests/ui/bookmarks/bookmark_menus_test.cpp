// The Bookmarks menu's generated part: folders, bookmarks and separators stand in the order kept.

#include <gtest/gtest.h>

#include <giomm/menu.h>

#include "core/bookmarks/bookmark_menu_tree.h"
#include "ui/bookmarks/bookmark_menus.h"

namespace vesk {
namespace {

// The menu's lines as text: items by label, submenus in brackets with their own lines, "|" between
// sections that both hold lines.
std::string lines(const Glib::RefPtr<Gio::MenuModel>& menu) {
    std::string out;
    for (int i = 0; i < menu->get_n_items(); ++i) {
        auto value = menu->get_item_attribute(i, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
        std::string label = value ? Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get() : "";
        std::string text;
        if (auto section = menu->get_item_link(i, Gio::MenuModel::Link::SECTION)) {
            text = lines(section);
            if (!text.empty() && !out.empty()) text = "| " + text;
        } else if (auto submenu = menu->get_item_link(i, Gio::MenuModel::Link::SUBMENU)) {
            text = "[" + label + ": " + lines(submenu) + "]";
        } else {
            text = label;
        }
        if (text.empty()) continue;
        if (!out.empty()) out += " ";
        out += text;
    }
    return out;
}

TEST(BookmarkMenus, TheMenuKeepsTheStoredOrder) {
    auto mark = [](std::string title, std::optional<std::string> folder) {
        return Bookmark{title, title, "https://" + title + ".example/", std::move(folder), std::nullopt};
    };
    BookmarkCollection collection{
        {mark("a", std::nullopt), mark("f", "F"), mark("b", std::nullopt), mark("h", "F"), mark("c", std::nullopt)},
        {},
        {{false, "F", "a", std::nullopt, std::nullopt},
         {true, std::nullopt, "b", std::nullopt, std::nullopt},
         {true, "F", "f", std::nullopt, std::nullopt}}};
    auto menu = Gio::Menu::create();
    auto fixed = Gio::Menu::create();
    fixed->append("Show All Bookmarks", "app.showAllBookmarks");
    menu->append_section(fixed);
    // Filled twice: the second replaces the first, and the menu's own items stay.
    for (int fill = 0; fill < 2; ++fill) {
        bookmark_menus::fillMenu(BookmarkMenuTree::make(collection), menu, 1, "app.openBookmark");
        EXPECT_EQ(lines(menu), "Show All Bookmarks | a [F: f | h] b | c");
        // Separators are lines between the menu's own sections, not sections inside one.
        EXPECT_EQ(menu->get_n_items(), 3);
    }
}

}  // namespace
}  // namespace vesk
