#pragma once
// The day column's list of lazy rows, as the parts that scroll it and walk its focus reach it.

#include <string>
#include <vector>

#include <gtkmm/listview.h>
#include <gtkmm/scrolledwindow.h>

namespace vesk {

class LazyRow;

struct Timeline {
    Gtk::ScrolledWindow& scroller;
    Gtk::ListView& list;
    const std::vector<std::string>& keys;  // the rows' keys, in the list's order

    // The row of a key while the list has made one for it.
    LazyRow* row(const std::string& key) const;
    // What that row built, if it built anything yet.
    Gtk::Widget* content(const std::string& key) const;
};

}  // namespace vesk
