#pragma once
// Accessible names and hiding for widgets (GTK's accessibility API).

#include <string>

#include <gtkmm/widget.h>

namespace vesk::accessibility {

inline void label(Gtk::Widget& widget, const std::string& text) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str(), -1);
}

// Decorative: left out of the accessibility tree.
inline void hide(Gtk::Widget& widget) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
}

}  // namespace vesk::accessibility
