#pragma once
// Custom widgets let go of their children and observers when GTK disposes them, which for managed
// widgets comes before the C++ destructor runs.

#include <gtkmm/root.h>
#include <gtkmm/widget.h>
#include <sigc++/trackable.h>

#include "core/base/lifetime.h"

namespace vesk::children {

// Does nothing once the widget's GTK object is gone (a destructor run from GTK's finalize).
inline void unparentAll(Gtk::Widget& widget) {
    if (!widget.gobj()) return;
    while (Gtk::Widget* child = widget.get_first_child()) child->unparent();
}

// Before `leaving` or its children go: a focus inside it goes back to the window, which would
// otherwise keep pointing at a freed widget.
inline void releaseFocus(Gtk::Widget& leaving) {
    auto* root = leaving.get_root();
    auto* focus = root ? root->get_focus() : nullptr;
    if (focus && (focus == &leaving || focus->is_ancestor(leaving))) root->unset_focus();
}

// Calls `release` on dispose (it unparents the widget's children, stops observing); `release` must be
// safe to call again from the destructor.
template <class Release>
void releaseOnDestroy(Gtk::Widget& widget, Release release) {
    widget.signal_destroy().connect(release);
}

// A lifetime that ends when GTK disposes `widget` or its C++ object goes, whichever comes first: for
// work on a widget that keeps no `Lifetime` of its own (a form's control, a slot, a child).
inline Lifetime::Watch lifetimeOf(Gtk::Widget& widget) {
    struct Holder : sigc::trackable {
        Lifetime life;
        void end() { life.end(); }
    };
    auto* holder = new Holder;
    widget.add_destroy_notify_callback(holder, [](sigc::notifiable* data) { delete static_cast<Holder*>(data); });
    widget.signal_destroy().connect(sigc::mem_fun(*holder, &Holder::end));
    return holder->life.watch();
}

}  // namespace vesk::children
