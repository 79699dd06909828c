/*
 * Lets the user rename a bookmark, choose its folder or remove it, in a popover hung from an
 * anchor widget. The popover follows the id in the browser model's bookmarkEditor: an id builds a
 * fresh editor and shows it, and no id pops it down. Edits stay in the widgets until apply(),
 * which the popover calls when it closes or turns to another bookmark. load() has to come before
 * apply(), since it records the values that edits are measured against.
 */
#include "ui/bookmarks/bookmark_editor.h"

#include <giomm/menu.h>
#include <gtkmm/eventcontrollermotion.h>

#include "core/bookmarks/bookmark_file.h"
#include "ui/design/accessibility.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/menu_label.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"

namespace vesk {

namespace bookmark_folders {

// The bar comes first, with no path. Each folder shows only its last name, indented four spaces a
// level: a path of three components gets eight spaces, a path of one gets none.
std::vector<Choice> choices(const std::vector<std::string>& folders) {
    std::vector<Choice> out{{std::nullopt, "Bookmarks Bar"}};
    for (const std::string& path : folders) {
        auto names = BookmarkCollection::components(path);
        // With no names, size() - 1 below would wrap round to a huge count and back() would have
        // nothing to return.
        if (names.empty()) continue;
        out.push_back({path, std::string(4 * (names.size() - 1), ' ') + names.back()});
    }
    return out;
}

// The closed picker shows the whole path, since it lacks the menu's indentation to tell where a
// folder sits.
std::string faceText(const std::optional<std::string>& path) { return path ? *path : "Bookmarks Bar"; }

}  // namespace bookmark_folders

namespace {

std::string size(double points) { return "font-size: " + css::number(vesk_text_scale::pt(points)) + "px;"; }

// Appearance and text scale are read at each call, so the text returned fits only the settings of
// that moment.
std::string rules() {
    // The hover gradient has two equal stops, which makes it a flat black veil over the background
    // colour: 16 per cent in the dark appearance, 3 in the light.
    bool dark = DesignSystem::shared().appearance().dark;
    return ".vesk-bookmark-editor { background-color: @vesk_paperRaised; }\n"
           "popover.vesk-bookmark-popover > contents { background-color: @vesk_paperRaised; padding: 0; }\n"
           ".vesk-bookmark-heading { font-family: serif; font-weight: 600; color: @vesk_ink; " + size(15) + " }\n"
           ".vesk-bookmark-caption { font-weight: 500; font-feature-settings: \"tnum\"; color: @vesk_ink3; " + size(11) + " }\n"
           "menubutton.vesk-folder-picker > button { border: none; box-shadow: none; border-radius: 8px; min-height: 30px;"
           " padding: 0 11px; background-color: @vesk_paperSunk; background-image: none; }\n"
           "menubutton.vesk-folder-picker > button:hover { background-image: linear-gradient(rgba(0,0,0," +
           std::string(dark ? "0.16" : "0.03") + "), rgba(0,0,0," + (dark ? "0.16" : "0.03") + ")); }\n"
           ".vesk-folder-picker .vesk-folder-text { color: @vesk_ink; " + size(13) + " }\n"
           ".vesk-folder-picker .vesk-folder-mark { color: @vesk_ink3; }\n";
}

void installStyles() {
    DesignSystem::install(FeatureStyles::bookmarkEditor, rules);
}

Gtk::Label* caption(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->add_css_class("vesk-bookmark-caption");
    label->set_xalign(0);
    return label;
}

Gtk::Box* labelled(const std::string& text, Gtk::Widget& control) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
    column->append(*caption(text));
    column->append(control);
    return column;
}

// Adding a half before the cast rounds to the nearest pixel: 13.4 gives 13 and 13.5 gives 14.
int pixels(double points) { return static_cast<int>(vesk_text_scale::pt(points) + 0.5); }

// The folder's action target: "" stands for the top level (a normal path is never empty).
Glib::ustring target(const std::optional<std::string>& path) { return path.value_or(""); }

}  // namespace

BookmarkFolderPicker::BookmarkFolderPicker(std::vector<std::string> folders) {
    installStyles();
    add_css_class("vesk-folder-picker");
    // The face has a chevron of its own, so the button's built-in arrow stays off.
    set_always_show_arrow(false);
    set_hexpand(true);
    set_halign(Gtk::Align::FILL);
    accessibility::label(*this, "Folder");

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->set_hexpand(true);
    row->set_halign(Gtk::Align::FILL);
    symbol_.add_css_class("vesk-folder-mark");
    symbol_.set_pixel_size(pixels(12));
    text_.add_css_class("vesk-folder-text");
    // A long path loses its beginning, so the folder's own name at the end stays readable.
    text_.set_ellipsize(Pango::EllipsizeMode::START);
    text_.set_xalign(0);
    text_.set_hexpand(true);
    text_.set_margin_end(4);
    auto* chevron = Gtk::make_managed<Gtk::Image>();
    chevron->set_from_icon_name(symbols::iconName("chevron.up.chevron.down"));
    chevron->set_pixel_size(pixels(9));
    chevron->add_css_class("vesk-folder-mark");
    accessibility::hide(*chevron);
    accessibility::hide(symbol_);
    row->append(symbol_);
    row->append(text_);
    row->append(*chevron);
    set_child(*row);
    // The button centres its content in a box of its own; the face spans the whole width.
    if (Gtk::Widget* holder = row->get_parent(); holder && holder != this) {
        holder->set_hexpand(true);
        holder->set_halign(Gtk::Align::FILL);
    }

    actions_ = Gio::SimpleActionGroup::create();
    // A radio action marks the menu item whose target equals its state, here the chosen path.
    choose_ = Gio::SimpleAction::create_radio_string("choose", "");
    // With a handler connected, GIO no longer changes the state by itself; select() does it. It
    // runs before onChoose, so selection() already gives the new folder there.
    choose_->signal_activate().connect([this](const Glib::VariantBase& value) {
        auto path = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
        select(path.empty() ? std::nullopt : std::optional<std::string>(path));
        if (onChoose) onChoose(selection_);
    });
    actions_->add_action(choose_);
    insert_action_group("folder", actions_);

    auto menu = Gio::Menu::create();
    auto top = Gio::Menu::create();
    auto list = Gio::Menu::create();
    for (const auto& choice : bookmark_folders::choices(folders)) {
        auto item = Gio::MenuItem::create(menu_label::verbatim(choice.title), "");
        // "folder" is the prefix the group was inserted under and "choose" the action's name; both
        // must match for the item to be enabled.
        item->set_action_and_target("folder.choose", Glib::Variant<Glib::ustring>::create(target(choice.path)));
        (choice.path ? list : top)->append_item(item);
    }
    menu->append_section(top);
    // The bar and the folders are separate sections, and the second is left out when there are no
    // folders.
    if (list->get_n_items() > 0) menu->append_section(list);
    set_menu_model(menu);
    // Starts at the top level. This needs choose_ to exist, as select() sets its state.
    select(std::nullopt);
}

// Keeps the selection, the menu's mark, the symbol, the text and the spoken description in step,
// so the selection should change only through here. It does not call onChoose, which lets owners
// preset a folder without storing a move. A path that is not in the menu is still shown on the
// face, but no item is marked.
void BookmarkFolderPicker::select(const std::optional<std::string>& path) {
    selection_ = path;
    choose_->set_state(Glib::Variant<Glib::ustring>::create(target(path)));
    symbol_.set_from_icon_name(symbols::iconName(path ? "folder" : "rectangle.topthird.inset.filled"));
    text_.set_text(bookmark_folders::faceText(path));
    // The label says "Folder" and the description says which one. The -1 ends the list of
    // properties.
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                   bookmark_folders::faceText(path).c_str(), -1);
}

// Builds the widgets with no values in them; load() fills them in. The folder list is read once
// here, so folders added later do not appear in this editor's menu.
BookmarkEditor::BookmarkEditor(std::shared_ptr<BrowserModel> browser, std::string bookmarkID, bool isNew,
                               std::function<void()> close)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 12), browser_(std::move(browser)), bookmarkID_(std::move(bookmarkID)),
      close_(std::move(close)) {
    installStyles();
    add_css_class("vesk-bookmark-editor");
    set_size_request(300, -1);
    for (auto margin : {&Gtk::Widget::set_margin_top, &Gtk::Widget::set_margin_bottom, &Gtk::Widget::set_margin_start,
                        &Gtk::Widget::set_margin_end}) {
        (this->*margin)(14);
    }

    auto* heading = Gtk::make_managed<Gtk::Label>(isNew ? "Bookmark added" : "Edit bookmark");
    heading->add_css_class("vesk-bookmark-heading");
    heading->set_xalign(0);
    append(*heading);

    name_ = Gtk::make_managed<VeskField>("Name");
    // Enter in the name does the same as Done. Nothing is stored at this point: the popover's
    // callback clears the shared id, the popover pops down, and its closed signal leads to
    // apply().
    name_->signalSubmit().connect([this] { close_(); });
    append(*labelled("Name", *name_));

    BookmarkCollection collection{browser_->bookmarks.get(), browser_->bookmarkFolders.get()};
    folder_ = Gtk::make_managed<BookmarkFolderPicker>(collection.folderPaths());
    append(*labelled("Folder", *folder_));

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    buttons->set_margin_top(2);
    remove_ = vesk_controls::button({"Remove"}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::regular});
    done_ = vesk_controls::button({"Done"}, {VeskButtonStyle::Kind::primary, VeskButtonStyle::Size::regular});
    // A click on either button leaves the keyboard focus where it was, such as in the name field.
    for (Gtk::Button* button : {remove_, done_}) button->set_focus_on_click(false);
    done_->set_hexpand(true);
    done_->set_halign(Gtk::Align::END);
    buttons->append(*remove_);
    buttons->append(*done_);
    append(*buttons);

    remove_->signal_clicked().connect([this] {
        // Set before the removal, so that the apply() which follows on closing does not try to
        // edit a bookmark that was just removed.
        removed_ = true;
        browser_->removeBookmark(bookmarkID_);
        close_();
    });
    done_->signal_clicked().connect([this] { close_(); });
}

// Fills the fields once; a second call returns early and so cannot overwrite typing. If no
// bookmark has the id, loaded_ stays empty and apply() stores nothing.
void BookmarkEditor::load() {
    if (loaded_) return;
    for (const Bookmark& bookmark : browser_->bookmarks.get()) {
        if (bookmark.id != bookmarkID_) continue;
        name_->setText(bookmark.title);
        folder_->select(BookmarkCollection::normalForm(bookmark.folder));
        // The baseline is read back from the widgets, not from the bookmark, so a value the
        // widgets hold in another form is not mistaken for an edit.
        loaded_ = Loaded{name_->text(), folder_->selection()};
        return;
    }
}

void BookmarkEditor::apply() {
    if (!loaded_ || removed_) return;
    // Only what was changed here: another editor of the same bookmark may have stored its own edit.
    std::optional<std::string> title;
    if (name_->text() != loaded_->title) title = name_->text();
    // The outer optional says whether the folder changed, the inner one which folder it is. A move
    // from a folder to the bar gives an outer value holding nullopt; an untouched picker leaves
    // the outer one empty.
    std::optional<std::optional<std::string>> folder;
    if (folder_->selection() != loaded_->folder) folder = folder_->selection();
    if (!title && !folder) return;
    // The nullopt stands in the address's place: this editor does not change addresses.
    browser_->session()->editBookmarks([&](BookmarkCollection& collection) { return collection.update(bookmarkID_, title, std::nullopt, folder); });
}

BookmarkEditorPopover::BookmarkEditorPopover(std::shared_ptr<BrowserModel> browser, Gtk::Widget& anchor)
    : browser_(std::move(browser)) {
    installStyles();
    add_css_class("vesk-bookmark-popover");
    set_parent(anchor);
    set_position(Gtk::PositionType::BOTTOM);
    set_autohide(true);
    // Closed is emitted however the popover goes away, by Escape, a click outside or popdown(), so
    // edits are stored on all these ways out.
    signal_closed().connect([this] { closeEditor(); });
    observed_ += browser_->bookmarkEditor.bookmarkID.observe([this] { follow(); });
    // An id may have been set before this popover existed.
    follow();
}

// A popover attached with set_parent() is not removed by its parent, so it has to be detached
// here.
BookmarkEditorPopover::~BookmarkEditorPopover() { unparent(); }

// Brings the popover in line with the shared id. It also runs again from closeEditor(), when that
// clears the id.
void BookmarkEditorPopover::follow() {
    const auto& id = browser_->bookmarkEditor.bookmarkID.get();
    if (!id) {
        if (get_visible()) popdown();
        return;
    }
    // The same bookmark is already on show; a new editor would lose what has been typed.
    if (editor_ && editor_->bookmarkID() == *id && get_visible()) return;
    // The id can pass from one bookmark to another without the popover closing. The old editor's
    // edits are stored now, before set_child() below replaces it.
    if (editor_) editor_->apply();
    // The callback only clears the shared id; this method then sees no id and pops the popover
    // down.
    editor_ = Gtk::make_managed<BookmarkEditor>(browser_, *id, browser_->bookmarkEditor.isNew, [this] {
        browser_->bookmarkEditor.bookmarkID.set(std::nullopt);
    });
    set_child(*editor_);
    // Makes Done the widget that Enter activates by default.
    set_default_widget(editor_->done());
    editor_->load();
    popup();
}

void BookmarkEditorPopover::closeEditor() {
    if (editor_) editor_->apply();
    // Forgotten before the id is cleared, so follow() finds no editor to apply a second time. The
    // id is still set when the user dismissed the popover directly, and already empty when
    // clearing it was what closed the popover.
    editor_ = nullptr;
    if (browser_->bookmarkEditor.bookmarkID.get()) browser_->bookmarkEditor.bookmarkID.set(std::nullopt);
}

}  // namespace vesk
