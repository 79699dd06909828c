#include "ui/design/after_frame.h"

#include <memory>

#include <sigc++/signal.h>

namespace vesk::after_frame {
namespace {

using Work = std::shared_ptr<sigc::signal<void()>>;

struct Pending {
    Work work;
    GdkFrameClock* clock = nullptr;
    gulong handler = 0;

    static void afterPaint(GdkFrameClock*, gpointer data) {
        auto* self = static_cast<Pending*>(data);
        g_signal_handler_disconnect(self->clock, self->handler);
        self->work->emit();
        g_object_unref(self->clock);
        delete self;
    }
};

void onClock(GdkFrameClock* clock, Work work) {
    auto* pending = new Pending{std::move(work), GDK_FRAME_CLOCK(g_object_ref(clock))};
    pending->handler = g_signal_connect(clock, "after-paint", G_CALLBACK(&Pending::afterPaint), pending);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
}

}  // namespace

sigc::connection once(Gtk::Widget& widget, sigc::slot<void()> work) {
    auto pending = std::make_shared<sigc::signal<void()>>();
    sigc::connection connection = pending->connect(std::move(work));
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj())) {
        onClock(clock, std::move(pending));
        return connection;
    }
    // Not in a window yet: the first frame after it is.
    auto realized = std::make_shared<sigc::connection>();
    *realized = widget.signal_realize().connect([&widget, pending, realized] {
        // Copied first: disconnecting drops what this slot holds.
        Work queued = pending;
        auto self = realized;
        self->disconnect();
        if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj())) onClock(clock, std::move(queued));
    });
    return connection;
}

}  // namespace vesk::after_frame
