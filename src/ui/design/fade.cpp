#include "ui/design/fade.h"

#include <glib.h>

namespace vesk {

void VeskFade::set(double target, const std::optional<VeskAnimation>& animation, double now) {
    if (target == to_) return;
    from_ = level(now);
    to_ = target;
    start_ = now;
    animation_ = animation;
}

double VeskFade::level(double now) const {
    if (!moving(now)) return to_;
    return from_ + (to_ - from_) * animation_->progress(now - start_);
}

bool VeskFade::moving(double now) const { return animation_ && now - start_ < animation_->settlingTime(); }

double VeskFade::now() { return g_get_monotonic_time() / 1e6; }

void whileMoving(Gtk::Widget& widget, guint& tick, const VeskFade& fade, std::function<void()> frame) {
    if (tick || !fade.moving(VeskFade::now())) return;
    tick = widget.add_tick_callback([&tick, &fade, frame = std::move(frame)](const Glib::RefPtr<Gdk::FrameClock>&) {
        frame();
        if (fade.moving(VeskFade::now())) return true;
        tick = 0;
        return false;
    });
}

}  // namespace vesk
