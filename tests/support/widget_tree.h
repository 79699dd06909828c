#pragma once
// Finding views in a widget tree by their class.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtkmm/label.h>

#include <gtkmm/widget.h>

namespace vesk::testing {

// Every widget of class T at or below `root`, in tree order.
template <class T>
std::vector<T*> all(Gtk::Widget& root) {
    std::vector<T*> found;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
        if (auto* match = dynamic_cast<T*>(&widget)) found.push_back(match);
        for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
    };
    walk(root);
    return found;
}

// The first widget of class T at or below `root`, or none.
template <class T>
T* first(Gtk::Widget& root) {
    auto found = all<T>(root);
    return found.empty() ? nullptr : found.front();
}

// The first widget of class T at or below `root` that is on screen, or none.
template <class T>
T* firstMapped(Gtk::Widget& root) {
    for (auto* each : all<T>(root))
        if (each->get_mapped()) return each;
    return nullptr;
}

// The texts of the labels at or below `root`, in tree order.
inline std::vector<std::string> labelTexts(Gtk::Widget& root) {
    std::vector<std::string> texts;
    for (auto* label : all<Gtk::Label>(root)) texts.push_back(label->get_text());
    return texts;
}

inline bool showsLabel(Gtk::Widget& root, const std::string& text) {
    auto texts = labelTexts(root);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The item of an open popover menu at or below `root` whose label reads `text` as GTK shows it
// (mnemonics taken), or none.
inline Gtk::Widget* menuItem(Gtk::Widget& root, const std::string& text) {
    for (auto* label : all<Gtk::Label>(root)) {
        if (label->get_text().raw() != text) continue;
        for (Gtk::Widget* up = label; up; up = up->get_parent())
            if (std::string(gtk_widget_get_css_name(up->gobj())) == "modelbutton") return up;
    }
    return nullptr;
}

}  // namespace vesk::testing
