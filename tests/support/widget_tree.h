#pragma once
// Finding views in a widget tree by their class.

#include <functional>
#include <vector>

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

}  // namespace vesk::testing
