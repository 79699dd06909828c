#pragma once
// The page area of a browser window: one rounded card on the wall that shows the selected tab
// (its bars above the page, the page or the page that stands in for it) or the Projects or History
// surface. It follows the window model through its two mirrors and keeps the window's title.
// Slots that other views fill: the page strip, the bookmarks bar, the start pages, the Projects and
// History surfaces, the stopped-server page, layers over the card and the toasts.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/browser/browser_model.h"
#include "core/cardscreen/card_page.h"
#include "core/cardscreen/card_rules.h"
#include "core/cardscreen/take_over.h"
#include "core/wallscreen/window_layout.h"
#include "ui/bookmarks/bookmark_editor.h"
#include "ui/card/card_bars.h"
#include "ui/card/web_content_host.h"
#include "ui/design/layouts.h"
#include "ui/design/metrics.h"

namespace vesk {

class BookmarksBar;

class CardView : public Gtk::Overlay {
public:
    struct Options {
        // The widget of a tab's page; a tab's own web view when none.
        WebContentHost::PageWidget pageWidget;
        // Whether a failure belongs to a stopped local development server, and the page shown for it.
        std::function<bool(const PageFailure&)> isStoppedServer;
        std::function<Gtk::Widget*(const TabPointer&, const PageFailure&)> stoppedServerPage;
        WebContentHost::OnSwitch onSwitch;
    };

    CardView(std::shared_ptr<BrowserModel> browser, Options options);
    ~CardView() override;

    CardFocus& focus() { return *focus_; }
    // Normal windows show the stopped-server page where it applies.
    void setStoppedServerPages(std::function<bool(const PageFailure&)> isStopped,
                               std::function<Gtk::Widget*(const TabPointer&, const PageFailure&)> page);
    CardTakeOver& takeOver() { return takeOver_; }
    WebContentHost& host() { return host_; }
    CardBars& bars() { return *bars_; }
    // What covers the page now, if anything.
    card_rules::PageCover cover() const { return cover_; }
    Gtk::Widget* coverView() const { return coverView_; }
    const std::string& windowTitle() const { return title_; }
    // Gives the keyboard focus to what the card shows: the first stop of a view over the page, else
    // the page; false when nothing there takes it.
    bool focusPage();
    // Whether a widget belongs to the Projects or History surface.
    bool inSurface(GtkWidget* widget) const;

    Gtk::Box& stripSlot() { return strip_; }
    // While no page strip holds the window's bookmark editor, the card carries it on a clear
    // anchor 1 pt wide and 0 pt high at its top.
    void carryBookmarkEditor(bool carry);
    Gtk::Widget& bookmarkAnchor() { return editorAnchor_; }
    BookmarkEditorPopover* bookmarkEditor() { return bookmarkEditor_.get(); }
    Gtk::Box& bookmarksSlot() { return bookmarks_; }
    Gtk::Box& startPageSlot() { return startPage_; }
    Gtk::Box& projectsSlot() { return projects_; }
    Gtk::Box& historySlot() { return history_; }
    // A layer over the whole card (the threads layer), under the toasts; it decides where it takes input.
    void addLayer(Gtk::Widget& layer);
    // The window's toasts, at the bottom of the card.
    void setToasts(Gtk::Widget& toasts);
    // The window's geometry: the card's corners, and the room a threads panel over the card
    // leaves the toasts.
    void setLayout(const WindowLayout& layout);
    Gtk::Widget* toastRoom() const;

private:
    void update();
    void showCover(const CardPageState& state);
    // In a split, the start page and error pages cover only the selected tab's side.
    bool placeSurfaces(Gtk::Widget* child, Gdk::Rectangle& where);

    std::shared_ptr<BrowserModel> browser_;
    Options options_;
    std::unique_ptr<CardFocus> focus_;
    CardTakeOver takeOver_;
    Gtk::Box column_{Gtk::Orientation::VERTICAL};
    Fenced fence_{column_};
    Gtk::Box top_{Gtk::Orientation::VERTICAL};
    Gtk::Box editorAnchor_;
    std::unique_ptr<BookmarkEditorPopover> bookmarkEditor_;  // on the anchor; goes before it
    Gtk::Box strip_{Gtk::Orientation::VERTICAL};
    Gtk::Box bookmarks_{Gtk::Orientation::VERTICAL};
    CardBars* bars_ = nullptr;
    BookmarksBar* bookmarksBar_ = nullptr;
    Gtk::Overlay page_;
    WebContentHost host_;
    Gtk::Stack surfaces_;
    Gtk::Box nothing_;
    Gtk::Box coverBox_{Gtk::Orientation::VERTICAL};
    Gtk::Box startPage_{Gtk::Orientation::VERTICAL};
    Gtk::Box projects_{Gtk::Orientation::VERTICAL};
    Gtk::Box history_{Gtk::Orientation::VERTICAL};
    card_rules::PageCover cover_ = card_rules::PageCover::nothing;
    Gtk::Widget* coverView_ = nullptr;
    Gtk::Widget* toasts_ = nullptr;
    class ToastRoom;
    ToastRoom* toastRoom_ = nullptr;
    double radius_ = VeskRadius::card;
    std::optional<PageFailure> coveredFailure_;
    TabPointer coveredTab_;
    std::string title_;
    TabPointer titledTab_;  // the tab and surface the title was last set for
    BrowserSurface titledSurface_ = BrowserSurface::browse;
    std::string hostLabel_;  // what screen readers call the page
    Subscriptions observations_;
    Subscriptions replace_;
    Lifetime life_;
};

}  // namespace vesk
