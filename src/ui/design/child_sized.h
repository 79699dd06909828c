#pragma once
// A widget that asks for what the one child it shows asks for, in that child's request mode, and
// for nothing while it shows none: a slide, a placeholder for content built later, a frame.

#include <gtkmm/widget.h>

namespace vesk {

class ChildSized : public Gtk::Widget {
protected:
    // The child it follows; none at times.
    virtual const Gtk::Widget* sizedBy() const = 0;

    Gtk::SizeRequestMode get_request_mode_vfunc() const override {
        const Gtk::Widget* child = sizedBy();
        return child ? child->get_request_mode() : Gtk::SizeRequestMode::CONSTANT_SIZE;
    }

    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        minimum = natural = 0;
        minimumBaseline = naturalBaseline = -1;
        if (const Gtk::Widget* child = sizedBy())
            child->measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
    }
};

}  // namespace vesk
