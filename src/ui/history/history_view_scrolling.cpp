// Moving through the day column: its keys, the focus from row to row and scrolling to a row.

#include "ui/history/history_view.h"

#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>

#include "core/base/next_turn.h"
#include "ui/design/design_system.h"
#include "ui/history/lazy_row.h"

namespace vesk {

void HistoryView::installTimelineKeys() {
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType modifiers) {
            if ((modifiers & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK)) != Gdk::ModifierType{})
                return false;
            bool shift = (modifiers & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
            switch (key) {
                case GDK_KEY_Tab:
                case GDK_KEY_KP_Tab:
                    return moveFocus(!shift, false);
                case GDK_KEY_ISO_Left_Tab:
                    return moveFocus(false, false);
                case GDK_KEY_Down:
                case GDK_KEY_KP_Down:
                    return moveFocus(true, true);
                case GDK_KEY_Up:
                case GDK_KEY_KP_Up:
                    return moveFocus(false, true);
                default:
                    return false;
            }
        },
        false);
    list_->add_controller(keys);
    // The list refuses the focus where its first row holds no control; the scroller then takes it
    // and hands it to the first row that has one.
    auto entered = Gtk::EventControllerFocus::create();
    entered->signal_enter().connect([this] {
        main_loop::soon(life_, [this] {
            if (scroller_.is_focus()) focusFrom(0, true);
        });
    });
    scroller_.add_controller(entered);
}

bool HistoryView::moveFocus(bool forward, bool arrow) {
    auto* root = get_root();
    Gtk::Widget* focus = root ? root->get_focus() : nullptr;
    LazyRow* row = nullptr;
    for (Gtk::Widget* at = focus; at && at != list_ && !row; at = at->get_parent()) row = dynamic_cast<LazyRow*>(at);
    if (!row) return false;
    auto stops = row->focusStops();
    // The innermost stop that holds the focus: a card holds its pages.
    auto held = std::find_if(stops.rbegin(), stops.rend(),
                             [focus](Gtk::Widget* stop) { return stop == focus || focus->is_ancestor(*stop); });
    if (held != stops.rend()) {
        auto index = static_cast<long>(stops.rend() - held) - 1 + (forward ? 1 : -1);
        if (index >= 0 && index < static_cast<long>(stops.size())) {
            stops[static_cast<std::size_t>(index)]->grab_focus();
            revealFocus();
            return true;
        }
    }
    auto at = std::find(keys_.begin(), keys_.end(), row->key());
    if (at == keys_.end()) return false;
    // Past the last control the arrows stay; Tab goes on to what follows the list.
    if (focusFrom(static_cast<long>(at - keys_.begin()) + (forward ? 1 : -1), forward) || arrow) return true;
    if (forward || !root) return false;
    // Shift+Tab before the first control goes on from the scroller: left to the toolkit, the focus
    // reached the scroller, which handed it straight back to the first row.
    if (!scroller_.grab_focus()) return false;
    g_signal_emit_by_name(root->gobj(), "move-focus", GTK_DIR_TAB_BACKWARD);
    return true;
}

bool HistoryView::focusFrom(long index, bool forward) {
    for (; index >= 0 && index < static_cast<long>(keys_.size()); index += forward ? 1 : -1) {
        auto* row = lazyRow(keys_[static_cast<std::size_t>(index)]);
        if (!row) {
            focusWhenShown(static_cast<std::size_t>(index), forward);
            return true;
        }
        if (row->focusStop(forward)) {
            revealFocus();
            return true;
        }
    }
    return false;
}

void HistoryView::focusWhenShown(std::size_t index, bool forward) {
    list_->activate_action("list.scroll-to-item", Glib::Variant<guint>::create(static_cast<guint>(index)));
    auto clock = list_->get_frame_clock();
    if (!clock) return;
    auto placed = std::make_shared<sigc::connection>();
    *placed = clock->signal_layout().connect(
        [this, life = life_.watch(), placed, index, key = keys_[index], forward] {
            placed->disconnect();
            if (life.isOver() || index >= keys_.size() || keys_[index] != key) return;
            auto* row = lazyRow(key);
            if (row && row->focusStop(forward)) return revealFocus();
            // A row without controls: on to the next, unless the list could not make this one.
            if (row) focusFrom(static_cast<long>(index) + (forward ? 1 : -1), forward);
        },
        true);
}

void HistoryView::revealFocus() {
    auto reveal = [this] {
        auto* root = get_root();
        Gtk::Widget* focus = root ? root->get_focus() : nullptr;
        graphene_rect_t box;
        if (!focus || !focus->is_ancestor(*list_) ||
            !gtk_widget_compute_bounds(focus->gobj(), GTK_WIDGET(scroller_.gobj()), &box))
            return;
        auto adjustment = scroller_.get_vadjustment();
        constexpr double kMargin = 12;
        double top = box.origin.y - kMargin, bottom = box.origin.y + box.size.height + kMargin;
        double page = adjustment->get_page_size();
        if (top < 0) adjustment->set_value(adjustment->get_value() + top);
        else if (bottom > page) adjustment->set_value(adjustment->get_value() + std::min(bottom - page, top));
    };
    afterListLayout(reveal);
}

void HistoryView::afterListLayout(std::function<void()> run) {
    auto clock = list_->get_frame_clock();
    if (!clock) return run();
    auto placed = std::make_shared<sigc::connection>();
    *placed = clock->signal_layout().connect(
        [life = life_.watch(), placed, run = std::move(run)] {
            placed->disconnect();
            if (!life.isOver()) run();
        },
        true);
    list_->queue_allocate();
}

void HistoryView::springToTop(bool reduceMotion) {
    if (scrolledFrom_ <= 0) return;
    // The list refuses a scroll before it has placed the new day's rows.
    springWaits_ = true;
    afterListLayout([this, reduceMotion] {
        springWaits_ = false;
        scroller_.get_vadjustment()->set_value(scrolledFrom_);
        glide(0, VeskMotion::chosen(DaySlide::kSpring, reduceMotion));
    });
}

// Scrolls the list to `target` with `animation`. A spring past its rest would scroll beyond the
// ends: the adjustment holds it there. The last frame stands exactly on the target.
void HistoryView::glide(double target, const VeskAnimation& animation, std::string row, bool centre) {
    auto adjustment = scroller_.get_vadjustment();
    glideFrom_ = adjustment->get_value();
    glideTo_ = target;
    glideRow_ = std::move(row);
    glideCentre_ = centre;
    scrollBack_ = VeskFade(0);
    scrollBack_.set(1, animation, VeskFade::now());
    if (scrollTick_.running()) return;
    scrollTick_.start(scroller_, [this, adjustment](const Glib::RefPtr<Gdk::FrameClock>&) {
        double now = VeskFade::now();
        bool moving = scrollBack_.moving(now);
        double level = moving ? scrollBack_.level(now) : 1;
        double value = glideFrom_ + (glideTo_ - glideFrom_) * level;
        // The list places the rows it only estimated as they come in: the row keeps the distance
        // still to go from where it stands now, not from the scroll the glide started at.
        if (auto offset = glideRow_.empty() ? std::nullopt : rowOffset(glideRow_, glideCentre_))
            value = adjustment->get_value() + *offset - (glideTo_ - glideFrom_) * (1 - level);
        adjustment->set_value(
            std::clamp(value, adjustment->get_lower(), adjustment->get_upper() - adjustment->get_page_size()));
        if (moving) return true;
        scrollTick_.stop();
        return false;
    });
}

bool HistoryView::gliding() const { return springWaits_ || scrollTick_.running(); }

void HistoryView::placeRowTops() {
    rowTops_.clear();
    int top = 0;
    for (const auto& key : keys_) {
        rowTops_.push_back(top);
        top += standInHeight(key);
    }
}

bool HistoryView::onFirstScreen(guint position) const {
    // Only while the list shows its top; elsewhere rows come in as they are scrolled to.
    if (position >= rowTops_.size() || scroller_.get_vadjustment()->get_value() > 0) return false;
    int shown = scroller_.get_height();
    if (shown <= 0) {
        if (const auto* root = dynamic_cast<const Gtk::Widget*>(get_root())) shown = root->get_height();
    }
    return rowTops_[position] < shown + LazyRow::kReach;
}

void HistoryView::scrollTo(const std::string& key, bool centre) {
    auto found = std::find(keys_.begin(), keys_.end(), key);
    if (found == keys_.end()) return;
    // A row the list laid out is placed at once; another is first brought in by the list.
    if (place(key, centre)) return;
    auto index = static_cast<guint>(found - keys_.begin());
    double before = scroller_.get_vadjustment()->get_value();
    list_->activate_action("list.scroll-to-item", Glib::Variant<guint>::create(index));
    // Once the list laid the row out, within the same frame.
    auto clock = list_->get_frame_clock();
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
bool HistoryView::place(const std::string& key, bool centre, std::optional<double> cameFrom) {
    auto offset = rowOffset(key, centre);
    if (!offset) return false;
    auto adjustment = scroller_.get_vadjustment();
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

std::optional<double> HistoryView::rowOffset(const std::string& key, bool centre) {
    Gtk::Widget* row = rowWidget(key);
    // A row the list keeps but does not show holds where it last stood.
    if (!row || row->get_height() <= 0 || !row->get_mapped()) return std::nullopt;
    double x = 0, y = 0;
    if (!row->translate_coordinates(scroller_, 0, 0, x, y)) return std::nullopt;
    if (centre) y -= (scroller_.get_vadjustment()->get_page_size() - row->get_height()) / 2;
    return y;
}

}  // namespace vesk
