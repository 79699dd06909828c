#pragma once
// Custom containers let go of their children when GTK disposes them, which for managed widgets
// comes before the C++ destructor runs.

#include <gtkmm/widget.h>

namespace vesk::children {

inline void unparentAll(Gtk::Widget& widget) {
    while (Gtk::Widget* child = widget.get_first_child()) child->unparent();
}

// Calls `release` (which must unparent every child) on dispose; safe to call again later.
template <class Release>
void releaseOnDestroy(Gtk::Widget& widget, Release release) {
    widget.signal_destroy().connect(release);
}

}  // namespace vesk::children
