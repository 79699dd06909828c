#include "ui/bookmarks/bookmarks_window.h"

#include <gdkmm/clipboard.h>
#include <giomm/menu.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/popovermenubar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/listitem.h>

#include "core/addressbar/address_display.h"
#include "core/bookmarks/bookmark_menu_tree.h"
#include "core/browser/browser_session.h"
#include "core/files/preferences.h"
#include "ui/design/children.h"
#include "ui/design/context_menu.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"
#include "ui/design/menu_label.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/design/window_root.h"
#include "core/base/next_turn.h"

namespace vesk {
namespace {

using Folder = std::optional<std::string>;

std::string size(double points) { return "font-size: " + css::number(vesk_text_scale::pt(points)) + "px;"; }

std::string rules() {
    return ".vesk-bookmarks-manager { background-color: @vesk_paper; }\n"
           ".vesk-bookmarks-sidebar { background-color: @vesk_paperSunk; }\n"
           ".vesk-bookmarks-sidebar list { background: none; }\n"
           ".vesk-bookmarks-sidebar row { border-radius: 8px; min-height: 28px; padding: 0 8px; }\n"
           ".vesk-bookmarks-sidebar row.vesk-bookmarks-separator { min-height: 0; padding: 0 8px; background: none; box-shadow: none; }\n"
           ".vesk-bookmarks-sidebar row:hover:not(.vesk-bookmarks-separator) { background-color: alpha(@vesk_paper, 0.6); }\n"
           ".vesk-bookmarks-sidebar row:selected { background-color: @vesk_paperRaised; color: @vesk_ink;"
           " box-shadow: 0 1px 1px rgba(0,0,0,0.06); }\n"
           ".vesk-bookmarks-heading { font-family: serif; font-weight: 600; color: @vesk_ink; " + size(17) + " }\n"
           ".vesk-bookmarks-title { font-family: serif; font-weight: 600; color: @vesk_ink; " + size(15) + " }\n"
           ".vesk-bookmarks-count { font-feature-settings: \"tnum\"; color: @vesk_ink3; " + size(11.5) + " }\n"
           ".vesk-bookmarks-folder-name { color: @vesk_ink2; " + size(13) + " }\n"
           ".vesk-bookmarks-row-title { color: @vesk_ink; " + size(13) + " }\n"
           ".vesk-bookmarks-row-detail { color: @vesk_ink3; " + size(11.5) + " }\n"
           ".vesk-bookmarks-hint { color: @vesk_ink3; " + size(12.5) + " }\n"
           ".vesk-bookmarks-caption { font-weight: 500; font-feature-settings: \"tnum\"; color: @vesk_ink3; " + size(11) + " }\n"
           ".vesk-bookmarks-manager listview { background: none; }\n"
           ".vesk-bookmarks-line { background-color: @vesk_line; min-width: 1px; min-height: 1px; }\n";
}

void installStyles() {
    DesignSystem::install(FeatureStyles::bookmarksWindow, rules);
}

Gtk::Label* label(const std::string& text, const char* css) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->add_css_class(css);
    l->set_xalign(0);
    return l;
}

Gtk::Widget* line() {
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->add_css_class("vesk-bookmarks-line");
    return box;
}

std::string lastName(const std::string& path) {
    auto names = BookmarkCollection::components(path);
    return names.empty() ? path : names.back();
}

std::string countText(std::size_t n) { return n == 1 ? "1 bookmark" : std::to_string(n) + " bookmarks"; }

std::string trimmedBlanks(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// "Move To" items: "Bookmarks Bar", then each folder indented four spaces per level.
Glib::RefPtr<Gio::Menu> folderItems(const BookmarkCollection& collection, const std::string& action) {
    auto menu = Gio::Menu::create();
    auto item = Gio::MenuItem::create("Bookmarks Bar", "");
    item->set_action_and_target(action, Glib::Variant<Glib::ustring>::create(""));
    menu->append_item(item);
    for (const auto& choice : bookmark_folders::choices(collection.folderPaths())) {
        if (!choice.path) continue;
        auto folder = Gio::MenuItem::create(menu_label::verbatim(choice.title), "");
        folder->set_action_and_target(action, Glib::Variant<Glib::ustring>::create(*choice.path));
        menu->append_item(folder);
    }
    return menu;
}

Folder folderArgument(const Glib::VariantBase& value) {
    std::string text = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
    return text.empty() ? Folder{} : Folder{text};
}

// The detail pane's column, clear of the pane's edges and top.
Gtk::Box* detailColumn(int spacing) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(50);
    return column;
}

// `open` at the start of the row, Delete at its end.
Gtk::Box* openAndDelete(Gtk::Button& open, std::function<void()> remove) {
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    auto* deletes = vesk_controls::button({"Delete"}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::regular});
    deletes->signal_clicked().connect(std::move(remove));
    open.set_hexpand(true);
    open.set_halign(Gtk::Align::START);
    buttons->append(open);
    buttons->append(*deletes);
    return buttons;
}

}  // namespace

std::string folderDeleteTitle(const BookmarkCollection& collection, const std::string& path) {
    std::size_t n = collection.count(path);
    return "Delete \u201C" + lastName(path) + "\u201D and the " + (n == 1 ? std::string("bookmark") : std::to_string(n) + " bookmarks") +
           " in it?";
}

std::string openTitle(std::size_t count) { return count == 1 ? "Open in New Tab" : "Open " + std::to_string(count) + " in New Tabs"; }

// ---- The folder sidebar ----

BookmarkFolderList::BookmarkFolderList(BookmarksManagerModel& model) : Gtk::Box(Gtk::Orientation::VERTICAL), model_(model) {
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
        if (selecting_ || !row) return;
        auto index = static_cast<std::size_t>(row->get_index());
        if (index >= paths_.size() || !row->get_selectable()) return;
        model_.query.set("");
        model_.setFolder(paths_[index]);
    });
    scroll->set_child(rows_);
    append(*scroll);
    newFolder_ = vesk_controls::button({"New Folder", "folder.badge.plus"}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::regular});
    newFolder_->set_focus_on_click(false);
    newFolder_->set_halign(Gtk::Align::START);
    newFolder_->set_margin(10);
    newFolder_->signal_clicked().connect([this] { model_.newFolder(); });
    append(*newFolder_);

    auto group = Gio::SimpleActionGroup::create();
    auto type = Glib::VariantType("s");
    group->add_action_with_parameter("rename", type, [this](const Glib::VariantBase& v) {
        Folder path = folderArgument(v);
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
        if (model_.collection.get().count(*path) > 0) {
            confirmDelete(*path);
        } else {
            model_.deleteFolder(*path);
        }
    });
    insert_action_group("folders", group);

    for (auto* signal : {&model_.collection.changed(), &model_.query.changed(), &model_.renamingFolder.changed(), &model_.folderChanged()}) {
        observed_ += signal->connect([this] { rebuild(); });
    }
    rebuild();
}

BookmarkFolderList::~BookmarkFolderList() {
    observed_.cut();
}

void BookmarkFolderList::confirmDelete(const std::string& path) {
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    auto* dialog = new Gtk::MessageDialog(folderDeleteTitle(model_.collection.get(), path), false, Gtk::MessageType::WARNING,
                                          Gtk::ButtonsType::NONE, true);
    if (window) dialog->set_transient_for(*window);
    dialog->add_button("Cancel", Gtk::ResponseType::CANCEL);
    dialog->add_button("Delete", Gtk::ResponseType::ACCEPT)->add_css_class("destructive-action");
    dialog->set_default_response(Gtk::ResponseType::CANCEL);
    // The manager can close while the dialog asks: its model goes with this list.
    auto answer = life_.guard([this, path] { model_.deleteFolder(path); });
    dialog->signal_response().connect([dialog, answer, path](int response) mutable {
        if (response == Gtk::ResponseType::ACCEPT) answer();
        dialog->hide();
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
    renameField_ = nullptr;
    paths_.clear();
    const auto& collection = model_.collection.get();
    rows_.append(*row(std::nullopt, "Bookmarks Bar", "rectangle.topthird.inset.filled", 0, collection.items(std::nullopt).size()));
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
            if (listRow->get_selectable() && paths_[i] == model_.folder()) rows_.select_row(*listRow);
        }
    }
    selecting_ = false;
    if (renameField_) {
        Gtk::Entry* field = renameField_;
        main_loop::soon(children::lifetimeOf(*field).guard([field] { field->grab_focus(); }));
    }
}

Gtk::Widget* BookmarkFolderList::row(const Folder& path, const std::string& name, const char* symbol, int depth, std::size_t count) {
    paths_.push_back(path);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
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
        std::string folder = *path;
        BookmarksManagerModel* model = &model_;
        entry->signal_activate().connect([model, entry, folder] { model->renameFolder(folder, entry->get_text()); });
        auto keys = Gtk::EventControllerKey::create();
        keys->signal_key_pressed().connect([model](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Escape) return false;
            model->renamingFolder.set(std::nullopt);
            return true;
        }, false);
        entry->add_controller(keys);
        auto focus = Gtk::EventControllerFocus::create();
        focus->signal_leave().connect([this, entry, folder] {
            if (model_.renamingFolder.get() != folder) return;
            std::string draft = entry->get_text();
            // Renaming rebuilds the rows, this field included: not while GTK moves the focus.
            main_loop::soon(life_, [this, folder, draft] {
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

// ---- The list ----

BookmarkList::BookmarkList(BookmarksManagerModel& model, BookmarkIcons icons)
    : Gtk::Box(Gtk::Orientation::VERTICAL), model_(model), icons_(std::move(icons)) {
    set_size_request(320, -1);
    set_hexpand(true);
    buildHeading();

    ids_ = Gtk::StringList::create({});
    selection_ = Gtk::MultiSelection::create(ids_);
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) { setUpRow(item); });
    factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) { bindRow(item); });
    list_.set_factory(factory);
    list_.set_model(selection_);
    list_.set_vexpand(true);
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->set_child(list_);
    scroll->set_vexpand(true);
    append(*scroll);

    selection_->signal_selection_changed().connect([this](guint, guint) { pushSelection(); });
    list_.signal_activate().connect([this](guint position) {
        std::set<std::string> ids = model_.selection.get();
        if (position < ids_->get_n_items() && !ids.contains(ids_->get_string(position)))
            ids = {ids_->get_string(position)};
        model_.openInNewTabs(ids);
    });
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Delete && key != GDK_KEY_KP_Delete && key != GDK_KEY_BackSpace) return false;
            model_.remove(model_.selection.get());
            return true;
        },
        false);
    list_.add_controller(keys);

    installActions();

    for (auto* signal : {&model_.collection.changed(), &model_.query.changed(), &model_.folderChanged()}) {
        observed_ += signal->connect([this] { refresh(); });
    }
    observed_ += model_.selection.changed().connect([this] { pullSelection(); });
    refresh();
}

// The search field, the folder's title and count, and the hint shown when nothing is listed.
void BookmarkList::buildHeading() {
    search_ = Gtk::make_managed<VeskField>("Search bookmarks", VeskField::Role::plain, "magnifyingglass");
    search_->set_margin_start(14);
    search_->set_margin_end(14);
    search_->set_margin_top(12);
    search_->input().signal_changed().connect([this] {
        if (!syncing_) model_.query.set(search_->text());
    });
    append(*search_);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    header->set_margin_start(16);
    header->set_margin_end(16);
    header->set_margin_top(14);
    header->set_margin_bottom(6);
    title_.add_css_class("vesk-bookmarks-title");
    title_.set_hexpand(true);
    title_.set_xalign(0);
    count_.add_css_class("vesk-bookmarks-count");
    header->append(title_);
    header->append(count_);
    append(*header);
    empty_.add_css_class("vesk-bookmarks-hint");
    empty_.set_xalign(0);
    empty_.set_wrap(true);
    empty_.set_margin_start(16);
    empty_.set_margin_end(16);
    empty_.set_margin_top(8);
    empty_.set_valign(Gtk::Align::START);
    empty_.set_vexpand(true);
    append(empty_);
}

// A row's icon, title and detail, its menu over the selection, and dragging.
void BookmarkList::setUpRow(const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    row->set_margin_top(3);
    row->set_margin_bottom(3);
    row->set_margin_start(8);
    auto* icon = Gtk::make_managed<FaviconView>(16, VeskColor{VeskColor::Token::paper});
    icon->set_valign(Gtk::Align::CENTER);
    row->append(*icon);
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 1);
    auto* first = label("", "vesk-bookmarks-row-title");
    first->set_ellipsize(Pango::EllipsizeMode::END);
    auto* second = label("", "vesk-bookmarks-row-detail");
    second->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    lines->append(*first);
    lines->append(*second);
    row->append(*lines);
    item->set_child(*row);
    auto id = std::make_shared<std::string>();
    row->set_data("vesk-bookmark-id", id.get());
    context_menu::attach(*row, [this, row] {
        auto* shown = static_cast<std::string*>(row->get_data("vesk-bookmark-id"));
        auto ids = menuIDs(shown ? *shown : "");
        menuIDs_ = ids;
        auto menu = Gio::Menu::create();
        if (ids.empty()) return menu;
        auto top = Gio::Menu::create();
        top->append(openTitle(ids.size()), "list.openSelected");
        if (ids.size() == 1 && urlOf(*ids.begin())) top->append("Copy Link", "list.copyLink");
        top->append_submenu("Move To", folderItems(model_.collection.get(), "list.moveTo"));
        auto bottom = Gio::Menu::create();
        bottom->append("Delete", "list.deleteSelected");
        menu->append_section(top);
        menu->append_section(bottom);
        return menu;
    });
    allowReorder(*row);
    // The id lives as long as the row.
    row->signal_destroy().connect([id] {});
}

void BookmarkList::bindRow(const Glib::RefPtr<Gtk::ListItem>& item) {
    auto string = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
    auto* row = dynamic_cast<Gtk::Box*>(item->get_child());
    if (!string || !row) return;
    std::string id = string->get_string();
    auto* stored = static_cast<std::string*>(row->get_data("vesk-bookmark-id"));
    if (stored) *stored = id;
    for (const Bookmark& b : model_.collection.get().bookmarks) {
        if (b.id != id) continue;
        auto* icon = dynamic_cast<FaviconView*>(row->get_first_child());
        if (icon) {
            icon->setPageURL(b.url);
            icon->setIcon(icons_ ? icons_(b.url) : nullptr);
        }
        auto* lines = row->get_last_child();
        auto* first = dynamic_cast<Gtk::Label*>(lines->get_first_child());
        auto* second = dynamic_cast<Gtk::Label*>(lines->get_last_child());
        first->set_text(BookmarkMenuTree::title(b));
        second->set_text(model_.isSearching() ? BookmarkCollection::normalForm(b.folder).value_or("Bookmarks Bar") +
                                                    "  \u00B7  " + AddressDisplay(b.url).host
                                              : AddressDisplay(b.url).text());
        break;
    }
}

// The "list." actions the rows' menu names.
void BookmarkList::installActions() {
    auto group = Gio::SimpleActionGroup::create();
    group->add_action("openSelected", [this] { model_.openInNewTabs(menuIDs_); });
    group->add_action("deleteSelected", [this] { model_.remove(menuIDs_); });
    group->add_action("copyLink", [this] {
        if (menuIDs_.size() != 1) return;
        if (auto url = urlOf(*menuIDs_.begin())) get_clipboard()->set_text(*url);
    });
    group->add_action_with_parameter("moveTo", Glib::VariantType("s"),
                                     [this](const Glib::VariantBase& v) { model_.move(menuIDs_, folderArgument(v)); });
    insert_action_group("list", group);
}

BookmarkList::~BookmarkList() {
    observed_.cut();
}

// Outside a search a row is dragged by its id and dropped above or below another row.
void BookmarkList::allowReorder(Gtk::Widget& row) {
    auto idOf = [&row]() -> std::string {
        auto* id = static_cast<std::string*>(row.get_data("vesk-bookmark-id"));
        return id ? *id : std::string();
    };
    auto drag = Gtk::DragSource::create();
    drag->set_actions(Gdk::DragAction::MOVE);
    drag->signal_prepare().connect([this, idOf](double, double) -> Glib::RefPtr<Gdk::ContentProvider> {
        std::string id = idOf();
        if (model_.isSearching() || id.empty()) return {};
        Glib::Value<Glib::ustring> value;
        value.init(Glib::Value<Glib::ustring>::value_type());
        value.set(id);
        return Gdk::ContentProvider::create(value);
    }, false);
    row.add_controller(drag);
    auto drop = Gtk::DropTarget::create(Glib::Value<Glib::ustring>::value_type(), Gdk::DragAction::MOVE);
    drop->signal_drop().connect([this, idOf, &row](const Glib::ValueBase& value, double, double y) {
        if (model_.isSearching() || !G_VALUE_HOLDS_STRING(value.gobj())) return false;
        auto shown = shownIDs();
        auto target = std::find(shown.begin(), shown.end(), idOf());
        if (target == shown.end()) return false;
        std::size_t to = static_cast<std::size_t>(target - shown.begin()) + (y > row.get_height() / 2.0 ? 1 : 0);
        model_.drop(g_value_get_string(value.gobj()), to);
        return true;
    }, false);
    row.add_controller(drop);
}

std::vector<std::string> BookmarkList::shownIDs() const {
    std::vector<std::string> out;
    for (guint i = 0; i < ids_->get_n_items(); ++i) out.push_back(ids_->get_string(i));
    return out;
}

std::optional<std::string> BookmarkList::urlOf(const std::string& id) const {
    for (const auto& b : model_.collection.get().bookmarks) {
        if (b.id == id) return b.url;
    }
    return std::nullopt;
}

std::set<std::string> BookmarkList::menuIDs(const std::string& clicked) const {
    const auto& selected = model_.selection.get();
    if (clicked.empty() || selected.contains(clicked)) return selected;
    return {clicked};
}

void BookmarkList::refresh() {
    syncing_ = true;
    if (search_->text() != model_.query.get()) search_->setText(model_.query.get());
    auto rows = model_.rows();
    title_.set_text(model_.isSearching() ? "Search results" : model_.folderTitle());
    count_.set_text(countText(rows.size()));
    empty_.set_text(model_.isSearching() ? "No bookmark matches \u201C" + trimmedBlanks(model_.query.get()) + "\u201D."
                                         : "Bookmark a page with Ctrl+D, or move bookmarks here from another folder.");
    empty_.set_visible(rows.empty());
    std::vector<Glib::ustring> ids;
    for (const auto& b : rows) ids.push_back(b.id);
    ids_->splice(0, ids_->get_n_items(), ids);
    syncing_ = false;
    pullSelection();
}

void BookmarkList::pushSelection() {
    if (syncing_) return;
    std::set<std::string> ids;
    for (guint i = 0; i < ids_->get_n_items(); ++i) {
        if (selection_->is_selected(i)) ids.insert(ids_->get_string(i));
    }
    syncing_ = true;
    model_.selection.set(ids);
    syncing_ = false;
}

void BookmarkList::pullSelection() {
    if (syncing_) return;
    syncing_ = true;
    GtkBitset* selected = gtk_bitset_new_empty();
    GtkBitset* mask = gtk_bitset_new_range(0, ids_->get_n_items());
    for (guint i = 0; i < ids_->get_n_items(); ++i) {
        if (model_.selection.get().contains(ids_->get_string(i))) gtk_bitset_add(selected, i);
    }
    gtk_selection_model_set_selection(GTK_SELECTION_MODEL(selection_->gobj()), selected, mask);
    gtk_bitset_unref(selected);
    gtk_bitset_unref(mask);
    syncing_ = false;
}

// ---- The detail ----

BookmarkDetail::BookmarkDetail(BookmarksManagerModel& model, BookmarkIcons icons)
    : Gtk::Box(Gtk::Orientation::VERTICAL), model_(model), icons_(std::move(icons)) {
    set_size_request(280, -1);
    for (auto* signal : {&model_.selection.changed(), &model_.collection.changed()}) {
        observed_ += signal->connect([this] { refresh(); });
    }
    refresh();
}

BookmarkDetail::~BookmarkDetail() {
    observed_.cut();
}

void BookmarkDetail::commit() {
    if (!formBookmark_ || !name_ || !address_) return;
    const std::string id = formBookmark_->id;
    auto current = std::find_if(model_.collection.get().bookmarks.begin(), model_.collection.get().bookmarks.end(),
                                [&](const Bookmark& b) { return b.id == id; });
    if (current == model_.collection.get().bookmarks.end()) return;
    const std::string name = name_->text(), address = address_->text();
    // Only what the user changed since the form loaded: an edit made elsewhere stays.
    bool nameChanged = name != loadedName_, addressChanged = address != loadedAddress_;
    if (!nameChanged && !addressChanged) return;
    std::string title = nameChanged ? name : current->title;
    std::string url = addressChanged ? address : current->url;
    if (model_.update(id, title, url)) {
        address_->setError(std::nullopt);
    } else {
        address_->setError("Enter a web address, such as example.com.");
        model_.update(id, title, current->url);
        addressChanged = false;
    }
    if (nameChanged) loadedName_ = name;
    if (addressChanged) loadedAddress_ = address;
}

void BookmarkDetail::refresh() {
    auto selected = model_.selected();
    if (formBookmark_ && selected && selected->id == formBookmark_->id) return;  // the form stays while it shows
    commit();
    formBookmark_.reset();
    name_ = address_ = nullptr;
    while (auto* child = get_first_child()) remove(*child);
    if (selected) return showForm(*selected);
    auto count = model_.selection.get().size();
    if (count < 2) {
        auto* hint = label("Select a bookmark to rename it, change its address or move it.", "vesk-bookmarks-hint");
        hint->set_wrap(true);
        hint->set_margin_start(16);
        hint->set_margin_end(16);
        hint->set_margin_top(50);
        append(*hint);
        return;
    }
    auto* column = detailColumn(12);
    column->append(*label(std::to_string(count) + " bookmarks", "vesk-bookmarks-title"));
    auto* move = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
    move->append(*label("Move to", "vesk-bookmarks-caption"));
    auto* picker = Gtk::make_managed<BookmarkFolderPicker>(model_.collection.get().folderPaths());
    picker->select(model_.sharedFolder(model_.selection.get()));
    picker->onChoose = [this](const Folder& folder) { model_.move(model_.selection.get(), folder); };
    move->append(*picker);
    column->append(*move);
    auto* open = vesk_controls::button({"Open in New Tabs"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::regular});
    open->signal_clicked().connect([this] { model_.openInNewTabs(model_.selection.get()); });
    column->append(*openAndDelete(*open, [this] { model_.remove(model_.selection.get()); }));
    append(*column);
}

void BookmarkDetail::showForm(const Bookmark& bookmark) {
    formBookmark_ = bookmark;
    loadedName_ = bookmark.title;
    loadedAddress_ = bookmark.url;
    auto* column = detailColumn(14);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    auto* icon = Gtk::make_managed<FaviconView>(20, VeskColor{VeskColor::Token::paper});
    icon->setPageURL(bookmark.url);
    icon->setIcon(icons_ ? icons_(bookmark.url) : nullptr);
    top->append(*icon);
    top->append(*label(AddressDisplay(bookmark.url).host, "vesk-bookmarks-hint"));
    column->append(*top);
    auto field = [&](const std::string& caption, Gtk::Widget& control) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
        box->append(*label(caption, "vesk-bookmarks-caption"));
        box->append(control);
        column->append(*box);
    };
    name_ = Gtk::make_managed<VeskField>("Name");
    name_->setText(bookmark.title);
    address_ = Gtk::make_managed<VeskField>("https://");
    address_->setText(bookmark.url);
    name_->signalSubmit().connect([this] { commit(); });
    address_->signalSubmit().connect([this] { commit(); });
    VeskField* address = address_;
    name_->input().signal_changed().connect([address] { address->setError(std::nullopt); });
    field("Name", *name_);
    field("Address", *address_);
    auto* picker = Gtk::make_managed<BookmarkFolderPicker>(model_.collection.get().folderPaths());
    picker->select(BookmarkCollection::normalForm(bookmark.folder));
    std::string id = bookmark.id;
    picker->onChoose = [this, id](const Folder& folder) { model_.move({id}, folder); };
    field("Folder", *picker);
    auto* open = vesk_controls::button({"Open in New Tab"}, {VeskButtonStyle::Kind::primary, VeskButtonStyle::Size::regular});
    open->signal_clicked().connect([this, id] {
        commit();
        for (const auto& b : model_.collection.get().bookmarks) {
            if (b.id == id) return model_.open(b.url, LinkDisposition::foregroundTab);
        }
    });
    auto* buttons = openAndDelete(*open, [this, id] { model_.remove({id}); });
    buttons->set_margin_top(4);
    column->append(*buttons);
    append(*column);
}

// ---- The window ----

BookmarksWindow::~BookmarksWindow() {
    if (!window_) return;
    window_->hide();
    leaveApplication(*window_);
}

// The application holds its windows: one whose C++ side goes while still listed there is wrapped
// again, as a dead window, by every later walk over the application's windows.
void BookmarksWindow::leaveApplication(Gtk::Window& window) {
    if (application_ && window.get_application()) application_->remove_window(window);
}

// The window stays out of the application's list, so it carries the application's menu bar and
// actions itself.
Gtk::Widget* BookmarksWindow::withApplicationMenus(Gtk::Widget& content) {
    if (!application_ || !application_->get_menubar()) return &content;
    gtk_widget_insert_action_group(GTK_WIDGET(window_->gobj()), "app", G_ACTION_GROUP(application_->gobj()));
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto* bar = Gtk::make_managed<Gtk::PopoverMenuBar>(application_->get_menubar());
    column->append(*bar);
    content.set_vexpand(true);
    column->append(content);
    return column;
}

void BookmarksWindow::show(const std::shared_ptr<BrowserSession>& session, Open open, BookmarkIcons icons) {
    if (window_ && model_) {
        model_->open = std::move(open);
        window_->present();
        return;
    }
    installStyles();
    model_ = std::make_unique<BookmarksManagerModel>(session, std::move(open));
    window_ = std::make_unique<Gtk::ApplicationWindow>();
    window_->set_title("Bookmarks");

    // Escape, Ctrl+W and Shift+Ctrl+W close the window unless a field or menu inside answers them first.
    auto keys = Gtk::ShortcutController::create();
    for (const char* trigger : {"Escape", "<Control>w", "<Control><Shift>w"}) {
        keys->add_shortcut(Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string(trigger),
                                                 Gtk::CallbackAction::create(life_.guard([this](Gtk::Widget&, const Glib::VariantBase&) {
                                                     close();
                                                     return true;
                                                 }))));
    }
    window_->add_controller(keys);
    auto size = preferences_.get<Json>("VeskBookmarks", Json::object());
    int w = static_cast<int>(json::integer(size, "width", width)), h = static_cast<int>(json::integer(size, "height", height));
    window_->set_default_size(std::max(w, minimumWidth), std::max(h, minimumHeight));
    window_->set_size_request(minimumWidth, minimumHeight);
    BookmarksManagerModel* model = model_.get();
    auto* root = Gtk::make_managed<VeskWindowRoot>([this, model, icons = std::move(icons)] {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
        row->add_css_class("vesk-bookmarks-manager");
        sidebar_ = Gtk::make_managed<BookmarkFolderList>(*model);
        list_ = Gtk::make_managed<BookmarkList>(*model, icons);
        detail_ = Gtk::make_managed<BookmarkDetail>(*model, icons);
        row->append(*sidebar_);
        row->append(*line());
        row->append(*list_);
        row->append(*line());
        row->append(*detail_);
        return row;
    });
    window_->set_child(*withApplicationMenus(*root));
    window_->signal_close_request().connect([this] {
        close();
        return true;
    }, false);
    window_->present();
}

void BookmarksWindow::deleteSelection() {
    if (model_) model_->remove(model_->selection.get());
}

void BookmarksWindow::close() {
    if (!window_) return;
    if (detail_) detail_->commit();
    preferences_.set("VeskBookmarks", Json{{"width", window_->get_width()}, {"height", window_->get_height()}});
    auto closing = std::move(window_);
    closing->hide();
    leaveApplication(*closing);
    sidebar_ = nullptr;
    list_ = nullptr;
    detail_ = nullptr;
    // Dropped after the close has been handled: the window's widgets still run this turn.
    auto window = std::shared_ptr<Gtk::Window>(std::move(closing));
    auto model = std::shared_ptr<BookmarksManagerModel>(std::move(model_));
    // At idle priority: a frame the window still has pending runs before it goes.
    main_loop::idle([window, model]() mutable {
        window.reset();
        model.reset();
    });
}

}  // namespace vesk
