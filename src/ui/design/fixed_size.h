#pragma once
// A widget that asks for a size of its own, whatever it is offered or holds: a drawn mark, or a
// view that lays out its children by hand and asks for no room. It gives one length for each
// orientation, as least and natural size, without a baseline. `FixedSizeOf` builds the same on
// another widget base, such as a live view.

#include <gtkmm/widget.h>

namespace vesk {

template <typename Base>
class FixedSizeOf : public Base {
protected:
    using Base::Base;

    // The width (horizontal) or height (vertical) it asks for.
    virtual int length(Gtk::Orientation orientation) const = 0;

    void measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const final {
        minimum = natural = length(orientation);
        minimumBaseline = naturalBaseline = -1;
    }
};

using FixedSize = FixedSizeOf<Gtk::Widget>;

}  // namespace vesk
