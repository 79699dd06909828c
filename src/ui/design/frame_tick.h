#pragma once
// A widget's frame callback held by the object that started it: it stops when restarted, stopped
// or when its holder goes, and stopping is safe after the widget it ticks on is gone.
//
//     FrameTick tick_;
//     tick_.start(*this, [this](const Glib::RefPtr<Gdk::FrameClock>&) { return advance(); });

#include <functional>
#include <memory>

#include <gdkmm/frameclock.h>
#include <gtkmm/widget.h>

namespace vesk {

class FrameTick {
public:
    // Returns whether to go on to the next frame.
    using Frame = std::function<bool(const Glib::RefPtr<Gdk::FrameClock>&)>;

    FrameTick() = default;
    ~FrameTick() { stop(); }
    FrameTick(const FrameTick&) = delete;
    FrameTick& operator=(const FrameTick&) = delete;
    FrameTick(FrameTick&& other) noexcept = default;
    // Stops its own tick, then holds the other's.
    FrameTick& operator=(FrameTick&& other) noexcept;

    // Calls `frame` on every frame of `widget` until it returns false; a running tick stops first.
    void start(Gtk::Widget& widget, Frame frame);
    // Starts `frame` as start() does unless a tick already runs, which then goes on as it was.
    void startIfIdle(Gtk::Widget& widget, Frame frame);
    void stop();
    // Started, and neither stopped, finished nor gone with its widget.
    bool running() const;

    // Calls `work` once at the start of `widget`'s next frame; nothing if the widget goes first.
    static void once(Gtk::Widget& widget, std::function<void()> work);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace vesk
