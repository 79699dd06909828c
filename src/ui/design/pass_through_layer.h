#pragma once
// A layer laid over other views: it asks for no room of its own and lets the pointer through to
// what lies under it; the children it places may still take it.

#include "ui/design/fixed_size.h"

namespace vesk {

class PassThroughLayer : public FixedSize {
protected:
    int length(Gtk::Orientation) const final { return 0; }
    bool contains_vfunc(double, double) const override { return false; }
};

}  // namespace vesk
