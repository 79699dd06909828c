#include "app/shell/window_focus.h"

#include <gtkmm/eventcontrollerkey.h>

#include "core/base/next_turn.h"

namespace vesk {
namespace {

bool shownIn(GtkWidget* widget, Gtk::Window& window) {
    return widget && gtk_widget_get_root(widget) == GTK_ROOT(window.gobj()) && gtk_widget_get_mapped(widget) &&
           gtk_widget_get_focusable(widget);
}

bool movesFocus(guint key) {
    switch (key) {
        case GDK_KEY_Tab:
        case GDK_KEY_ISO_Left_Tab:
        case GDK_KEY_KP_Tab:
        case GDK_KEY_Up:
        case GDK_KEY_Down:
        case GDK_KEY_Left:
        case GDK_KEY_Right:
            return true;
        default:
            return false;
    }
}

}  // namespace

WindowFocus::WindowFocus(Gtk::Window& window, Page page) : window_(window), page_(std::move(page)) {
    window_.property_focus_widget().signal_changed().connect(life_.guard([this] { focusChanged(); }));
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    auto pressed = life_.guard([this](guint key, guint, Gdk::ModifierType) {
        focusKeyDown_ = movesFocus(key);
        return false;
    });
    keys->signal_key_pressed().connect(pressed, false);
    window_.add_controller(keys);
    keys_ = keys;
}

WindowFocus::~WindowFocus() { window_.remove_controller(keys_); }

void WindowFocus::focusChanged() {
    GtkWidget* focus = now();
    if (focus && !inMenuBar(focus)) last_.set(focus);
    // A key the user pressed before the view showed (Tab on from the dock's button) moved the focus
    // where it is meant to stay.
    if (entering_ && focus && focusKeyDown_) atSwitch_.set(focus);
    // A widget going away takes the focus with it before its window is done; the next turn sees
    // where things stand.
    settling_.ask(life_, [this] { settle(); });
}

void WindowFocus::settle() {
    if (!window_.get_mapped()) return;
    GtkWidget* focus = now();
    if (!focus) {
        focusPage();
    } else if (inMenuBar(focus) && !menuOpen(focus)) {
        giveBack(last_);
    }
}

void WindowFocus::viewOpened() {
    GtkWidget* focus = now();
    if (focus && !inMenuBar(focus)) {
        beforeView_.set(focus);
    } else {
        GtkWidget* last = last_.take();
        beforeView_.set(last);
        if (last) g_object_unref(last);
    }
    enterViewSoon();
}

void WindowFocus::viewClosed(bool pageShows) {
    if (!pageShows) return enterViewSoon();
    GtkWidget* focus = now();
    // A focus the user moved elsewhere (a row of the wall clicked) stays there.
    if (focus && !inMenuBar(focus) && !inView(focus)) return beforeView_.set(nullptr);
    // Once the window shows the page again.
    main_loop::soon(life_, [this] {
        giveBack(beforeView_);
        beforeView_.set(nullptr);
    });
}

// Once the view that comes shows, a focus that was dropped or wandered meanwhile goes into it; one
// still where it was when the view was asked for (the dock's button), or moved on by a key, stays.
void WindowFocus::enterViewSoon() {
    atSwitch_.set(now());
    entering_ = true;
    focusKeyDown_ = false;
    main_loop::soon(life_, [this] {
        entering_ = false;
        GtkWidget* focus = now();
        GtkWidget* before = atSwitch_.take();
        bool stays = focus && gtk_widget_get_mapped(focus) && (inView(focus) || focus == before);
        if (before) g_object_unref(before);
        atSwitch_.set(nullptr);
        if (!stays) focusPage();
    });
}

void WindowFocus::giveBack(Held& held) {
    GtkWidget* widget = held.take();
    bool usable = shownIn(widget, window_) && !inMenuBar(widget) && !inView(widget);
    if (usable && gtk_widget_grab_focus(widget)) {
        window_.set_focus_visible(true);
    } else {
        focusPage();
    }
    if (widget) g_object_unref(widget);
}

void WindowFocus::focusPage() {
    if (page_.focus && page_.focus()) window_.set_focus_visible(true);
}

GtkWidget* WindowFocus::now() const { return gtk_root_get_focus(GTK_ROOT(const_cast<Gtk::Window&>(window_).gobj())); }

bool WindowFocus::inView(GtkWidget* widget) const { return page_.inView && page_.inView(widget); }

bool WindowFocus::inMenuBar(GtkWidget* widget) const {
    return gtk_widget_get_ancestor(widget, GTK_TYPE_POPOVER_MENU_BAR) != nullptr;
}

// Whether a menu of the bar around `widget` shows: the focus is in it, or one of the bar's
// items has its popover up.
bool WindowFocus::menuOpen(GtkWidget* widget) const {
    if (gtk_widget_get_ancestor(widget, GTK_TYPE_POPOVER)) return true;
    GtkWidget* bar = gtk_widget_get_ancestor(widget, GTK_TYPE_POPOVER_MENU_BAR);
    for (GtkWidget* item = gtk_widget_get_first_child(bar); item; item = gtk_widget_get_next_sibling(item))
        for (GtkWidget* part = gtk_widget_get_first_child(item); part; part = gtk_widget_get_next_sibling(part))
            if (GTK_IS_POPOVER(part) && gtk_widget_get_visible(part)) return true;
    return false;
}

}  // namespace vesk
