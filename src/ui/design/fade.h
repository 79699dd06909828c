#pragma once
// A level between 0 and 1 that eases to each new target with a named animation, or jumps there
// when none is given (animations off). Times are seconds of the monotonic clock.

#include <functional>
#include <optional>

#include <gtkmm/popover.h>
#include <gtkmm/widget.h>

#include "ui/design/frame_tick.h"
#include "ui/design/metrics.h"

namespace vesk {

class VeskFade {
public:
    explicit VeskFade(double level = 0) : from_(level), to_(level) {}

    // Starts from the level shown at `now`, held there for `delay` seconds; an equal target changes nothing.
    void set(double target, const std::optional<VeskAnimation>& animation, double now, double delay = 0);
    double level(double now) const;
    bool moving(double now) const;
    double target() const { return to_; }

    static double now();

private:
    double from_, to_;
    double start_ = 0;
    std::optional<VeskAnimation> animation_;
};

// Calls `frame` on every frame of `widget` while `fade` moves, on `tick` (unless it runs already).
// Both belong to `widget`.
void whileMoving(Gtk::Widget& widget, FrameTick& tick, const VeskFade& fade, std::function<void()> frame);

// Eases `fade` to 1 for a hover and back to 0 after it, with the hover animations (at once with
// animations off).
void setHover(VeskFade& fade, bool hovering);
// Fades `fade` in while the pointer is over `widget` and out when it leaves, redrawing `widget` on
// every frame meanwhile on `tick`. All three belong to `widget`.
void fadeOnHover(Gtk::Widget& widget, VeskFade& fade, FrameTick& tick);

// Opens and closes a popover with a fade of its content and a short slide of `slide` points (x, y)
// from where it comes in; the fade alone under reduced motion. A closing popover stays up until
// its fade ends.
class PopoverMotion {
public:
    struct Curves {
        VeskAnimation in, out;
        double slideX = 0, slideY = 0;
    };

    PopoverMotion(Gtk::Popover& popover, Curves curves);
    ~PopoverMotion() = default;
    PopoverMotion(const PopoverMotion&) = delete;
    PopoverMotion& operator=(const PopoverMotion&) = delete;

    void setOpen(bool open);
    // Whether it is open or opening.
    bool open() const { return fade_.target() == 1; }
    double level() const;
    bool moving() const { return fade_.moving(VeskFade::now()); }

private:
    void frame();

    Gtk::Popover& popover_;
    Curves curves_;
    int baseX_ = 0, baseY_ = 0;
    VeskFade fade_;
    FrameTick tick_;
};

}  // namespace vesk
