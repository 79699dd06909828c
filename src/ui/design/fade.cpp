/*
 * Computes a level from a start, a target and the time passed, so nothing is stored per frame and
 * a fade can turn round midway. Hover and popover code set a target first, then ask for ticks that
 * run until the level settles. The order matters, because no tick starts for a fade at rest.
 */
#include "ui/design/fade.h"

#include <algorithm>
#include <cmath>

#include <glib.h>

#include "ui/design/design_system.h"
#include "ui/design/hover.h"

namespace vesk {

void VeskFade::set(double target, const std::optional<VeskAnimation>& animation, double now, double delay) {
    if (target == to_) return;
    // Must come before the other assignments, since level() reads all four fields. A fade to 1
    // that has reached 0.4 turns back from 0.4 without a jump.
    from_ = level(now);
    to_ = target;
    start_ = animation ? now + delay : now;
    animation_ = animation;
}

double VeskFade::level(double now) const {
    if (!moving(now)) return to_;
    return from_ + (to_ - from_) * animation_->progress(now - start_);
}

bool VeskFade::moving(double now) const { return animation_ && now - start_ < animation_->settlingTime(); }

double VeskFade::now() { return g_get_monotonic_time() / 1e6; }

void whileMoving(Gtk::Widget& widget, FrameTick& tick, const VeskFade& fade, std::function<void()> frame) {
    if (!fade.moving(VeskFade::now())) return;
    // Asked before the frame, so the last frame always shows the settled level.
    tick.startIfIdle(widget, [&fade, frame = std::move(frame)](const Glib::RefPtr<Gdk::FrameClock>&) {
        bool more = fade.moving(VeskFade::now());
        frame();
        return more;
    });
}

void setHover(VeskFade& fade, bool hovering) {
    const bool reduced = DesignSystem::shared().reduceMotion();
    fade.set(hovering ? 1 : 0, reduced ? std::nullopt : std::optional(hovering ? VeskMotion::hoverIn : VeskMotion::hoverOut),
             VeskFade::now());
}

void fadeOnHover(Gtk::Widget& widget, VeskFade& fade, FrameTick& tick) {
    onHover(widget, [&widget, &fade, &tick](bool on) {
        setHover(fade, on);
        whileMoving(widget, tick, fade, [&widget] { widget.queue_draw(); });
        // Needed when the change is immediate: whileMoving() then returns without drawing
        // anything.
        widget.queue_draw();
    });
}

PopoverMotion::PopoverMotion(Gtk::Popover& popover, Curves curves) : popover_(popover), curves_(curves) {}

double PopoverMotion::level() const { return std::clamp(fade_.level(VeskFade::now()), 0.0, 1.0); }

void PopoverMotion::setOpen(bool open) {
    bool visible = popover_.get_visible();
    if (!visible) {
        // Puts the target back to 0, so the next opening is not taken for an equal target and
        // ignored.
        fade_ = VeskFade(0);  // also when closed by other means meanwhile
        // Read only while hidden, because frame() shifts the offset of a visible popover.
        popover_.get_offset(baseX_, baseY_);
    }
    if (open ? this->open() && visible : !visible) return;
    // Mapping a popover can take a while on a busy machine: the motion starts once it is up.
    if (open && !visible) popover_.popup();
    const VeskAnimation& animation = open ? curves_.in : curves_.out;
    fade_.set(open ? 1 : 0, VeskMotion::chosen(animation, DesignSystem::shared().reduceMotion()), VeskFade::now());
    frame();
    whileMoving(popover_, tick_, fade_, [this] { frame(); });
}

void PopoverMotion::frame() {
    bool closed = !open() && !moving();
    if (closed && popover_.get_visible()) popover_.popdown();
    // With a slideY of 8 and a level of 0.25, away is 0.75 and the popover sits 6 from its base.
    // Once closed it returns to the base, which the next opening reads.
    double away = closed || DesignSystem::shared().reduceMotion() ? 0 : 1 - level();
    if (auto* child = popover_.get_child()) child->set_opacity(closed ? 1 : level());
    popover_.set_offset(baseX_ + static_cast<int>(std::lround(curves_.slideX * away)),
                        baseY_ + static_cast<int>(std::lround(curves_.slideY * away)));
}

}  // namespace vesk
