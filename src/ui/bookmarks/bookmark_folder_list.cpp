// The bookmarks manager's folder sidebar.

#include "ui/bookmarks/bookmarks_window.h"

#include <giomm/menu.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/image.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>

#include "core/base/next_turn.h"
#include "ui/bookmarks/bookmarks_window_common.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/context_menu.h"
#include "ui/design/controls.h"
#include "ui/design/symbols.h"

namespace vesk {

using namespace bookmarks_window_common;

namespace {

// A path that yields no components comes back whole, which keeps back() off an empty vector.
std::string lastName(const std::string& path) {
    auto names = BookmarkCollection::components(path);
    return names.empty() ? path : names.back();
}

}  // namespace

// A count of 1 drops the figure: a folder News with one bookmark gives "the bookmark in it?", with
// three "the 3 bookmarks in it?". The delete action calls this only for counts above zero.
std::string folderDeleteTitle(const BookmarkCollection& collection, const std::string& path) {
    std::size_t n = collection.count(path);
    return "Delete \u201C" + lastName(path) + "\u201D and the " +
           (n == 1 ? std::string("bookmark") : std::to_string(n) + " bookmarks") + " in it?";
}

// The frame is built once; later changes touch only rows_, which rebuild() fills anew. Clicks and
// menu actions change the model, and the rows follow through its change signals.
BookmarkFolderList::BookmarkFolderList(BookmarksManagerModel& model)
    : Gtk::Box(Gtk::Orientation::VERTICAL), model_(model) {
    add_css_class("vesk-bookmarks-sidebar");
    set_size_request(220, -1);
    auto* heading = label("Bookmarks", "vesk-bookmarks-heading");
    heading->set_margin_start(16);
    heading->set_margin_end(16);
    heading->set_margin_top(44);
    heading->set_margin_bottom(10);
    append(*heading);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroll->set_vexpand(true);
    rows_.set_margin_start(8);
    rows_.set_margin_end(8);
    rows_.set_selection_mode(Gtk::SelectionMode::SINGLE);
    rows_.signal_row_selected().connect([this](Gtk::ListBoxRow* row) {
        // selecting_ is set while rebuild() changes the rows, so a selection made by code is not
        // taken for the user's choice. A null row means the selection was cleared.
        if (selecting_ || !row) return;
        auto index = static_cast<std::size_t>(row->get_index());
        // paths_ runs parallel to the rows, the separator included, so a row's index finds its
        // folder.
        if (index >= paths_.size() || !row->get_selectable()) return;
        // Choosing a folder also ends a search: the query is emptied before the folder is set.
        model_.query.set("");
        model_.setFolder(paths_[index]);
    });
    scroll->set_child(rows_);
    append(*scroll);
    newFolder_ = vesk_controls::button({"New Folder", "folder.badge.plus"},
                                       {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::regular});
    newFolder_->set_focus_on_click(false);
    newFolder_->set_halign(Gtk::Align::START);
    newFolder_->set_margin(10);
    newFolder_->signal_clicked().connect([this] { model_.newFolder(); });
    append(*newFolder_);

    auto group = Gio::SimpleActionGroup::create();
    auto type = Glib::VariantType("s");
    group->add_action_with_parameter("rename", type, [this](const Glib::VariantBase& v) {
        Folder path = folderArgument(v);
        // The folder is opened first, then marked as being renamed. The change of renamingFolder
        // rebuilds the rows, and row() then puts an entry where that folder's name was.
        model_.setFolder(path);
        model_.renamingFolder.set(path);
    });
    group->add_action_with_parameter("newInside", type, [this](const Glib::VariantBase& v) {
        model_.setFolder(folderArgument(v));
        model_.newFolder();
    });
    group->add_action_with_parameter("delete", type, [this](const Glib::VariantBase& v) {
        Folder path = folderArgument(v);
        if (!path) return;
        // A folder whose count is zero goes at once; one with bookmarks asks first.
        if (model_.collection.get().count(*path) > 0) {
            confirmDelete(*path);
        } else {
            model_.deleteFolder(*path);
        }
    });
    insert_action_group("folders", group);

    // Each of these can change which rows exist, their counts, the selected one or the one being
    // renamed, so each rebuilds the whole list.
    for (auto* signal : {&model_.collection.changed(), &model_.query.changed(), &model_.renamingFolder.changed(),
                         &model_.folderChanged()}) {
        observed_ += signal->connect([this] { rebuild(); });
    }
    rebuild();
}

// The connections call rebuild() on this object, so they are cut before its members go.
BookmarkFolderList::~BookmarkFolderList() { observed_.cut(); }

void BookmarkFolderList::confirmDelete(const std::string& path) {
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    // The dialog is owned by its own response handler, which deletes it after either answer.
    auto* dialog = new Gtk::MessageDialog(folderDeleteTitle(model_.collection.get(), path), false,
                                          Gtk::MessageType::WARNING, Gtk::ButtonsType::NONE, true);
    if (window) dialog->set_transient_for(*window);
    dialog->add_button("Cancel", Gtk::ResponseType::CANCEL);
    dialog->add_button("Delete", Gtk::ResponseType::ACCEPT)->add_css_class("destructive-action");
    accessibility::nameDialogButtons(*dialog);
    dialog->set_default_response(Gtk::ResponseType::CANCEL);
    // The manager can close while the dialog asks: its model goes with this list.
    auto answer = life_.guard([this, path] { model_.deleteFolder(path); });
    dialog->signal_response().connect([dialog, answer, path](int response) mutable {
        if (response == Gtk::ResponseType::ACCEPT) answer();
        dialog->hide();
        // The dialog is still emitting the signal that runs this handler, so deleting it waits for
        // a later turn of the main loop.
        main_loop::soon([dialog] { delete dialog; });
    });
    dialog->present();
}

void BookmarkFolderList::rebuild() {
    selecting_ = true;
    while (auto* child = rows_.get_row_at_index(0)) {
        context_menu::dropAll(*child);
        rows_.remove(*child);
    }
    // The old entry goes with its row; row() sets the pointer again if a folder is still being
    // renamed.
    renameField_ = nullptr;
    paths_.clear();
    const auto& collection = model_.collection.get();
    rows_.append(*row(std::nullopt, "Bookmarks Bar", "rectangle.topthird.inset.filled", 0,
                      collection.items(std::nullopt).size()));
    auto paths = collection.folderPaths();
    if (!paths.empty()) {
        auto* separator = Gtk::make_managed<Gtk::ListBoxRow>();
        auto* rule = line();
        rule->set_margin_top(5);
        rule->set_margin_bottom(5);
        rule->set_valign(Gtk::Align::CENTER);
        separator->add_css_class("vesk-bookmarks-separator");
        separator->set_child(*rule);
        separator->set_selectable(false);
        separator->set_activatable(false);
        rows_.append(*separator);
        // The separator takes a place in paths_ too. With folders A and B, rows 0 to 3 are the
        // bar, the separator, A and B, and paths_ holds none, none, A, B.
        paths_.push_back(std::nullopt);
    }
    for (const auto& path : paths) {
        auto names = BookmarkCollection::components(path);
        rows_.append(*row(path, names.back(), "folder", static_cast<int>(names.size()), collection.count(path)));
    }
    rows_.unselect_all();
    if (!model_.isSearching()) {
        for (std::size_t i = 0; i < paths_.size(); ++i) {
            auto* listRow = rows_.get_row_at_index(static_cast<int>(i));
            // The separator's path is empty like the top level's, so comparing paths alone would
            // match it as well; get_selectable() leaves it out.
            if (listRow->get_selectable() && paths_[i] == model_.folder()) rows_.select_row(*listRow);
        }
    }
    selecting_ = false;
    if (renameField_) {
        Gtk::Entry* field = renameField_;
        // The focus is taken on a later turn, guarded by the field's own lifetime, since another
        // rebuild may have removed the field by then.
        main_loop::soon(children::lifetimeOf(*field).guard([field] { field->grab_focus(); }));
    }
}

Gtk::Widget* BookmarkFolderList::row(const Folder& path, const std::string& name, const char* symbol, int depth,
                                     std::size_t count) {
    // Since the path is recorded here, the caller must append the returned row before it asks for
    // the next, or paths_ and the rows fall out of step.
    paths_.push_back(path);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
    // Depth 0 (the bar) and depth 1 both start at the edge; each further level adds 14 pixels, so
    // depth 3 gives 28.
    box->set_margin_start(std::max(depth - 1, 0) * 14);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(symbols::iconName(symbol));
    image->set_pixel_size(12);
    image->set_size_request(16, -1);
    box->append(*image);
    if (path && model_.renamingFolder.get() == path) {
        auto* entry = Gtk::make_managed<Gtk::Entry>();
        entry->set_placeholder_text("Folder name");
        entry->set_text(name);
        entry->set_hexpand(true);
        // The handlers keep their own copy of the path, because the reference passed in does not
        // outlast rebuild().
        std::string folder = *path;
        BookmarksManagerModel* model = &model_;
        entry->signal_activate().connect([model, entry, folder] { model->renameFolder(folder, entry->get_text()); });
        vesk_controls::onEscape(*entry, [model] { model->renamingFolder.set(std::nullopt); });
        auto focus = Gtk::EventControllerFocus::create();
        focus->signal_leave().connect([this, entry, folder] {
            // Escape clears renamingFolder, so a loss of focus after it stores nothing. Otherwise
            // leaving the field keeps the typed name, as Enter does.
            if (model_.renamingFolder.get() != folder) return;
            std::string draft = entry->get_text();
            // Renaming rebuilds the rows, this field included: not while GTK moves the focus.
            main_loop::soon(life_, [this, folder, draft] {
                // The state is checked again because the renaming may have ended since the focus
                // left; the draft was read beforehand because the entry may be gone.
                if (model_.renamingFolder.get() == folder) model_.renameFolder(folder, draft);
            });
        });
        entry->add_controller(focus);
        renameField_ = entry;
        box->append(*entry);
    } else {
        auto* title = label(name, "vesk-bookmarks-folder-name");
        title->set_hexpand(true);
        title->set_ellipsize(Pango::EllipsizeMode::END);
        box->append(*title);
    }
    if (count > 0) box->append(*label(std::to_string(count), "vesk-bookmarks-count"));
    auto* listRow = Gtk::make_managed<Gtk::ListBoxRow>();
    listRow->set_child(*box);
    context_menu::attach(*listRow, [path] {
        auto menu = Gio::Menu::create();
        // An action target cannot be absent here, so the empty string stands for the top level.
        auto target = Glib::Variant<Glib::ustring>::create(path.value_or(""));
        auto item = [&](const char* title, const char* action) {
            auto it = Gio::MenuItem::create(title, "");
            it->set_action_and_target(action, target);
            return it;
        };
        if (!path) {
            menu->append_item(item("New Folder", "folders.newInside"));
            return menu;
        }
        auto top = Gio::Menu::create();
        top->append_item(item("Rename", "folders.rename"));
        top->append_item(item("New Folder Inside", "folders.newInside"));
        auto bottom = Gio::Menu::create();
        bottom->append_item(item("Delete Folder", "folders.delete"));
        menu->append_section(top);
        menu->append_section(bottom);
        return menu;
    });
    return listRow;
}

}  // namespace vesk
