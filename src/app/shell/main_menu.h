#pragma once
// The menu bar as a GMenu with application actions: every command's item carries the first
// combination of its shortcut as the action's accelerator (menu-first commands only show it);
// titles and enablement follow the menu states of the key window.

#include <functional>
#include <string>
#include <vector>

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <gtkmm/application.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/bookmarksscreen/bookmark_menu_state.h"
#include "core/commands/vesk_command.h"
#include "ui/bookmarks/bookmarks_window.h"

namespace vesk {

class VeskAppDelegate;

class MainMenu {
public:
    MainMenu(Gtk::Application& application, VeskAppDelegate& delegate);
    ~MainMenu();

    const Glib::RefPtr<Gio::Menu>& menubar() const { return menubar_; }
    // The bookmarks manager, once it was first shown.
    BookmarksWindow* bookmarksManager() { return bookmarksWindow_.get(); }

    // The detailed action of a command's item: "app.newTab", "app.goToTab(3)".
    static std::string detailedAction(VeskCommand command, int index = 0);

private:
    Glib::RefPtr<Gio::SimpleAction> command(VeskCommand command, std::function<void()> run);
    Glib::RefPtr<Gio::SimpleAction> action(const std::string& name, std::function<void()> run);
    Glib::RefPtr<Gio::Menu> section(std::vector<Glib::RefPtr<Gio::MenuItem>> items);
    // A one-item section whose title follows a state.
    void titledItem(const Glib::RefPtr<Gio::Menu>& section, const std::string& title, VeskCommand command);

    void buildApplicationMenu();
    Glib::RefPtr<Gio::Menu> profilesMenu();
    void buildFileMenu();
    void buildEditMenu();
    void buildViewMenu();
    void buildGoMenu();
    void buildLaterMenus();
    void buildHelpMenu();
    // Undo and Redo follow what the bookmarks manager can undo while it is in front.
    void followEditTarget();
    void watchManager();
    // Closes what the menu bars show once an item has run (see closeStrayMenusAfterItems).
    void closeStrayMenusAfterItems();

    Gtk::Application* application_;
    VeskAppDelegate& delegate_;
    Glib::RefPtr<Gio::Menu> menubar_;
    Subscriptions observations_;
    BookmarkMenuState bookmarksMenu_;
    std::unique_ptr<BookmarksWindow> bookmarksWindow_;
    std::vector<Glib::RefPtr<Gio::SimpleAction>> undoRedo_;
    Gtk::Window* watchedManager_ = nullptr;
    Lifetime life_;
};

}  // namespace vesk
