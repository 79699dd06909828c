#pragma once
// The bookmarks manager: one window per process with the folder sidebar, the list of the shown
// folder or of the search results, and the detail of the selection. Everything goes through one
// BookmarksManagerModel, made when the window opens and dropped when it closes.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <giomm/liststore.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/listview.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/application.h>
#include <gtkmm/applicationwindow.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/bookmarksscreen/bookmarks_manager_model.h"
#include "ui/bookmarks/bookmark_editor.h"
#include "ui/design/controls.h"

namespace vesk {

class Preferences;

// "Delete “Reading” and the 3 bookmarks in it?"
std::string folderDeleteTitle(const BookmarkCollection& collection, const std::string& path);
// "Open in New Tab", or "Open 3 in New Tabs".
std::string openTitle(std::size_t count);

// The folder sidebar: "Bookmarks Bar", every folder indented by depth with its count, renaming in
// place, "New Folder".
class BookmarkFolderList : public Gtk::Box {
public:
    explicit BookmarkFolderList(BookmarksManagerModel& model);
    ~BookmarkFolderList() override;

    Gtk::ListBox& rows() { return rows_; }
    Gtk::Button& newFolderButton() { return *newFolder_; }
    // The rename field of the folder being renamed, when one shows.
    Gtk::Entry* renameField() { return renameField_; }
    void confirmDelete(const std::string& path);

private:
    void rebuild();
    Gtk::Widget* row(const std::optional<std::string>& path, const std::string& name, const char* symbol, int depth,
                     std::size_t count);

    BookmarksManagerModel& model_;
    Gtk::ListBox rows_;
    Gtk::Button* newFolder_ = nullptr;
    Gtk::Entry* renameField_ = nullptr;
    std::vector<std::optional<std::string>> paths_;
    Subscriptions observed_;
    bool selecting_ = false;
    vesk::Lifetime life_;
};

// The search field, header and list of bookmarks.
// The stored icon of a page (no network request); none shows the icon's fallback.
using BookmarkIcons = std::function<SiteIconPointer(const std::string& url)>;

class BookmarkList : public Gtk::Box {
public:
    explicit BookmarkList(BookmarksManagerModel& model, BookmarkIcons icons = {});
    ~BookmarkList() override;

    VeskField& search() { return *search_; }
    Gtk::ListView& list() { return list_; }
    Gtk::Label& title() { return title_; }
    Gtk::Label& count() { return count_; }
    Gtk::Label& empty() { return empty_; }
    // The ids shown, in order.
    std::vector<std::string> shownIDs() const;

private:
    void buildHeading();
    void setUpRow(const Glib::RefPtr<Gtk::ListItem>& item);
    void bindRow(const Glib::RefPtr<Gtk::ListItem>& item);
    void installActions();
    // Makes a row draggable and a place to drop rows on.
    void allowReorder(Gtk::Widget& row);
    void refresh();
    void pushSelection();
    void pullSelection();
    std::set<std::string> menuIDs(const std::string& clicked) const;
    std::optional<std::string> urlOf(const std::string& id) const;

    BookmarksManagerModel& model_;
    BookmarkIcons icons_;
    VeskField* search_ = nullptr;
    Gtk::Label title_, count_, empty_;
    Glib::RefPtr<Gtk::StringList> ids_;
    Glib::RefPtr<Gtk::MultiSelection> selection_;
    Gtk::ListView list_;
    Subscriptions observed_;
    std::set<std::string> menuIDs_;  // what the open context menu acts on
    bool syncing_ = false;
};

// One bookmark's name, address and folder, or what the selection of several allows.
class BookmarkDetail : public Gtk::Box {
public:
    explicit BookmarkDetail(BookmarksManagerModel& model, BookmarkIcons icons = {});
    ~BookmarkDetail() override;

    VeskField* nameField() { return name_; }
    VeskField* addressField() { return address_; }
    // Stores what the user changed in the form, as the form does on leaving.
    void commit();

private:
    void refresh();
    void showForm(const Bookmark& bookmark);

    BookmarksManagerModel& model_;
    BookmarkIcons icons_;
    std::optional<Bookmark> formBookmark_;
    std::string loadedName_, loadedAddress_;
    VeskField* name_ = nullptr;
    VeskField* address_ = nullptr;
    Subscriptions observed_;
};

class BookmarksWindow {
public:
    using Open = BookmarksManagerModel::Open;

    // With an application the window shows the application's menus and runs their commands.
    explicit BookmarksWindow(Preferences& preferences, Gtk::Application* application = nullptr)
        : preferences_(preferences), application_(application) {}
    ~BookmarksWindow();

    // Opens the window, or brings the open one forward with a new open action.
    void show(const std::shared_ptr<BrowserSession>& session, Open open, BookmarkIcons icons = {});
    Gtk::Window* window() { return window_.get(); }
    BookmarksManagerModel* model() { return model_.get(); }
    BookmarkFolderList* sidebar() { return sidebar_; }
    BookmarkList* list() { return list_; }
    BookmarkDetail* detail() { return detail_; }
    // The delete command (Edit › Delete): the whole selection, without confirmation.
    void deleteSelection();

    static constexpr int width = 960, height = 600, minimumWidth = 820, minimumHeight = 420;

private:
    void close();
    void leaveApplication(Gtk::Window& window);
    Gtk::Widget* withApplicationMenus(Gtk::Widget& content);

    Preferences& preferences_;
    Gtk::Application* application_ = nullptr;
    std::unique_ptr<Gtk::ApplicationWindow> window_;
    std::unique_ptr<BookmarksManagerModel> model_;
    BookmarkFolderList* sidebar_ = nullptr;
    BookmarkList* list_ = nullptr;
    BookmarkDetail* detail_ = nullptr;
    Lifetime life_;
};

}  // namespace vesk
