#pragma once
// Holds one widget and changes it for another with its height easing from the old to the new:
// while it grows the new one shows, cut at the height reached; while it shrinks the old one stays
// until the height comes to rest.

#include <optional>

#include <gtkmm/widget.h>

#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"

namespace vesk {

class Disclosure : public Gtk::Widget {
public:
    Disclosure();

    // Shows `next` (managed, or none) in place of the current widget, easing with `animation`
    // or at once without one.
    void show(Gtk::Widget* next, const std::optional<VeskAnimation>& animation);
    Gtk::Widget* shown() const { return next_ ? next_ : current_; }
    bool moving() const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    // The widget drawn now: the taller of the two while the height moves.
    Gtk::Widget* drawn() const;
    int heightOf(Gtk::Widget* widget, int width) const;
    void settle();
    void letGo();

    Gtk::Widget* current_ = nullptr;
    Gtk::Widget* next_ = nullptr;  // while the height moves
    VeskFade fade_{1};
    double from_ = 0;
    FrameTick tick_;
    children::Teardown teardown_{*this, [this] { letGo(); }};
};

}  // namespace vesk
