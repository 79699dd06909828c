#pragma once
// Times a key press sent by xdotool to a window of this process: from the surface's key event to
// the first frame painted once a condition holds. Include it last: X11's macros clash with names in
// other headers.

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include "support/browser_runs.h"

#include <gdk/x11/gdkx.h>

namespace vesk::bench {

// Runs the main loop until `done` or the limit passes; answers whether `done` held.
inline bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE) || (g_usleep(1000), true);
    }
    return true;
}

class KeyFrameClock {
public:
    // Where the measured frame's time went, in milliseconds from the key: the frame began, its
    // layout began (tick callbacks done), its render began (layout done), its render ended.
    struct Phases {
        double start = -1, layout = -1, render = -1, painted = -1;
    };

    // `keyval` is the key the surface sees; `keys` what xdotool presses ("ctrl+Tab").
    KeyFrameClock(GtkWidget* toplevel, guint keyval, std::string keys)
        : toplevel_(toplevel), keyval_(keyval), keys_(std::move(keys)) {
        hook_ = g_signal_add_emission_hook(g_signal_lookup("event", GDK_TYPE_SURFACE), 0, &KeyFrameClock::onEvent, this,
                                           nullptr);
    }
    ~KeyFrameClock() { g_signal_remove_emission_hook(g_signal_lookup("event", GDK_TYPE_SURFACE), hook_); }
    KeyFrameClock(const KeyFrameClock&) = delete;
    KeyFrameClock& operator=(const KeyFrameClock&) = delete;

    // How a measured key reaches the window: with a focus change just ahead of it, or alone to a
    // window that has the focus already.
    enum class Send { focusingFirst, toFocusedWindow };

    // Milliseconds from the key to the first frame after `done` turned true, or -1 when none came.
    double measure(const std::function<bool()>& done, Send send = Send::focusingFirst) {
        keyAt_.reset();
        GdkFrameClock* clock = gtk_widget_get_frame_clock(toplevel_);
        std::optional<Clock::time_point> paintedAt;
        struct Wait {
            KeyFrameClock* self;
            const std::function<bool()>* done;
            std::optional<Clock::time_point>* paintedAt;
        } wait{this, &done, &paintedAt};
        phases_ = {};
        gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, Wait* waiting) {
                                              KeyFrameClock* self = waiting->self;
                                              if (!self->keyAt_ || *waiting->paintedAt || !(*waiting->done)()) return;
                                              *waiting->paintedAt = Clock::now();
                                              self->keepPhases();
                                          }),
                                          &wait);
        // The toolkit's own handlers of each phase were connected when the window was realized, so
        // these run after them: "update" marks the end of the tick callbacks, "layout" of the layout.
        gulong stamps[4];
        const char* phaseNames[4] = {"before-paint", "update", "layout", "paint"};
        for (int phase = 0; phase < 4; ++phase) {
            frame_[phase].reset();
            stamps[phase] = g_signal_connect(clock, phaseNames[phase], G_CALLBACK(+[](GdkFrameClock*, gpointer at) {
                                                 *static_cast<std::optional<Clock::time_point>*>(at) = Clock::now();
                                             }),
                                             &frame_[phase]);
        }
        std::string command = (send == Send::focusingFirst ? focusCommand() : std::string("xdotool")) + " key " + keys_;
        g_spawn_command_line_async(command.c_str(), nullptr);
        runUntil([&] { return paintedAt.has_value(); }, std::chrono::seconds(10));
        g_signal_handler_disconnect(clock, handler);
        for (gulong stamp : stamps) g_signal_handler_disconnect(clock, stamp);
        if (!paintedAt || !keyAt_) return -1;
        return std::chrono::duration<double, std::milli>(*paintedAt - *keyAt_).count();
    }

    // Gives the window the focus, then waits until it has drawn what that caused. Answers whether it
    // settled.
    bool focus() {
        GPid pid = 0;
        gchar** argv = nullptr;
        g_shell_parse_argv(focusCommand().c_str(), nullptr, &argv, nullptr);
        bool ended = false;
        if (g_spawn_async(nullptr, argv, nullptr,
                          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr, nullptr,
                          &pid, nullptr)) {
            g_child_watch_add(
                pid,
                +[](GPid child, gint, gpointer done) {
                    g_spawn_close_pid(child);
                    *static_cast<bool*>(done) = true;
                },
                &ended);
            runUntil([&] { return ended; }, std::chrono::seconds(10));
        }
        g_strfreev(argv);
        return settle();
    }

    // Runs the main loop until the window has drawn everything asked of it: its frame clock has begun
    // no frame for `quietFrames` refresh intervals. Answers false when frames kept coming past the limit.
    bool settle(int quietFrames = 15, std::chrono::seconds limit = std::chrono::seconds(5)) {
        GdkFrameClock* clock = gtk_widget_get_frame_clock(toplevel_);
        gint64 interval = 0;
        gdk_frame_clock_get_refresh_info(clock, 0, &interval, nullptr);
        if (interval <= 0) interval = 16667;
        return runUntil(
            [&] {
                GdkFrameTimings* last = gdk_frame_clock_get_timings(clock, gdk_frame_clock_get_frame_counter(clock));
                gint64 begun = last ? gdk_frame_timings_get_frame_time(last) : 0;
                return g_get_monotonic_time() - begun >= interval * quietFrames;
            },
            limit);
    }

    // The phases of the frame the last measure timed; -1 each when none came.
    Phases phases() const { return phases_; }

    // Milliseconds from the last measured key to `at`, or -1.
    double sinceKey(std::optional<Clock::time_point> at) const {
        if (!at || !keyAt_) return -1;
        return std::chrono::duration<double, std::milli>(*at - *keyAt_).count();
    }

private:
    std::string focusCommand() const {
        GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(toplevel_));
        return "xdotool windowfocus --sync " + std::to_string(gdk_x11_surface_get_xid(surface));
    }

    void keepPhases() {
        phases_.start = sinceKey(frame_[0]);
        phases_.layout = sinceKey(frame_[1]);
        phases_.render = sinceKey(frame_[2]);
        phases_.painted = sinceKey(frame_[3]);
    }

    static gboolean onEvent(GSignalInvocationHint*, guint, const GValue* values, gpointer data) {
        auto* self = static_cast<KeyFrameClock*>(data);
        auto* event = static_cast<GdkEvent*>(g_value_get_pointer(&values[1]));
        if (event && gdk_event_get_event_type(event) == GDK_KEY_PRESS &&
            gdk_key_event_get_keyval(event) == self->keyval_ && !self->keyAt_)
            self->keyAt_ = Clock::now();
        return TRUE;
    }

    GtkWidget* toplevel_;
    guint keyval_;
    std::string keys_;
    gulong hook_ = 0;
    std::optional<Clock::time_point> keyAt_;
    std::optional<Clock::time_point> frame_[4];
    Phases phases_;
};

}  // namespace vesk::bench
