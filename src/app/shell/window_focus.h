#pragma once
// Keeps a browser window's keyboard focus on something shown, with its ring. A focus dropped (its
// widget went, a field let go of it) goes to the page; one left in a view over the page when the
// view closes goes back to where it was before the view opened, else to the page; and when a menu
// of the menu bar closes, the focus leaves the bar for where it was before.

#include <functional>

#include <gtkmm/eventcontroller.h>
#include <gtkmm/window.h>

#include "core/base/lifetime.h"
#include "core/base/next_turn.h"

namespace vesk {

class WindowFocus {
public:
    struct Page {
        // Gives the focus to what the window shows; false when nothing there takes it.
        std::function<bool()> focus;
        // Whether a widget belongs to a view over the page.
        std::function<bool(GtkWidget*)> inView;
    };

    WindowFocus(Gtk::Window& window, Page page);
    ~WindowFocus();
    WindowFocus(const WindowFocus&) = delete;
    WindowFocus& operator=(const WindowFocus&) = delete;

    // A view over the page opens: the focus now outside it is where it goes back to.
    void viewOpened();
    // A view over the page closes, for the page or another view: a focus left in it, or none, goes
    // on once the window shows what comes, into the next view or back to where it was before the first.
    void viewClosed(bool pageShows);

private:
    // A widget held weakly.
    class Held {
    public:
        Held() { g_weak_ref_init(&ref_, nullptr); }
        ~Held() { g_weak_ref_clear(&ref_); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        void set(GtkWidget* widget) { g_weak_ref_set(&ref_, widget); }
        // The widget, or nullptr once it went; the caller holds a reference.
        GtkWidget* take() { return static_cast<GtkWidget*>(g_weak_ref_get(&ref_)); }

    private:
        GWeakRef ref_;
    };

    void focusChanged();
    void enterViewSoon();
    void settle();
    // Gives the focus back to `held` when it is still shown in the window, else to the page.
    void giveBack(Held& held);
    void focusPage();
    GtkWidget* now() const;
    bool inView(GtkWidget* widget) const;
    bool inMenuBar(GtkWidget* widget) const;
    bool menuOpen(GtkWidget* widget) const;

    Gtk::Window& window_;
    Page page_;
    Glib::RefPtr<Gtk::EventController> keys_;
    Held last_;        // the last focus outside the menu bar
    Held beforeView_;  // the focus before a view over the page opened
    Held atSwitch_;    // the focus when the view shown last was asked for
    main_loop::SoonOnce settling_;
    bool entering_ = false;      // a view shows on the next turn
    bool focusKeyDown_ = false;  // the key being pressed moves the focus (Tab, an arrow)
    Lifetime life_;
};

}  // namespace vesk
