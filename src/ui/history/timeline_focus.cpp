/*
 * Takes Tab and arrow presses ahead of the list's own key handling and turns each into a step
 * between controls. A step first looks among the stops of the row that holds the focus, then goes
 * through the neighbouring keys until a row accepts it. A row not yet made is scrolled to and the
 * walk resumes from the frame clock's layout signal, so a step can finish after the key press has
 * returned. A landing ends by scrolling the focused control into sight.
 */
#include "ui/history/timeline_focus.h"

#include <algorithm>
#include <memory>

#include <gdkmm/frameclock.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/root.h>

#include "core/base/next_turn.h"
#include "ui/history/lazy_row.h"
#include "ui/history/timeline_scroll.h"

namespace vesk {

TimelineFocus::TimelineFocus(Timeline timeline, TimelineScroll& scroll) : timeline_(timeline), scroll_(scroll) {
    installKeys();
}

void TimelineFocus::installKeys() {
    auto keys = Gtk::EventControllerKey::create();
    // Capture lets this handler run before the focused control and the list's own bindings;
    // returning false passes the key on to them.
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType modifiers) {
            if ((modifiers & (Gdk::ModifierType::CONTROL_MASK | Gdk::ModifierType::ALT_MASK)) != Gdk::ModifierType{})
                return false;
            bool shift = (modifiers & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
            switch (key) {
                case GDK_KEY_Tab:
                case GDK_KEY_KP_Tab:
                    return move(!shift, false);
                case GDK_KEY_ISO_Left_Tab:
                    return move(false, false);
                case GDK_KEY_Down:
                case GDK_KEY_KP_Down:
                    return move(true, true);
                case GDK_KEY_Up:
                case GDK_KEY_KP_Up:
                    return move(false, true);
                default:
                    return false;
            }
        },
        false);
    timeline_.list.add_controller(keys);
    // The list refuses the focus where its first row holds no control; the scroller then takes it
    // and hands it to the first row that has one.
    auto entered = Gtk::EventControllerFocus::create();
    entered->signal_enter().connect([this] {
        main_loop::soon(life_, [this] {
            // Enter also fires when a control inside the scroller takes the focus, so only a
            // scroller that holds it itself hands it on.
            if (timeline_.scroller.is_focus()) focusFrom(0, true);
        });
    });
    timeline_.scroller.add_controller(entered);
}

bool TimelineFocus::move(bool forward, bool arrow) {
    auto* root = timeline_.list.get_root();
    Gtk::Widget* focus = root ? root->get_focus() : nullptr;
    LazyRow* row = nullptr;
    for (Gtk::Widget* at = focus; at && at != &timeline_.list && !row; at = at->get_parent())
        row = dynamic_cast<LazyRow*>(at);
    if (!row) return false;
    auto stops = row->focusStops();
    // The innermost stop that holds the focus: a card holds its pages.
    auto held = std::find_if(stops.rbegin(), stops.rend(),
                             [focus](Gtk::Widget* stop) { return stop == focus || focus->is_ancestor(*stop); });
    if (held != stops.rend()) {
        // The distance to the end of the reverse walk gives the forward index: with three stops
        // and the middle one held it is 2 - 1 = 1, and going forward lands on 2.
        auto index = static_cast<long>(stops.rend() - held) - 1 + (forward ? 1 : -1);
        if (index >= 0 && index < static_cast<long>(stops.size())) {
            stops[static_cast<std::size_t>(index)]->grab_focus();
            revealFocus();
            return true;
        }
    }
    const auto& keys = timeline_.keys;
    auto at = std::find(keys.begin(), keys.end(), row->key());
    if (at == keys.end()) return false;
    // At either end an arrow press is still consumed, so the focus stays; a forward Tab returns
    // false and the toolkit takes it on.
    if (focusFrom(static_cast<long>(at - keys.begin()) + (forward ? 1 : -1), forward) || arrow) return true;
    if (forward || !root) return false;
    // Shift+Tab before the first control goes on from the scroller: left to the toolkit, the focus
    // reached the scroller, which handed it straight back to the first row.
    if (!timeline_.scroller.grab_focus()) return false;
    g_signal_emit_by_name(root->gobj(), "move-focus", GTK_DIR_TAB_BACKWARD);
    return true;
}

bool TimelineFocus::focusFrom(long index, bool forward) {
    const auto& keys = timeline_.keys;
    // The index is signed so that going back from row 0 arrives as -1 and ends the walk at once.
    for (; index >= 0 && index < static_cast<long>(keys.size()); index += forward ? 1 : -1) {
        auto* row = timeline_.row(keys[static_cast<std::size_t>(index)]);
        if (!row) {
            // True here means the step is taken over, not that a control was found: the row may
            // yet turn out to hold none.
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

void TimelineFocus::focusWhenShown(std::size_t index, bool forward) {
    auto& list = timeline_.list;
    list.activate_action("list.scroll-to-item", Glib::Variant<guint>::create(static_cast<guint>(index)));
    auto clock = list.get_frame_clock();
    if (!clock) return;
    auto placed = std::make_shared<sigc::connection>();
    *placed = clock->signal_layout().connect(
        [this, life = life_.watch(), placed, index, key = timeline_.keys[index], forward] {
            placed->disconnect();
            const auto& keys = timeline_.keys;
            // The keys may have changed before the layout came, so the same key must still stand
            // at this index.
            if (life.isOver() || index >= keys.size() || keys[index] != key) return;
            auto* row = timeline_.row(key);
            if (row && row->focusStop(forward)) return revealFocus();
            // A row without controls: on to the next, unless the list could not make this one.
            if (row) focusFrom(static_cast<long>(index) + (forward ? 1 : -1), forward);
        },
        true);
}

void TimelineFocus::revealFocus() {
    scroll_.afterListLayout([this] {
        auto* root = timeline_.list.get_root();
        Gtk::Widget* focus = root ? root->get_focus() : nullptr;
        graphene_rect_t box;
        if (!focus || !focus->is_ancestor(timeline_.list) ||
            !gtk_widget_compute_bounds(focus->gobj(), GTK_WIDGET(timeline_.scroller.gobj()), &box))
            return;
        auto adjustment = timeline_.scroller.get_vadjustment();
        constexpr double kMargin = 12;
        double top = box.origin.y - kMargin, bottom = box.origin.y + box.size.height + kMargin;
        double page = adjustment->get_page_size();
        // With a page of 400, a control from 380 to 420 spans 368 to 432 with its margins and
        // scrolls down by 32. One from 100 to 600 overshoots by 212 but moves only 88, so its top
        // stays in sight.
        if (top < 0) adjustment->set_value(adjustment->get_value() + top);
        else if (bottom > page) adjustment->set_value(adjustment->get_value() + std::min(bottom - page, top));
    });
}

}  // namespace vesk
