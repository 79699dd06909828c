#pragma once
// The popover in which the user names a bookmark and picks its folder, right after bookmarking a
// page or later to edit it. It shows while the window's editor state holds a bookmark; edits reach
// the bookmarks once, when it closes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>

#include "core/base/lifetime.h"
#include "core/browser/browser_model.h"
#include "ui/design/controls.h"

namespace vesk {

namespace bookmark_folders {
// One entry of the folder menu: a path (none: the top level) and its title.
struct Choice {
    std::optional<std::string> path;
    std::string title;
    bool operator==(const Choice&) const = default;
};
// "Bookmarks Bar", then each folder's own name, indented four spaces per level.
std::vector<Choice> choices(const std::vector<std::string>& folders);
// The face's text: the whole path, or "Bookmarks Bar".
std::string faceText(const std::optional<std::string>& path);
}  // namespace bookmark_folders

// A pull-down over the existing folders; the top level reads "Bookmarks Bar".
class BookmarkFolderPicker : public Gtk::MenuButton {
public:
    explicit BookmarkFolderPicker(std::vector<std::string> folders);

    const std::optional<std::string>& selection() const { return selection_; }
    void select(const std::optional<std::string>& path);
    Gtk::Label& face() { return text_; }
    // Called when the user picks a folder (not by select).
    std::function<void(const std::optional<std::string>&)> onChoose;

private:
    Glib::RefPtr<Gio::SimpleActionGroup> actions_;
    Glib::RefPtr<Gio::SimpleAction> choose_;
    std::optional<std::string> selection_;
    Gtk::Image symbol_;
    Gtk::Label text_;
};

// Heading, name, folder, "Remove" and "Done" for one bookmark.
class BookmarkEditor : public Gtk::Box {
public:
    BookmarkEditor(std::shared_ptr<BrowserModel> browser, std::string bookmarkID, bool isNew, std::function<void()> close);

    const std::string& bookmarkID() const { return bookmarkID_; }
    // Fills the name and folder from the bookmark, once; a missing bookmark leaves the editor inert.
    void load();
    // Stores the name or folder the user changed here, unless the bookmark was removed here.
    void apply();

    VeskField& name() { return *name_; }
    BookmarkFolderPicker& folder() { return *folder_; }
    Gtk::Button& remove() { return *remove_; }
    Gtk::Button& done() { return *done_; }

private:
    std::shared_ptr<BrowserModel> browser_;
    std::string bookmarkID_;
    std::function<void()> close_;
    VeskField* name_ = nullptr;
    BookmarkFolderPicker* folder_ = nullptr;
    Gtk::Button* remove_ = nullptr;
    Gtk::Button* done_ = nullptr;
    struct Loaded {
        std::string title;
        std::optional<std::string> folder;
    };
    std::optional<Loaded> loaded_;  // what the fields showed when filled
    bool removed_ = false;
};

// Presents the window's bookmark editor below an anchor widget while the editor state holds a
// bookmark; dismissing it clears the state.
class BookmarkEditorPopover : public Gtk::Popover {
public:
    BookmarkEditorPopover(std::shared_ptr<BrowserModel> browser, Gtk::Widget& anchor);
    ~BookmarkEditorPopover() override;

    BookmarkEditor* editor() { return editor_; }

private:
    void follow();
    void closeEditor();

    std::shared_ptr<BrowserModel> browser_;
    BookmarkEditor* editor_ = nullptr;
    Subscriptions observed_;
};

}  // namespace vesk
