#pragma once
// Small pieces the History views share: a styled label, a help tag, and token colours for drawing
// and markup.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include <giomm/menumodel.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/tooltip.h>

#include "ui/design/design_system.h"

namespace vesk::history_widgets {

// A leading-aligned label with the given style classes.
inline Gtk::Label* text(const std::string& content, std::initializer_list<const char*> classes) {
    auto* label = Gtk::make_managed<Gtk::Label>(content);
    label->set_xalign(0);
    for (const char* each : classes) label->add_css_class(each);
    return label;
}

// A help tag made when it is about to show: setting one at once asks the display where the pointer
// is, which adds up over a list of rows.
inline void tooltip(Gtk::Widget& widget, std::string content) {
    if (content.empty()) return;
    widget.set_has_tooltip(true);
    widget.signal_query_tooltip().connect(
        [content = std::move(content)](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& shown) {
            shown->set_text(content);
            return true;
        },
        false);
}

// Gives a menu button its menu as it first opens: a popover made ahead is a menu's worth of widgets
// built and styled with the view. Once made, a new menu replaces it at once.
inline void menuOnOpen(Gtk::MenuButton& button, Glib::RefPtr<Gio::MenuModel> menu) {
    if (button.get_popover()) {
        button.set_menu_model(menu);
        return;
    }
    // What its popover would tell assistive technologies until then.
    if (auto* toggle = button.get_first_child())
        gtk_accessible_update_property(GTK_ACCESSIBLE(toggle->gobj()), GTK_ACCESSIBLE_PROPERTY_HAS_POPUP, TRUE, -1);
    button.set_create_popup_func([&button, menu = std::move(menu)] {
        if (!button.get_popover()) button.set_menu_model(menu);
    });
}

// A token's colour in the appearance in force.
inline VeskRGBA colour(VeskColor::Token token, double alpha = 1) {
    return VeskColor{token, alpha}.resolved(DesignSystem::shared().appearance());
}

// "#RRGGBB" for Pango markup.
inline std::string hex(const VeskRGBA& rgba) {
    char out[8];
    auto byte = [](double v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    std::snprintf(out, sizeof out, "#%02X%02X%02X", byte(rgba.red), byte(rgba.green), byte(rgba.blue));
    return out;
}

}  // namespace vesk::history_widgets
