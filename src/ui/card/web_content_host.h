#pragma once
// The card's host of the tabs' pages. It follows the window model by itself: the selected tab's
// page is the one visible child, pages shown before stay as hidden children while their tab stays
// in the window (so switching back only shows them again), and pages of tabs that left the window
// leave the host. Each page sits in a wrapper with its overlay above it. A selected tab of a split
// shows beside its partner, the two wrappers on either side of a divider, the selected side
// marked. The host never makes or releases pages: making is the tab's `materialize`, releasing
// the tab model's.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/paned.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/base/next_turn.h"
#include "core/browser/browser_model.h"

namespace vesk {

class WebContentHost : public Gtk::Box {
public:
    // The widget that shows a tab's page, or nullptr while it has none.
    using PageWidget = std::function<GtkWidget*(const TabPointer&)>;
    // Told after every display of a selection, with the seconds it took.
    using OnSwitch = std::function<void(const std::optional<std::string>&, double)>;

    explicit WebContentHost(PageWidget pageWidget);
    ~WebContentHost() override;

    // Binds the host to a window model; again with the same model changes nothing.
    void attach(const std::shared_ptr<BrowserModel>& browser);
    // Whether the card browses (its pages are not under History or Projects), and whether the
    // selected tab's page may show (not under its start page or error page); a change shows the
    // current selection again. A split shows both sides while the card browses, whatever covers
    // the selected one.
    void setShows(bool browsing, bool showsWeb);
    bool showsWeb() const { return showsWeb_; }
    void setCorners(double radius, bool roundsTopCorners);
    OnSwitch onSwitch;

    // The page widget shown now, if visible.
    GtkWidget* shownPage() const;
    // The page widgets the host holds, shown or hidden.
    std::vector<GtkWidget*> pages() const;
    // The divider between a split's sides; shown only with a split.
    Gtk::Paned& split() { return split_; }
    // The selected tab's side while a split shows, else none.
    GtkWidget* activeSide() const;

    void show(const std::optional<std::string>& id);

protected:
    void on_realize() override;
    void on_unrealize() override;

private:
    // A Tab the engine hands back after it has moved the focus out of the page itself.
    bool swallowsReturnedTab(guint key, Gdk::ModifierType state);
    void observe(const TabPointer& tab);
    void tabChanged();
    void switchTo(GtkWidget* page);
    // The page holding the keyboard focus, if any.
    GtkWidget* focusedPage() const;
    // Focus follows the page once the switch is drawn.
    void focusLater(GtkWidget* page);
    void showSplit(BrowserModel& model, const TabSplit& split, const std::string& selectedID);
    void placeSide(GtkWidget* side, bool leading);
    // Takes a wrapper or side out of the box, the divider or whatever holds it.
    void takeFromHolder(GtkWidget* widget);
    // A page that leaves its side waits among the hidden pages; a blank side goes.
    void setAside(GtkWidget* side);
    // The split's sides go back among the hidden pages.
    void leaveSplit();
    void applyRatio();
    void ratioMoved();
    void sideClicked(double x, double y);
    // The host's wrappers, the split's sides among them.
    std::vector<GtkWidget*> wrappers() const;
    void prune();
    GtkWidget* wrap(GtkWidget* page);
    void release(GtkWidget* wrapper);

    PageWidget pageWidget_;
    std::weak_ptr<BrowserModel> browser_;
    GtkWidget* shown_ = nullptr;  // a page widget, held by its wrapper
    bool browsing_ = true;
    bool showsWeb_ = true;
    Gtk::Paned split_{Gtk::Orientation::HORIZONTAL};
    std::optional<TabSplit> shownSplit_;
    bool ratioPending_ = false;  // the divider goes to the split's share once the host has a width
    bool applyingRatio_ = false;
    std::weak_ptr<BrowserTab> observedTab_;
    Subscriptions selection_;
    Subscriptions tabObservation_;
    main_loop::SoonOnce pruneSoon_;
    // The root's keys while the host is realized, and the last Tab a focused page received.
    Glib::RefPtr<Gtk::EventControllerKey> rootKeys_;
    Gtk::Widget* keysRoot_ = nullptr;
    std::shared_ptr<GdkEvent> pageTab_;
    Lifetime life_;
};

}  // namespace vesk
