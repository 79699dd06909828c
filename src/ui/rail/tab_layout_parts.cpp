#include "ui/rail/tab_layout_parts.h"

#include <glibmm/main.h>

namespace vesk::tab_layout_parts {

std::string shortcut(VeskCommand command) {
    auto combos = vesk_command::shortcuts(command);
    return combos.empty() ? "" : combos.front().description();
}

RowModifiers modifiers(Gdk::ModifierType state) {
    auto has = [state](Gdk::ModifierType bit) { return (state & bit) == bit; };
    return {has(Gdk::ModifierType::CONTROL_MASK), has(Gdk::ModifierType::SHIFT_MASK)};
}

void setSelected(Gtk::Widget& widget, bool selected) {
    selected ? widget.add_css_class("selected") : widget.remove_css_class("selected");
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_SELECTED, selected ? TRUE : FALSE, -1);
}

void soon(sigc::connection& idle, std::function<void()> work) {
    if (idle.connected()) return;
    idle = Glib::signal_idle().connect([work = std::move(work)] {
        work();
        return false;
    });
}

}  // namespace vesk::tab_layout_parts
