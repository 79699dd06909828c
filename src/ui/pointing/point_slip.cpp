/*
 * Draws the slip shown while pointing and the rolling figure in its count. The picker's published
 * count drives it: each change reaches showCount, which updates the number, the visibility of the
 * count and the spoken label. The number keeps two labels stacked in the same place and moves them
 * apart in drawing alone, following a fade level from 0 to 1.
 */
#include "ui/pointing/point_slip.h"

#include <algorithm>

#include <gtkmm/image.h>
#include <gtkmm/snapshot.h>

#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/design_system.h"
#include "ui/design/symbols.h"
#include "ui/pointing/element_views.h"

namespace vesk {

RollingNumber::RollingNumber() {
    for (Gtk::Label** label : {&leaving_, &shown_}) {
        *label = Gtk::make_managed<Gtk::Label>("0");
        (*label)->add_css_class("count");
        (*label)->set_parent(*this);
    }
    leaving_->set_child_visible(false);
}

// The old figure must go into the leaving label before `value_` is overwritten. A change during a
// roll starts again from level 0, with the latest figure leaving. An equal value does nothing, so
// it does not disturb a running roll.
void RollingNumber::set(int value, bool animate) {
    if (!shown_ || value == value_) return;
    direction_ = value > value_ ? 1 : -1;
    leaving_->set_text(std::to_string(value_));
    shown_->set_text(std::to_string(value));
    value_ = value;
    roll_ = VeskFade(0);
    bool rolls = animate && !DesignSystem::shared().reduceMotion();
    roll_.set(1, rolls ? std::optional<VeskAnimation>(VeskMotion::count) : std::nullopt, VeskFade::now());
    leaving_->set_child_visible(rolls);
    whileMoving(*this, tick_, roll_, [this] {
        // The teardown sets the labels to null, hence the check before use.
        if (leaving_ && !rolling()) leaving_->set_child_visible(false);
        queue_draw();
    });
    // The new figure can need more room, as from 9 to 10.
    queue_resize();
}

// While rolling, the larger of both figures counts, so neither is cut. The baseline comes from the
// shown label alone.
void RollingNumber::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                  int& minimumBaseline, int& naturalBaseline) const {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    for (const Gtk::Label* label : {shown_, leaving_}) {
        if (!label || (label == leaving_ && !label->get_child_visible())) continue;
        int min = 0, nat = 0, b1 = -1, b2 = -1;
        label->measure(orientation, forSize, min, nat, b1, b2);
        minimum = std::max(minimum, min), natural = std::max(natural, nat);
        if (label == shown_) minimumBaseline = b1, naturalBaseline = b2;
    }
}

void RollingNumber::size_allocate_vfunc(int width, int height, int baseline) {
    for (Gtk::Label* label : {shown_, leaving_})
        if (label) label->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}

void RollingNumber::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    if (!shown_) return;
    double level = roll_.level(VeskFade::now());
    if (!leaving_->get_child_visible() || level >= 1) return snapshot_child(*shown_, snapshot);
    // Each figure travels half the line's height while it fades.
    float travel = static_cast<float>(get_height() * 0.5 * direction_);
    // Save and push must be undone in reverse order, so that neither offset nor opacity reaches
    // the next layer.
    auto layer = [&](Gtk::Label& label, float offset, double opacity) {
        gtk_snapshot_save(snapshot->gobj());
        graphene_point_t by = GRAPHENE_POINT_INIT(0, offset);
        gtk_snapshot_translate(snapshot->gobj(), &by);
        gtk_snapshot_push_opacity(snapshot->gobj(), std::clamp(opacity, 0.0, 1.0));
        snapshot_child(label, snapshot);
        gtk_snapshot_pop(snapshot->gobj());
        gtk_snapshot_restore(snapshot->gobj());
    };
    graphene_rect_t bounds = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(get_width()), static_cast<float>(get_height()));
    gtk_snapshot_push_clip(snapshot->gobj(), &bounds);
    // Counting up at height 16, travel is 8. At level 0.25 the old figure is 2 points up at 75%
    // opacity and the new one 6 points down at 25%. Counting down makes travel negative and swaps
    // the directions.
    layer(*leaving_, static_cast<float>(-travel * level), 1 - level);
    layer(*shown_, static_cast<float>(travel * (1 - level)), level);
    gtk_snapshot_pop(snapshot->gobj());
}

// The picker is kept by reference and must outlive the slip.
PointSlip::PointSlip(PointPicker& picker, double width) : Gtk::Box(Gtk::Orientation::HORIZONTAL, 10), picker_(picker) {
    pointing_styles::install();
    add_css_class("vesk-point-slip");
    add_css_class("vesk-elevation-e3");
    set_size_request(static_cast<int>(width), 40);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name(symbols::iconName("scope"));
    icon->set_pixel_size(13);
    accessibility::hide(*icon);
    append(*icon);
    auto* text = Gtk::make_managed<Gtk::Label>(instruction);
    text->add_css_class("instruction");
    text->set_single_line_mode(true);
    text->set_hexpand(true);
    text->set_xalign(0);
    text->set_margin_end(8);
    append(*text);
    count_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    number_ = Gtk::make_managed<RollingNumber>();
    count_->append(*number_);
    // A separate label, so that this part stands still while the number rolls.
    auto* total = Gtk::make_managed<Gtk::Label>(" of 3");
    total->add_css_class("count");
    count_->append(*total);
    append(*count_);
    links_ += picker_.count.observe([this] { showCount(); });
    showCount();
}

// Reads the number's value, which changes as soon as it is set, even while the roll still runs.
std::string PointSlip::countText() const {
    return number_->value() >= 1 ? std::to_string(number_->value()) + " of 3" : "";
}

void PointSlip::showCount() {
    int count = picker_.count.get();
    // The count rolls only between shown figures; it appears with the first pick as it is.
    number_->set(count, count_->get_visible() && count >= 1 && get_mapped());
    count_->set_visible(count >= 1);
    std::string spoken = spokenInstruction;
    if (count >= 1) spoken += " " + countText();
    accessibility::label(*this, spoken);
}

}  // namespace vesk
