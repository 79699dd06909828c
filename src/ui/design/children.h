#pragma once
// Custom widgets let go of their children and observers when GTK disposes them, which for managed
// widgets comes before the C++ destructor runs.

#include <gtkmm/widget.h>

namespace vesk::children {

// Does nothing once the widget's GTK object is gone (a destructor run from GTK's finalize).
inline void unparentAll(Gtk::Widget& widget) {
    if (!widget.gobj()) return;
    while (Gtk::Widget* child = widget.get_first_child()) child->unparent();
}

// Calls `release` on dispose (it unparents the widget's children, stops observing); `release` must be
// safe to call again from the destructor.
template <class Release>
void releaseOnDestroy(Gtk::Widget& widget, Release release) {
    widget.signal_destroy().connect(release);
}

}  // namespace vesk::children
