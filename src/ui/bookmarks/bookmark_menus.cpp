/*
 * Builds the menus that show bookmarks and the actions their items name. Menus for folders and for
 * the bar's overflow are made as plain menu models first; addBookmarkRows() then walks such a
 * model and puts a button with an icon into the popover for each marked item, so the rows must be
 * added to a popover made from the same model. A folder's button builds its own menu when clicked.
 * The actions take one string, a URL or a bookmark id, and do nothing once the browser model is
 * gone. fillMenu() works apart from this, turning a whole bookmark tree into nested submenus
 * without custom rows.
 */
#include "ui/bookmarks/bookmark_menus.h"

#include <optional>

#include <gdkmm/clipboard.h>
#include <gdkmm/display.h>
#include <gdkmm/seat.h>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "core/bookmarks/bookmark_menu_tree.h"
#include "ui/design/accessibility.h"
#include "ui/design/context_menu.h"
#include "ui/design/favicon.h"
#include "ui/design/menu_label.h"
#include "ui/design/symbols.h"
#include "ui/design/vesk_color.h"

namespace vesk::bookmark_menus {
namespace {

// Without components the path itself serves as the name, so back() is not called on an empty
// vector.
std::string lastName(const std::string& path) {
    auto names = BookmarkCollection::components(path);
    return names.empty() ? path : names.back();
}

// The prefixes keep the ids of bookmarks and folders apart within one popover and tell addRows()
// which kind of row to make. The two attributes carry the plain title and the folder's path
// through the menu model to that function.
constexpr const char* kRowPrefix = "bookmark-";
constexpr const char* kFolderPrefix = "folder-";
constexpr const char* kTitleAttribute = "vesk-title";
constexpr const char* kFolderAttribute = "vesk-folder";

// GTK's menu items show no icon beside a title and no tooltip, so bookmarks and folders come as
// rows the popover puts in; a folder's row opens its own menu beside it.
Glib::RefPtr<Gio::MenuItem> bookmarkItem(const Bookmark& bookmark) {
    const std::string title = BookmarkMenuTree::title(bookmark);
    auto item = Gio::MenuItem::create(menu_label::verbatim(title), "");
    // The target serves twice: it is the action's argument, and addRows() reads the row's URL back
    // from it.
    item->set_action_and_target("bookmarks.open", Glib::Variant<Glib::ustring>::create(bookmark.url));
    // GTK leaves a gap for an item with a "custom" attribute and fills it with the child added
    // under the same id.
    item->set_attribute_value("custom", Glib::Variant<Glib::ustring>::create(kRowPrefix + bookmark.id));
    item->set_attribute_value(kTitleAttribute, Glib::Variant<Glib::ustring>::create(title));
    return item;
}

// The caller gives the action's bare name; the group prefix is added here. Whether the target is a
// URL or a bookmark id depends on the action.
Glib::RefPtr<Gio::MenuItem> idItem(const std::string& label, const std::string& action, const std::string& target) {
    auto item = Gio::MenuItem::create(label, "");
    item->set_action_and_target("bookmarks." + action, Glib::Variant<Glib::ustring>::create(target));
    return item;
}

// The item has no action, since a click is handled by the button that folderRow() makes. The title
// is kept apart from the label because the label is altered for GTK's menu syntax.
Glib::RefPtr<Gio::MenuItem> folderItem(const std::string& path) {
    auto item = Gio::MenuItem::create(menu_label::verbatim(lastName(path)), "");
    item->set_attribute_value("custom", Glib::Variant<Glib::ustring>::create(kFolderPrefix + path));
    item->set_attribute_value(kTitleAttribute, Glib::Variant<Glib::ustring>::create(lastName(path)));
    item->set_attribute_value(kFolderAttribute, Glib::Variant<Glib::ustring>::create(path));
    return item;
}

std::optional<std::string> textAttribute(GMenuModel* model, int index, const char* name) {
    char* value = nullptr;
    // This fails both for a missing attribute and for one that is not a string, and either gives
    // no value. On success GLib hands over a copy, which is freed below.
    if (!g_menu_model_get_item_attribute(model, index, name, "s", &value)) return std::nullopt;
    std::string text = value;
    g_free(value);
    return text;
}

Gtk::Image* symbolImage(const char* symbol) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(symbols::iconName(symbol));
    image->set_pixel_size(16);
    return image;
}

// A missing lookup function and a lookup without a result both lead to the globe symbol.
Gtk::Widget* siteIcon(const std::string& url, const SiteIcons& icons) {
    SiteIconPointer icon = icons ? icons(url) : nullptr;
    if (!icon) return symbolImage("globe");
    auto* view = Gtk::make_managed<FaviconView>(16, VeskColor{VeskColor::Token::paper});
    view->setPageURL(url);
    view->setIcon(icon);
    return view;
}

Gtk::Button* menuRow(Gtk::Widget& icon, const std::string& title) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("flat");
    button->add_css_class("vesk-menu-bookmark");
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    icon.set_valign(Gtk::Align::CENTER);
    // The label already names the row, so a screen reader need not stop at the icon.
    accessibility::hide(icon);
    auto* label = Gtk::make_managed<Gtk::Label>(title);
    label->set_xalign(0);
    label->set_hexpand(true);
    row->append(icon);
    row->append(*label);
    button->set_child(*row);
    return button;
}

// Closes the menu the row is in and the menus it was opened from.
void closeMenus(Gtk::Widget& row) {
    // A submenu's popover hangs below the row that opened it, so walking up through the parents
    // meets each open menu in turn, up to the outermost.
    for (Gtk::Widget* up = row.get_parent(); up; up = up->get_parent())
        if (auto* popover = dynamic_cast<Gtk::Popover*>(up)) popover->popdown();
}

// Declared ahead because folderRow() and addRows() call each other, one level of folders at a
// time.
void addRows(Gtk::PopoverMenu& popover, GMenuModel* model, const BookmarkCollection& collection, const SiteIcons& icons);

Gtk::Button* bookmarkRow(const std::string& title, const std::string& url, const SiteIcons& icons) {
    auto* button = menuRow(*siteIcon(url, icons), title);
    button->set_tooltip_text(url);
    button->signal_clicked().connect([button, url] {
        // The action runs before the menus close, while the button is still in place: GTK looks
        // for the action's group from the button upwards.
        button->activate_action("bookmarks.open", Glib::Variant<Glib::ustring>::create(url));
        closeMenus(*button);
    });
    return button;
}

Gtk::Button* folderRow(const std::string& title, const std::string& path, const BookmarkCollection& collection,
                       const SiteIcons& icons) {
    auto* button = menuRow(*symbolImage("folder"), title);
    auto* more = symbolImage("chevron.right");
    accessibility::hide(*more);
    // The cast relies on menuRow() having made a box the button's child.
    static_cast<Gtk::Box*>(button->get_child())->append(*more);
    accessibility::label(*button, title + " folder");
    // The collection and the icon lookup are captured as copies, because the references passed in
    // may be gone by the time of the click. A submenu therefore shows the bookmarks as they were
    // when this row was made.
    button->signal_clicked().connect([button, path, collection, icons] {
        // The menu is built at the click, so folders nested below cost nothing until they are
        // opened.
        auto menu = folderMenu(path, collection);
        auto& opened = context_menu::popUp(*button, menu, 0, 0, [menu, collection, icons](Gtk::PopoverMenu& made) {
            addRows(made, G_MENU_MODEL(menu->gobj()), collection, icons);
        });
        opened.set_position(Gtk::PositionType::RIGHT);
        // Pointing at the button's whole area makes the menu open beside its right edge instead of
        // at a corner.
        opened.set_pointing_to(Gdk::Rectangle(0, 0, button->get_width(), button->get_height()));
    });
    return button;
}

void addRows(Gtk::PopoverMenu& popover, GMenuModel* model, const BookmarkCollection& collection, const SiteIcons& icons) {
    for (int i = 0, n = g_menu_model_get_n_items(model); i < n; ++i) {
        // The items of a section sit in a linked model of their own, so they are reached by
        // recursion. The link comes with a reference that must be given back.
        if (GMenuModel* section = g_menu_model_get_item_link(model, i, G_MENU_LINK_SECTION)) {
            addRows(popover, section, collection, icons);
            g_object_unref(section);
        }
        auto id = textAttribute(model, i, "custom");
        auto title = textAttribute(model, i, kTitleAttribute);
        // Items without both attributes, such as "Empty" or the section itself, are left for GTK
        // to draw.
        if (!id || !title) continue;
        // A bookmark needs its target and a folder its path attribute; the prefix decides together
        // with them, so an item that only half matches gets no row.
        if (auto url = textAttribute(model, i, G_MENU_ATTRIBUTE_TARGET); url && id->starts_with(kRowPrefix)) {
            popover.add_child(*bookmarkRow(*title, *url, icons), *id);
        } else if (auto path = textAttribute(model, i, kFolderAttribute); path && id->starts_with(kFolderPrefix)) {
            popover.add_child(*folderRow(*title, *path, collection, icons), *id);
        }
    }
}

}  // namespace

// Subfolders come first, then the folder's own bookmarks, each group in its own section and only
// if it has entries. A folder with neither gets the single line "Empty".
Glib::RefPtr<Gio::Menu> folderMenu(const std::string& path, const BookmarkCollection& collection) {
    auto menu = Gio::Menu::create();
    auto folders = Gio::Menu::create();
    for (const auto& sub : collection.subfolders(path)) folders->append_item(folderItem(sub));
    auto items = Gio::Menu::create();
    for (const auto& bookmark : collection.items(BookmarkCollection::normalForm(path))) items->append_item(bookmarkItem(bookmark));
    if (folders->get_n_items() == 0 && items->get_n_items() == 0) {
        // The group from actions() keeps this action disabled, so the line appears greyed out and
        // cannot be chosen.
        menu->append("Empty", "bookmarks.empty");
        return menu;
    }
    if (folders->get_n_items() > 0) menu->append_section(folders);
    if (items->get_n_items() > 0) menu->append_section(items);
    return menu;
}

void addBookmarkRows(Gtk::PopoverMenu& popover, const Glib::RefPtr<Gio::MenuModel>& menu, const BookmarkCollection& collection,
                     const SiteIcons& icons) {
    addRows(popover, G_MENU_MODEL(menu->gobj()), collection, icons);
}

// The entries stay in the order given, folders and bookmarks mixed, unlike in folderMenu().
Glib::RefPtr<Gio::Menu> overflowMenu(const std::vector<BarEntry>& entries) {
    auto menu = Gio::Menu::create();
    for (const auto& entry : entries) {
        if (entry.isFolder()) {
            menu->append_item(folderItem(entry.folder()));
        } else {
            menu->append_item(bookmarkItem(entry.bookmark()));
        }
    }
    return menu;
}

LinkDisposition disposition(Gdk::ModifierType modifiers) {
    bool control = (modifiers & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
    bool shift = (modifiers & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
    // Shift counts only together with Ctrl: Ctrl opens a background tab, Ctrl+Shift a foreground
    // tab, and Shift alone the current tab.
    if (control) return shift ? LinkDisposition::foregroundTab : LinkDisposition::backgroundTab;
    return LinkDisposition::currentTab;
}

// An action receives no event to read the keys from, so the devices are asked for their present
// state. Keyboard and pointer are combined, and either may be missing; without a seat no key
// counts as held.
Gdk::ModifierType heldModifiers(Gtk::Widget& widget) {
    auto seat = widget.get_display()->get_default_seat();
    if (!seat) return Gdk::ModifierType{};
    GdkModifierType state = GdkModifierType(0);
    if (GdkDevice* keyboard = gdk_seat_get_keyboard(seat->gobj())) state = GdkModifierType(state | gdk_device_get_modifier_state(keyboard));
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat->gobj())) state = GdkModifierType(state | gdk_device_get_modifier_state(pointer));
    return static_cast<Gdk::ModifierType>(state);
}

Glib::RefPtr<Gio::SimpleActionGroup> actions(Gtk::Widget& owner, std::weak_ptr<BrowserModel> weak) {
    auto group = Gio::SimpleActionGroup::create();
    auto type = Glib::VariantType("s");
    auto add = [&](const std::string& name, std::function<void(BrowserModel&, const std::string&)> run) {
        // The string type of the action makes the cast below valid. The weak pointer is locked for
        // the length of one call, so the actions do not keep the browser model alive.
        group->add_action_with_parameter(name, type, [weak, run](const Glib::VariantBase& value) {
            auto browser = weak.lock();
            if (!browser) return;
            run(*browser, Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get());
        });
    };
    Gtk::Widget* widget = &owner;  // the group lives on the widget, so its actions never outlive it
    // Only this action looks at the held keys; the ones below name their destination themselves
    // and ignore them.
    add("open", [widget](BrowserModel& b, const std::string& url) { b.openBookmark(url, disposition(heldModifiers(*widget))); });
    add("openCurrent", [](BrowserModel& b, const std::string& url) { b.openBookmark(url, LinkDisposition::currentTab); });
    add("openNewTab", [](BrowserModel& b, const std::string& url) { b.newTab(url); });
    add("openBackground", [](BrowserModel& b, const std::string& url) { b.openBookmark(url, LinkDisposition::backgroundTab); });
    add("copyLink", [widget](BrowserModel&, const std::string& url) { widget->get_clipboard()->set_text(url); });
    add("edit", [](BrowserModel& b, const std::string& id) {
        // isNew is set before the id, because setting the id notifies observers, and the editor
        // opens while the state holds a bookmark.
        b.bookmarkEditor.isNew = false;
        b.bookmarkEditor.bookmarkID.set(id);
    });
    add("delete", [](BrowserModel& b, const std::string& id) { b.removeBookmark(id); });
    auto empty = group->add_action("empty");
    empty->set_enabled(false);
    return group;
}

// Opening and copying carry the URL, editing and deleting the id, matching what each action
// expects as its string.
Glib::RefPtr<Gio::Menu> contextMenu(const Bookmark& bookmark) {
    auto menu = Gio::Menu::create();
    auto open = Gio::Menu::create();
    open->append_item(idItem("Open", "openCurrent", bookmark.url));
    open->append_item(idItem("Open in New Tab", "openNewTab", bookmark.url));
    open->append_item(idItem("Open in Background Tab", "openBackground", bookmark.url));
    auto edit = Gio::Menu::create();
    edit->append_item(idItem("Copy Link", "copyLink", bookmark.url));
    edit->append_item(idItem("Edit\u2026", "edit", bookmark.id));
    auto remove = Gio::Menu::create();
    remove->append_item(idItem("Delete", "delete", bookmark.id));
    menu->append_section(open);
    menu->append_section(edit);
    menu->append_section(remove);
    return menu;
}

}  // namespace vesk::bookmark_menus

namespace vesk::bookmark_menus {
namespace {

// The action's full name comes from the caller and gets no prefix here, unlike in idItem().
Glib::RefPtr<Gio::MenuItem> treeItem(const BookmarkMenuTree::Item& item, const std::string& action) {
    auto made = Gio::MenuItem::create(menu_label::verbatim(item.title), "");
    made->set_action_and_target(action, Glib::Variant<Glib::ustring>::create(item.url));
    return made;
}

// Declared ahead because it and appendLevel() call each other, once per level of nested folders.
Glib::RefPtr<Gio::Menu> folderSubmenu(const BookmarkMenuTree::Folder& folder, const std::string& action);

// A level's folders and bookmarks in their order, a section between each run of separators.
void appendLevel(const Glib::RefPtr<Gio::Menu>& menu, const std::vector<BookmarkMenuTree::Folder>& folders,
                 const std::vector<BookmarkMenuTree::Item>& items, const std::vector<BookmarkMenuTree::Slot>& order,
                 const std::string& action) {
    using Kind = BookmarkMenuTree::Slot::Kind;
    auto section = Gio::Menu::create();
    for (const auto& slot : order) {
        if (slot.kind == Kind::separator) {
            // An empty section is not added, so leading or repeated separators leave no trace. The
            // order separator, A, separator, separator, B gives two sections, A and B.
            if (section->get_n_items() == 0) continue;
            menu->append_section(section);
            section = Gio::Menu::create();
        } else if (slot.kind == Kind::folder) {
            // A slot's index counts within the list of its own kind, folders or items; at() throws
            // if it is out of range.
            const auto& folder = folders.at(slot.index);
            section->append_submenu(menu_label::verbatim(folder.name), folderSubmenu(folder, action));
        } else {
            section->append_item(treeItem(items.at(slot.index), action));
        }
    }
    // The last run has no separator after it, so it is added here.
    if (section->get_n_items() > 0) menu->append_section(section);
}

Glib::RefPtr<Gio::Menu> folderSubmenu(const BookmarkMenuTree::Folder& folder, const std::string& action) {
    auto menu = Gio::Menu::create();
    appendLevel(menu, folder.folders, folder.items, folder.order, action);
    return menu;
}

}  // namespace

// Refills the menu in place, so whoever holds this object sees the new contents. The first `kept`
// entries stay; the rest are removed from the end, which leaves the earlier positions unchanged.
// With 5 entries and 2 kept, positions 4, 3 and 2 go in that order.
void fillMenu(const BookmarkMenuTree& tree, const Glib::RefPtr<Gio::Menu>& menu, int kept, const std::string& action) {
    while (menu->get_n_items() > kept) menu->remove(menu->get_n_items() - 1);
    appendLevel(menu, tree.folders, tree.items, tree.order, action);
}

}  // namespace vesk::bookmark_menus
