/*
 * Opens and closes the bookmarks manager, a single window whose sidebar, list and detail panes
 * share one model. show() creates the model, then the window, or brings the open window forward.
 * The shortcuts and the window's own close request both end in close(), which commits the detail
 * pane, stores the size and leaves the window and model to be destroyed at idle. The small helpers
 * for labels, lines, font sizes and folder arguments are defined here as well.
 */
#include "ui/bookmarks/bookmarks_window.h"

#include <gtkmm/popovermenubar.h>
#include <gtkmm/shortcutcontroller.h>

#include "core/base/json.h"
#include "core/base/next_turn.h"
#include "core/browser/browser_session.h"
#include "core/files/preferences.h"
#include "ui/bookmarks/bookmarks_window_common.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/text_scale.h"
#include "ui/design/window_root.h"

namespace vesk {

using namespace bookmarks_window_common;

namespace {

// The sizes are worked out when this runs, at the text scale of that moment. "tnum" gives digits
// equal widths, so a count does not shift its surroundings as it changes.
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

}  // namespace

std::string bookmarks_window_common::size(double points) {
    return "font-size: " + css::number(vesk_text_scale::pt(points)) + "px;";
}

// The label is managed and has no parent yet; the container it is added to owns it.
Gtk::Label* bookmarks_window_common::label(const std::string& text, const char* css) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->add_css_class(css);
    l->set_xalign(0);
    return l;
}

// It needs no orientation: the style asks for at least 1 pixel each way, and the row it stands in
// stretches it to full height.
Gtk::Widget* bookmarks_window_common::line() {
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->add_css_class("vesk-bookmarks-line");
    return box;
}

// The value must hold a string, or the cast throws std::bad_cast. An empty string gives the
// default Folder, any other text the folder of that name.
Folder bookmarks_window_common::folderArgument(const Glib::VariantBase& value) {
    std::string text = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
    return text.empty() ? Folder{} : Folder{text};
}

// After close() window_ is null and nothing is left to do. Otherwise the window has to leave the
// application here, before the members are destroyed.
BookmarksWindow::~BookmarksWindow() {
    if (!window_) return;
    window_->hide();
    leaveApplication(*window_);
}

// The application holds its windows: one whose C++ side goes while still listed there is wrapped
// again, as a dead window, by every later walk over the application's windows.
void BookmarksWindow::leaveApplication(Gtk::Window& window) {
    // A window that belongs to no application has no list to leave.
    if (application_ && window.get_application()) application_->remove_window(window);
}

// The window stays out of the application's list, so it carries the application's menu bar and
// actions itself.
Gtk::Widget* BookmarksWindow::withApplicationMenus(Gtk::Widget& content) {
    // Without a menu bar the content comes back unchanged, so the caller can set the result as the
    // window's child either way. window_ must already exist, as the actions are inserted on it.
    if (!application_ || !application_->get_menubar()) return &content;
    // The application is itself an action group; under "app" the menu bar's items find their
    // actions from inside this window.
    gtk_widget_insert_action_group(GTK_WIDGET(window_->gobj()), "app", G_ACTION_GROUP(application_->gobj()));
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    auto* bar = Gtk::make_managed<Gtk::PopoverMenuBar>(application_->get_menubar());
    column->append(*bar);
    // The content takes all the height the menu bar leaves.
    content.set_vexpand(true);
    column->append(content);
    return column;
}

void BookmarksWindow::show(const std::shared_ptr<BrowserSession>& session, Open open, BookmarkIcons icons) {
    // While the window is open only the way of opening is replaced; the session and the icons of
    // the first call stay in use.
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
    // With nothing stored the object is empty and both defaults apply. A stored size below the
    // minimum is raised to it on the next line.
    int w = static_cast<int>(json::integer(size, "width", width)), h = static_cast<int>(json::integer(size, "height", height));
    window_->set_default_size(std::max(w, minimumWidth), std::max(h, minimumHeight));
    window_->set_size_request(minimumWidth, minimumHeight);
    // The panes refer to the model without owning it, so it has to outlive the window; close()
    // keeps to that order.
    BookmarksManagerModel* model = model_.get();
    // Each run of this builder makes new panes and points the three members at them. The members
    // own nothing: the panes belong to the row.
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
    // Connected ahead of the default handler, and true stops that handler from destroying the
    // window, since close() sees to its end.
    window_->signal_close_request().connect([this] {
        close();
        return true;
    }, false);
    window_->present();
}

void BookmarksWindow::deleteSelection() {
    // Does nothing while the window is closed, when there is no model.
    if (model_) model_->remove(model_->selection.get());
}

// The order matters: the commit needs the model and the panes, and the size is read while the
// window is still shown. A second call finds window_ null and returns.
void BookmarksWindow::close() {
    if (!window_) return;
    if (detail_) detail_->commit();
    preferences_.set("VeskBookmarks", Json{{"width", window_->get_width()}, {"height", window_->get_height()}});
    // Moving the pointer out first marks the window as closed, so show() can build a new one at
    // once, even before the old one is destroyed.
    auto closing = std::move(window_);
    closing->hide();
    leaveApplication(*closing);
    // The panes live in the closing window, so these pointers must not outlast it.
    sidebar_ = nullptr;
    list_ = nullptr;
    detail_ = nullptr;
    // Dropped after the close has been handled: the window's widgets still run this turn.
    auto window = std::shared_ptr<Gtk::Window>(std::move(closing));
    auto model = std::shared_ptr<BookmarksManagerModel>(std::move(model_));
    // At idle priority: a frame the window still has pending runs before it goes.
    main_loop::idle([window, model]() mutable {
        // The window goes first, because its panes still refer to the model.
        window.reset();
        model.reset();
    });
}

}  // namespace vesk
