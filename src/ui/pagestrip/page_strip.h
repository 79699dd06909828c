#pragma once
// The bar above the page: back, forward, reload or stop, the address field, the "Ask about page"
// pill, sharing and the page menu, with a hairline and the load progress along its bottom. It
// follows the window's selected tab.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/overlay.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/browser/browser_model.h"
#include "ui/addressbar/address_field.h"
#include "ui/bookmarks/bookmark_editor.h"
#include "ui/design/frame_tick.h"
#include "ui/design/layouts.h"
#include "ui/pagestrip/downloads_button.h"

namespace vesk {

// The field's services serve the whole strip: its pages' steps, and in a normal window the ask pill.
struct PageStripServices {
    AddressBarServices address;
};

namespace page_strip {
// The state the page menu is built from.
struct MenuState {
    bool bookmarked = false;
    bool zoomed = false;
    bool operator==(const MenuState&) const = default;
};
MenuState menuState(const BrowserTab& tab, const std::vector<Bookmark>& bookmarks);
// Whether the page can be shared: an address whose scheme starts with "http".
bool shares(const std::string& url);
// The width fraction of the load bar.
double progressFraction(double progress);
// "mailto:?subject=…&body=…" for a page.
std::string mailLink(const std::string& title, const std::string& url);

// The load bar's motion, in seconds: its width grows linearly over 0.2 s (a smaller value, a new
// load, jumps); it fades in at once and out 0.2 s after the load ends, each over 0.2 s, easing out.
class LoadBar {
public:
    // A fresh bar (another tab): shown as it stands, without motion.
    void reset(double progress, bool visible);
    void set(double progress, bool visible, double now);
    // The fraction of the strip's width the bar covers.
    double width(double now) const;
    double opacity(double now) const;
    bool moving(double now) const;

private:
    struct Tween {
        double from = 0, to = 0, start = 0, duration = 0;
        bool easeOut = false;
        double at(double now) const;
    };
    Tween width_, opacity_;
    double drawn_ = 1.0;
};
}  // namespace page_strip

class PageStrip : public Gtk::Box {
public:
    PageStrip(std::shared_ptr<BrowserModel> browser, PageStripServices services, double leadingInset = 0);
    ~PageStrip() override;

    AddressField& field() { return *field_; }
    // The wall toggle leads the row while the window's controls sit over the strip.
    void showWallToggle(bool shown);
    // The tasks at work and waiting for the user, marked on the wall toggle: with the wall hidden it
    // is all that shows them.
    void showTasksAtWork(int count);
    // Room at the row's ends for window controls drawn over the strip; the strip's paper, hairline
    // and load bar still run its whole width.
    void setInsets(double leading, double trailing);
    Gtk::Button& wallToggle() { return *wallToggle_; }
    Gtk::Button& back() { return *back_; }
    Gtk::Button& forward() { return *forward_; }
    Gtk::Button& reload() { return *reload_; }
    Gtk::Widget& share() { return share_; }
    Gtk::Widget& more() { return more_; }
    Gtk::Widget* pill() { return pill_; }
    DownloadsButton& downloads() { return *downloads_; }
    BookmarkEditorPopover& bookmarkEditor() { return *bookmarkEditor_; }
    // Runs a page-menu item by its action name ("copyLink", "zoomIn", …).
    void perform(const std::string& action);

private:
    void buildWallToggle();
    void buildNavigation();
    void buildAskPill();
    void buildMenus();
    void followSelection();
    void update();
    void rebuildMenu(const page_strip::MenuState& state);
    void followLoad(bool fresh);
    void drawBottom(const Cairo::RefPtr<Cairo::Context>& cairo, int width, int height);

    std::shared_ptr<BrowserModel> browser_;
    PageStripServices services_;
    TabPointer tab_;
    Gtk::Overlay layers_;
    Gtk::Box row_{Gtk::Orientation::HORIZONTAL, 2};
    Fenced fence_{row_};
    Gtk::DrawingArea bottom_;
    Gtk::Button* wallToggle_ = nullptr;
    Gtk::Button* back_ = nullptr;
    Gtk::Button* forward_ = nullptr;
    Gtk::Button* reload_ = nullptr;
    std::unique_ptr<AddressField> field_;
    std::unique_ptr<BookmarkEditorPopover> bookmarkEditor_;  // on the field; goes before it
    std::unique_ptr<DownloadsButton> downloads_;
    Gtk::Button* pill_ = nullptr;
    Gtk::MenuButton share_;
    Gtk::MenuButton more_;
    Glib::RefPtr<Gio::SimpleActionGroup> actions_;
    // Faces of the row's keyed items, drawn again (with the state they stand for) only when their
    // key changes: the page's progress or title leaves them as they are.
    Keyed<int>* wallToggleFace_ = nullptr;  // the tasks at work
    std::optional<std::string> wallToggleKeys_;
    Keyed<bool>* backFace_ = nullptr;     // can go back
    Keyed<bool>* forwardFace_ = nullptr;  // can go forward
    Keyed<std::pair<bool, bool>>* reloadFace_ = nullptr;  // loading, empty start tab
    Keyed<int>* pillFace_ = nullptr;
    Keyed<bool>* shareFace_ = nullptr;                  // built once: the glyph is the same for every page
    Keyed<page_strip::MenuState>* moreFace_ = nullptr;  // with the page menu
    page_strip::LoadBar loadBar_;
    FrameTick loadTick_;
    Subscriptions connections_;
    Subscriptions tabConnections_;
};

}  // namespace vesk
