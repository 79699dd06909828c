// The bookmarks manager's list: the search field, the shown folder's heading and its rows.

#include "ui/bookmarks/bookmarks_window.h"

#include <gdkmm/clipboard.h>
#include <giomm/menu.h>
#include <gtkmm/dragsource.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/listitem.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>

#include "core/addressbar/address_display.h"
#include "core/bookmarks/bookmark_menu_tree.h"
#include "ui/bookmarks/bookmarks_window_common.h"
#include "ui/design/context_menu.h"
#include "ui/design/favicon.h"
#include "ui/design/menu_label.h"

namespace vesk {

using namespace bookmarks_window_common;

namespace {

// Only exactly one is singular, so an empty folder reads "0 bookmarks".
std::string countText(std::size_t n) { return n == 1 ? "1 bookmark" : std::to_string(n) + " bookmarks"; }

// Strips spaces and tabs at both ends and keeps those inside. For two blanks, "a b" and one blank,
// begin is 2 and the last match 4, so 3 characters are kept. Text of blanks alone gives an empty
// string.
std::string trimmedBlanks(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// "Move To" items: "Bookmarks Bar", then each folder indented four spaces per level.
Glib::RefPtr<Gio::Menu> folderItems(const BookmarkCollection& collection, const std::string& action) {
    // The top level is added by hand with an empty string as its target, so the choice without a
    // path is skipped in the loop below.
    auto menu = Gio::Menu::create();
    auto item = Gio::MenuItem::create("Bookmarks Bar", "");
    item->set_action_and_target(action, Glib::Variant<Glib::ustring>::create(""));
    menu->append_item(item);
    for (const auto& choice : bookmark_folders::choices(collection.folderPaths())) {
        if (!choice.path) continue;
        // Folder names are the user's text, and GTK would read an underscore in a menu label as a
        // mnemonic mark.
        auto folder = Gio::MenuItem::create(menu_label::verbatim(choice.title), "");
        folder->set_action_and_target(action, Glib::Variant<Glib::ustring>::create(*choice.path));
        menu->append_item(folder);
    }
    return menu;
}

}  // namespace

// The figure appears for any count but one. The row menu returns before calling this when it has
// no ids.
std::string openTitle(std::size_t count) {
    return count == 1 ? "Open in New Tab" : "Open " + std::to_string(count) + " in New Tabs";
}

// The list's model holds bookmark ids alone; bindRow() looks the rest up when a row is shown. The
// model's change signals lead to refresh() and pullSelection(), while the user's own selecting
// goes the other way through pushSelection(). The final refresh() gives the first contents.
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
        // Activating a row inside the selection opens the whole selection; activating one outside
        // it opens that row alone. With A and B selected, activating B opens both and activating C
        // opens only C.
        std::set<std::string> ids = model_.selection.get();
        if (position < ids_->get_n_items() && !ids.contains(ids_->get_string(position)))
            ids = {ids_->get_string(position)};
        model_.openInNewTabs(ids);
    });
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key != GDK_KEY_Delete && key != GDK_KEY_KP_Delete && key != GDK_KEY_BackSpace) return false;
            // The keys act on the selection, not on menuIDs_, which belongs to the row menu.
            // Returning true keeps GTK from handling the key further.
            model_.remove(model_.selection.get());
            return true;
        },
        false);
    list_.add_controller(keys);

    installActions();

    for (auto* signal : {&model_.collection.changed(), &model_.query.changed(), &model_.folderChanged()}) {
        observed_ += signal->connect([this] { refresh(); });
    }
    // A changed selection needs no new rows, so it is only copied into the view.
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
        // refresh() also writes into this field; syncing_ keeps that write from being sent back as
        // a new query.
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
    // GTK's list reuses row widgets, so nothing here belongs to a particular bookmark. The row
    // carries a string for the id, which bindRow() overwrites whenever the row gets another
    // bookmark; the menu and the drag handlers read it at the moment they run.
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
        // The menu items carry no ids, so the set is kept here for the actions in
        // installActions(). It is fixed when the menu is built, and a later change of the
        // selection does not alter what the menu acts on.
        menuIDs_ = ids;
        auto menu = Gio::Menu::create();
        if (ids.empty()) return menu;
        auto top = Gio::Menu::create();
        top->append(openTitle(ids.size()), "list.openSelected");
        // A link can be copied only for a single bookmark that still exists, as urlOf() finds
        // nothing for an unknown id.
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
    // The string is changed in place, because the row's data and the handlers share this one
    // object.
    if (stored) *stored = id;
    for (const Bookmark& b : model_.collection.get().bookmarks) {
        if (b.id != id) continue;
        auto* icon = dynamic_cast<FaviconView*>(row->get_first_child());
        if (icon) {
            icon->setPageURL(b.url);
            icon->setIcon(icons_ ? icons_(b.url) : nullptr);
        }
        // The lookups rely on the order in which setUpRow() appended the children: the icon first,
        // then the box with the title above the detail.
        auto* lines = row->get_last_child();
        auto* first = dynamic_cast<Gtk::Label*>(lines->get_first_child());
        auto* second = dynamic_cast<Gtk::Label*>(lines->get_last_child());
        first->set_text(BookmarkMenuTree::title(b));
        // Search results can come from different folders, so the detail names the folder and the
        // host, as in "Bookmarks Bar  ·  example.org" for one at the top level. Within a folder it
        // shows the address.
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
        // The menu offers this for one bookmark only, and the action keeps to the same rule when
        // activated otherwise.
        if (menuIDs_.size() != 1) return;
        if (auto url = urlOf(*menuIDs_.begin())) get_clipboard()->set_text(*url);
    });
    // The target names the folder to move to; the bookmarks themselves come from menuIDs_.
    group->add_action_with_parameter("moveTo", Glib::VariantType("s"),
                                     [this](const Glib::VariantBase& v) { model_.move(menuIDs_, folderArgument(v)); });
    insert_action_group("list", group);
}

// Cut before the members go, since the model's signals call into this list.
BookmarkList::~BookmarkList() { observed_.cut(); }

// Outside a search a row is dragged by its id and dropped above or below another row.
void BookmarkList::allowReorder(Gtk::Widget& row) {
    // The id is read at each use, not captured, because the same row widget shows different
    // bookmarks over time.
    auto idOf = [&row]() -> std::string {
        auto* id = static_cast<std::string*>(row.get_data("vesk-bookmark-id"));
        return id ? *id : std::string();
    };
    auto drag = Gtk::DragSource::create();
    drag->set_actions(Gdk::DragAction::MOVE);
    drag->signal_prepare().connect(
        [this, idOf](double, double) -> Glib::RefPtr<Gdk::ContentProvider> {
            std::string id = idOf();
            // Returning no content stops the drag from starting. Search results have no folder
            // order of their own to change.
            if (model_.isSearching() || id.empty()) return {};
            Glib::Value<Glib::ustring> value;
            value.init(Glib::Value<Glib::ustring>::value_type());
            value.set(id);
            return Gdk::ContentProvider::create(value);
        },
        false);
    row.add_controller(drag);
    auto drop = Gtk::DropTarget::create(Glib::Value<Glib::ustring>::value_type(), Gdk::DragAction::MOVE);
    drop->signal_drop().connect(
        [this, idOf, &row](const Glib::ValueBase& value, double, double y) {
            if (model_.isSearching() || !G_VALUE_HOLDS_STRING(value.gobj())) return false;
            auto shown = shownIDs();
            auto target = std::find(shown.begin(), shown.end(), idOf());
            if (target == shown.end()) return false;
            // The place counts the rows as shown, the dragged one still among them. On the row at
            // index 2 with a height of 40, a drop at y 30 gives 3 and one at y 10 gives 2; exactly
            // the middle, 20, counts as above.
            std::size_t to = static_cast<std::size_t>(target - shown.begin()) + (y > row.get_height() / 2.0 ? 1 : 0);
            model_.drop(g_value_get_string(value.gobj()), to);
            return true;
        },
        false);
    row.add_controller(drop);
}

// The ids come in the order of the rows, which is what makes an index into them a drop position.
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

// A click on a selected row means the whole selection, a click elsewhere that row alone, without
// changing the selection. With A and B selected, clicking A gives both and clicking C gives C. An
// empty id falls back to the selection.
std::set<std::string> BookmarkList::menuIDs(const std::string& clicked) const {
    const auto& selected = model_.selection.get();
    if (clicked.empty() || selected.contains(clicked)) return selected;
    return {clicked};
}

void BookmarkList::refresh() {
    // Both the field and the list report changes made by code, so syncing_ holds back the query
    // handler and pushSelection(). Without it, replacing the rows could overwrite the model's
    // selection.
    syncing_ = true;
    // The text is written only if it differs, so a query that came from typing does not reset the
    // field being typed in.
    if (search_->text() != model_.query.get()) search_->setText(model_.query.get());
    auto rows = model_.rows();
    title_.set_text(model_.isSearching() ? "Search results" : model_.folderTitle());
    count_.set_text(countText(rows.size()));
    empty_.set_text(model_.isSearching() ? "No bookmark matches \u201C" + trimmedBlanks(model_.query.get()) + "\u201D."
                                         : "Bookmark a page with Ctrl+D, or move bookmarks here from another folder.");
    empty_.set_visible(rows.empty());
    std::vector<Glib::ustring> ids;
    for (const auto& b : rows) ids.push_back(b.id);
    // One splice replaces all ids from the first to the last, which discards the view's selection.
    ids_->splice(0, ids_->get_n_items(), ids);
    syncing_ = false;
    // This must follow the reset of syncing_, as pullSelection() returns at once while it is set.
    // It selects again those rows the model still has selected.
    pullSelection();
}

// Copies the view's selection to the model as ids, since positions lose their meaning when the
// rows change. syncing_ is set around the write so that the model's signal does not start
// pullSelection() in return.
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
    // The mask covers every row, so a row missing from the first set is deselected, not left as it
    // was. With four rows and the second and fourth chosen, the sets are {1, 3} and {0, 1, 2, 3},
    // and rows 0 and 2 are cleared.
    GtkBitset* mask = gtk_bitset_new_range(0, ids_->get_n_items());
    for (guint i = 0; i < ids_->get_n_items(); ++i) {
        if (model_.selection.get().contains(ids_->get_string(i))) gtk_bitset_add(selected, i);
    }
    gtk_selection_model_set_selection(GTK_SELECTION_MODEL(selection_->gobj()), selected, mask);
    // GTK does not take over the two sets, so both are released here.
    gtk_bitset_unref(selected);
    gtk_bitset_unref(mask);
    syncing_ = false;
}

}  // namespace vesk
