#pragma once
// A widget whose height follows the width it is given: wrapping text, a flow of words, a grid of
// rows. It gives its least and natural width, whatever height it is offered, and its least and
// natural height at a width, without a baseline. `HeightForWidthOf` builds the same on another widget
// base, such as a box.

#include <gtkmm/widget.h>

namespace vesk {

template <typename Base>
class HeightForWidthOf : public Base {
protected:
    using Base::Base;

    struct Extent {
        int minimum = 0, natural = 0;
    };

    virtual Extent widths() const = 0;
    // The heights at `width`; -1 when no width is offered yet.
    virtual Extent heightsFor(int width) const = 0;

    // What `child` asks for in `orientation` at `forSize`, its baselines left out.
    static Extent extentOf(const Gtk::Widget& child, Gtk::Orientation orientation, int forSize = -1) {
        Extent extent;
        int ignored = 0;
        child.measure(orientation, forSize, extent.minimum, extent.natural, ignored, ignored);
        return extent;
    }

    Gtk::SizeRequestMode get_request_mode_vfunc() const final { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const final {
        const Extent extent = orientation == Gtk::Orientation::HORIZONTAL ? widths() : heightsFor(forSize);
        minimum = extent.minimum;
        natural = extent.natural;
        minimumBaseline = naturalBaseline = -1;
    }
};

using HeightForWidth = HeightForWidthOf<Gtk::Widget>;

}  // namespace vesk
