#include "ui/history/timeline_scroll.h"

#include <algorithm>
#include <memory>

#include <gdkmm/frameclock.h>

#include "ui/design/design_system.h"
#include "ui/history/day_slide.h"

namespace vesk {

TimelineScroll::TimelineScroll(Timeline timeline) : timeline_(timeline) {}

void TimelineScroll::holdPlace() { heldAt_ = timeline_.scroller.get_vadjustment()->get_value(); }

void TimelineScroll::springToTop(bool reduceMotion) {
    if (heldAt_ <= 0) return;
    // The list refuses a scroll before it has placed the new day's rows.
    springWaits_ = true;
    afterListLayout([this, reduceMotion] {
        springWaits_ = false;
        timeline_.scroller.get_vadjustment()->set_value(heldAt_);
        glide(0, VeskMotion::chosen(DaySlide::kSpring, reduceMotion));
    });
}

bool TimelineScroll::gliding() const { return springWaits_ || tick_.running(); }

void TimelineScroll::afterListLayout(std::function<void()> run) {
    auto clock = timeline_.list.get_frame_clock();
    if (!clock) return run();
    auto placed = std::make_shared<sigc::connection>();
    *placed = clock->signal_layout().connect(
        [life = life_.watch(), placed, run = std::move(run)] {
            placed->disconnect();
            if (!life.isOver()) run();
        },
        true);
    timeline_.list.queue_allocate();
}

void TimelineScroll::stop() {
    tick_.stop();
    life_.end();
}

// Scrolls the list to `target` with `animation`. A spring past its rest would scroll beyond the
// ends: the adjustment holds it there. The last frame stands exactly on the target.
void TimelineScroll::glide(double target, const VeskAnimation& animation, std::string row, bool centre) {
    auto adjustment = timeline_.scroller.get_vadjustment();
    glideFrom_ = adjustment->get_value();
    glideTo_ = target;
    glideRow_ = std::move(row);
    glideCentre_ = centre;
    progress_ = VeskFade(0);
    progress_.set(1, animation, VeskFade::now());
    tick_.startIfIdle(timeline_.scroller, [this, adjustment](const Glib::RefPtr<Gdk::FrameClock>&) {
        double now = VeskFade::now();
        bool moving = progress_.moving(now);
        double level = moving ? progress_.level(now) : 1;
        double value = glideFrom_ + (glideTo_ - glideFrom_) * level;
        // The list places the rows it only estimated as they come in: the row keeps the distance
        // still to go from where it stands now, not from the scroll the glide started at.
        if (auto offset = glideRow_.empty() ? std::nullopt : rowOffset(glideRow_, glideCentre_))
            value = adjustment->get_value() + *offset - (glideTo_ - glideFrom_) * (1 - level);
        adjustment->set_value(
            std::clamp(value, adjustment->get_lower(), adjustment->get_upper() - adjustment->get_page_size()));
        return moving;
    });
}

void TimelineScroll::scrollTo(const std::string& key, bool centre) {
    const auto& keys = timeline_.keys;
    auto found = std::find(keys.begin(), keys.end(), key);
    if (found == keys.end()) return;
    // A row the list laid out is placed at once; another is first brought in by the list.
    if (place(key, centre)) return;
    auto index = static_cast<guint>(found - keys.begin());
    double before = timeline_.scroller.get_vadjustment()->get_value();
    timeline_.list.activate_action("list.scroll-to-item", Glib::Variant<guint>::create(index));
    // Once the list laid the row out, within the same frame.
    auto clock = timeline_.list.get_frame_clock();
    if (!clock) return;
    auto placed = std::make_shared<sigc::connection>();
    *placed = clock->signal_layout().connect(
        [this, life = life_.watch(), placed, key, centre, before] {
            placed->disconnect();
            if (!life.isOver()) place(key, centre, before);
        },
        true);
}

// A row the list only now brought in glides its last half screen from the side it came from.
bool TimelineScroll::place(const std::string& key, bool centre, std::optional<double> cameFrom) {
    auto offset = rowOffset(key, centre);
    if (!offset) return false;
    auto adjustment = timeline_.scroller.get_vadjustment();
    double value = adjustment->get_value() + *offset;
    value = std::clamp(value, adjustment->get_lower(), adjustment->get_upper() - adjustment->get_page_size());
    // Under Reduce Motion the list jumps there.
    if (DesignSystem::shared().reduceMotion()) {
        adjustment->set_value(value);
        return true;
    }
    if (cameFrom) {
        double half = adjustment->get_page_size() / 2;
        double from = *cameFrom < value ? std::max(*cameFrom, value - half) : std::min(*cameFrom, value + half);
        adjustment->set_value(from);
    }
    glide(value, VeskMotion::disclose, key, centre);
    return true;
}

std::optional<double> TimelineScroll::rowOffset(const std::string& key, bool centre) const {
    Gtk::Widget* row = timeline_.content(key);
    // A row the list keeps but does not show holds where it last stood.
    if (!row || row->get_height() <= 0 || !row->get_mapped()) return std::nullopt;
    double x = 0, y = 0;
    if (!row->translate_coordinates(timeline_.scroller, 0, 0, x, y)) return std::nullopt;
    if (centre) y -= (timeline_.scroller.get_vadjustment()->get_page_size() - row->get_height()) / 2;
    return y;
}

}  // namespace vesk
