#pragma once
// Menus of bookmarks for the bar's folders and overflow: nested folders as submenus, each
// bookmark an item of the action "bookmarks.open" with its address. A chosen item opens as the
// held keys say: Shift+Ctrl a foreground tab, Ctrl a background tab, else the current tab.

#include <functional>
#include <string>
#include <vector>

#include <gdkmm/enums.h>
#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/widget.h>

#include "core/bookmarks/bar_entry.h"
#include "core/bookmarks/bookmark_menu_tree.h"
#include "core/browser/browser_model.h"

namespace vesk::bookmark_menus {

// One folder's menu: subfolders, a separating section when it also holds bookmarks, its
// bookmarks; a folder with neither holds the disabled item "Empty". Subfolders and bookmarks are
// custom items that addBookmarkRows fills.
Glib::RefPtr<Gio::Menu> folderMenu(const std::string& path, const BookmarkCollection& collection);
// The entries that did not fit the bar, in bar order.
Glib::RefPtr<Gio::Menu> overflowMenu(const std::vector<BarEntry>& entries);

// The stored site icon of an address, if any.
using SiteIcons = std::function<SiteIconPointer(const std::string& url)>;
// Puts in the rows of the menu's bookmarks and folders: a bookmark's site icon (or the globe),
// title and address as tooltip, opening it like the plain item; a folder's image and name,
// opening its own menu beside it.
void addBookmarkRows(Gtk::PopoverMenu& popover, const Glib::RefPtr<Gio::MenuModel>& menu, const BookmarkCollection& collection,
                     const SiteIcons& icons);

LinkDisposition disposition(Gdk::ModifierType modifiers);
// The keyboard's modifiers now (GTK 4 has no current event outside a controller).
Gdk::ModifierType heldModifiers(Gtk::Widget& widget);

// "bookmarks.open", "openCurrent", "openNewTab", "openBackground", "copyLink", "edit" and
// "delete" (each with a bookmark's address or id), and the disabled "empty"; they hold the
// window's model weakly.
Glib::RefPtr<Gio::SimpleActionGroup> actions(Gtk::Widget& owner, std::weak_ptr<BrowserModel> browser);
// The context menu of one bookmark.
Glib::RefPtr<Gio::Menu> contextMenu(const Bookmark& bookmark);

}  // namespace vesk::bookmark_menus

namespace vesk::bookmark_menus {

// The Bookmarks menu's generated items after the first `kept` items of `menu`, which stay: the top
// level's folders as submenus and its bookmarks as items of the action `action` with their
// address, in the tree's order, each run between separators a section of its own (the toolkit
// draws lines only between a menu's own sections); folders' submenus alike.
void fillMenu(const BookmarkMenuTree& tree, const Glib::RefPtr<Gio::Menu>& menu, int kept, const std::string& action);

}  // namespace vesk::bookmark_menus
