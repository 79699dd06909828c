#include "ui/design/frame_tick.h"

#include <utility>

#include <gtk/gtk.h>

namespace vesk {

struct FrameTick::State {
    explicit State(GtkWidget* on) { g_weak_ref_init(&widget, on); }
    ~State() { g_weak_ref_clear(&widget); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The widget, or null once it is gone; a reference the caller drops.
    GtkWidget* hold() { return static_cast<GtkWidget*>(g_weak_ref_get(&widget)); }

    GWeakRef widget;
    guint id = 0;
};

void FrameTick::start(Gtk::Widget& widget, Frame frame) {
    stop();
    state_ = std::make_shared<State>(widget.gobj());
    state_->id = widget.add_tick_callback(
        [state = std::weak_ptr<State>(state_), frame = std::move(frame)](const Glib::RefPtr<Gdk::FrameClock>& clock) {
            if (frame(clock)) return true;
            if (auto held = state.lock()) held->id = 0;
            return false;
        });
}

void FrameTick::startIfIdle(Gtk::Widget& widget, Frame frame) {
    if (!running()) start(widget, std::move(frame));
}

FrameTick& FrameTick::operator=(FrameTick&& other) noexcept {
    if (this == &other) return *this;
    stop();
    state_ = std::move(other.state_);
    return *this;
}

void FrameTick::stop() {
    auto state = std::move(state_);
    if (!state || !state->id) return;
    if (GtkWidget* widget = state->hold()) {
        gtk_widget_remove_tick_callback(widget, state->id);
        g_object_unref(widget);
    }
}

bool FrameTick::running() const {
    if (!state_ || !state_->id) return false;
    GtkWidget* widget = state_->hold();
    if (widget) g_object_unref(widget);
    return widget != nullptr;
}

void FrameTick::once(Gtk::Widget& widget, std::function<void()> work) {
    widget.add_tick_callback([work = std::move(work)](const Glib::RefPtr<Gdk::FrameClock>&) {
        work();
        return false;
    });
}

}  // namespace vesk
