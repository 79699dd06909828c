/*
 * Finds a row by walking the list view's current children and comparing keys, so a key can be in
 * `keys` and still give null.
 */
#include "ui/history/timeline.h"

#include "ui/history/lazy_row.h"

namespace vesk {

LazyRow* Timeline::row(const std::string& key) const {
    for (Gtk::Widget* item = list.get_first_child(); item; item = item->get_next_sibling()) {
        if (auto* row = dynamic_cast<LazyRow*>(item->get_first_child()); row && row->key() == key) return row;
    }
    return nullptr;
}

Gtk::Widget* Timeline::content(const std::string& key) const {
    auto* found = row(key);
    return found ? found->content() : nullptr;
}

}  // namespace vesk
