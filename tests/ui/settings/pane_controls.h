#pragma once
// What the settings panes' tests share: a desktop without a default browser, and the pane's
// buttons found by their words or by what screen readers read for them.

#include <optional>
#include <string>

#include <gtkmm/button.h>

#include "core/release/default_browser.h"
#include "support/widget_tree.h"

namespace vesk::testing {

struct NoRegistry : DefaultAppRegistry {
    std::optional<Handler> handler(const std::string&) override { return std::nullopt; }
    bool knows(const std::string&) override { return false; }
    std::optional<std::string> makeDefault(const std::string&, const std::string&) override { return "No."; }
};

// What a screen reader reads for the widget is `name`.
inline bool spoken(Gtk::Widget& widget, const std::string& name) {
    char* wrong =
        gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str());
    const bool same = wrong == nullptr;
    g_free(wrong);
    return same;
}

inline Gtk::Button* buttonNamed(Gtk::Widget& root, const std::string& name) {
    for (auto* button : all<Gtk::Button>(root)) {
        if (button->get_visible() && (showsLabel(*button, name) || spoken(*button, name))) return button;
    }
    return nullptr;
}

}  // namespace vesk::testing
