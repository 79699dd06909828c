/*
 * Swaps one child for another and eases its own height between them. show() parents the new widget
 * beside the old and starts the fade; each tick asks for a new size, which measure_vfunc() works
 * out from from_, the target height and the fade's level. settle() then drops the old widget.
 * While next_ is set both are children, but one is drawn.
 */
#include "ui/history/disclosure.h"

#include <algorithm>
#include <cmath>

#include "ui/design/children.h"

namespace vesk {

Disclosure::Disclosure() { set_overflow(Gtk::Overflow::HIDDEN); }

void Disclosure::letGo() {
    if (!gobj()) return;
    // Stopped before the pointers are cleared, so no later frame works on them.
    tick_.stop();
    current_ = next_ = nullptr;
    children::unparentAll(*this);
}

void Disclosure::show(Gtk::Widget* next, const std::optional<VeskAnimation>& animation) {
    int width = get_width();
    // Read before the pointers below change, since drawn() depends on both; without an allocation
    // yet, the natural height stands in.
    from_ = get_height() > 0 ? get_height() : heightOf(drawn(), width);
    // A change during a move starts from the height reached, the widget it left dropped.
    if (next_) {
        current_->unparent();
        current_ = next_;
        next_ = nullptr;
    }
    if (next) next->set_parent(*this);
    // Nothing can ease without an animation, a mapped widget or something to start from, so the
    // swap is done at once.
    if (!animation || !get_mapped() || !current_) {
        if (current_) current_->unparent();
        current_ = next;
        fade_ = VeskFade(1);
        queue_resize();
        return;
    }
    next_ = next;
    fade_ = VeskFade(0);
    fade_.set(1, *animation, VeskFade::now());
    whileMoving(*this, tick_, fade_, [this] {
        queue_resize();
        if (!fade_.moving(VeskFade::now())) settle();
    });
    queue_resize();
}

bool Disclosure::moving() const { return next_ != nullptr; }

void Disclosure::settle() {
    if (!next_) return;
    if (current_) current_->unparent();
    current_ = next_;
    next_ = nullptr;
    queue_resize();
}

Gtk::Widget* Disclosure::drawn() const {
    if (!next_) return current_;
    if (!current_) return next_;
    int width = get_width();
    // Growing from 40 to 100 draws the new widget, shrinking from 100 to 40 the old one; equal
    // heights draw the new one.
    return heightOf(next_, width) >= heightOf(current_, width) ? next_ : current_;
}

int Disclosure::heightOf(Gtk::Widget* widget, int width) const {
    if (!widget) return 0;
    int minimum = 0, natural = 0, ignored = 0;
    // A width of 0 means not yet allocated, so the height is asked for unconstrained.
    widget->measure(Gtk::Orientation::VERTICAL, width > 0 ? width : -1, minimum, natural, ignored, ignored);
    return natural;
}

Gtk::SizeRequestMode Disclosure::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

void Disclosure::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                               int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    minimum = natural = 0;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        // The wider of the two counts, so the width holds still during the move.
        for (Gtk::Widget* each : {current_, next_}) {
            if (!each) continue;
            int min = 0, nat = 0, ignored = 0;
            each->measure(orientation, forSize, min, nat, ignored, ignored);
            minimum = std::max(minimum, min);
            natural = std::max(natural, nat);
        }
        return;
    }
    int target = 0;
    Gtk::Widget* last = next_ ? next_ : current_;
    if (last) {
        int ignored = 0;
        last->measure(orientation, forSize, minimum, target, ignored, ignored);
    }
    if (!next_) {
        natural = target;
        return;
    }
    // A spring's overshoot reaches past the target for a moment: room stands empty below.
    double level = fade_.level(VeskFade::now());
    // From 40 to 100, level 0.5 gives 70 and an overshoot of 1.05 gives 103; shrinking to a small
    // target could overshoot below 0, hence the bound.
    natural = std::max(0, static_cast<int>(std::lround(from_ + (target - from_) * level)));
    // An equal minimum keeps a parent from giving less than the eased height.
    minimum = natural;
}

void Disclosure::size_allocate_vfunc(int width, int height, int baseline) {
    for (Gtk::Widget* each : {current_, next_}) {
        if (!each) continue;
        bool drawnNow = each == drawn();
        each->set_child_visible(drawnNow);
        if (!drawnNow) continue;
        // At its own height, cut by the widget's.
        each->size_allocate({0, 0, width, std::max(height, heightOf(each, width))}, baseline);
    }
}

void Disclosure::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    if (Gtk::Widget* each = drawn()) snapshot_child(*each, snapshot);
}

}  // namespace vesk
