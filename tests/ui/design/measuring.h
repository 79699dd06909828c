#pragma once
// What a widget asks for in one orientation, as GTK measures it.

#include <gtkmm/widget.h>

namespace vesk::testing {

struct Measured {
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
};

inline Measured measure(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize = -1) {
    Measured m;
    widget.measure(orientation, forSize, m.minimum, m.natural, m.minimumBaseline, m.naturalBaseline);
    return m;
}

// The same from the widget's own measure, called directly with the baselines set beforehand: GTK's
// measure sets them to -1 first, which would hide a measure that leaves them as they were.
template <typename Widget>
Measured measureDirectly(const Widget& widget, Gtk::Orientation orientation, int forSize = -1) {
    Measured m{0, 0, 7, 7};
    widget.measure_vfunc(orientation, forSize, m.minimum, m.natural, m.minimumBaseline, m.naturalBaseline);
    return m;
}

}  // namespace vesk::testing
