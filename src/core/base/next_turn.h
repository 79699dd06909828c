#pragma once
// Main-thread work for a coming turn of the main loop: soon, after a delay, every interval, or when
// idle. Each returns its connection; disconnect it to cancel. The forms that take a `Lifetime` (or
// its `Watch`) do nothing once the owner has ended, and a repeating one stops then.

#include <chrono>

#include <sigc++/connection.h>
#include <sigc++/functors/slot.h>

#include "core/base/lifetime.h"

namespace vesk::main_loop {

// Runs `work` once on a coming turn of the main loop at default priority.
// Idle-priority work waits behind frames, and frames run back to back while anything animates on
// a slow renderer, so follow-ups of clicks and model changes use this instead of an idle. A slot
// that tracks an object (`sigc::track_obj`, `sigc::mem_fun`) does nothing once the object is gone.
sigc::connection soon(sigc::slot<void()> work);

// Runs `work` once after `delay`, at default priority. A delay in whole seconds uses GLib's seconds
// timer, which wakes once for all the work due in the same second.
sigc::connection after(std::chrono::milliseconds delay, sigc::slot<void()> work);
sigc::connection after(std::chrono::seconds delay, sigc::slot<void()> work);

// Runs `work` every `interval` at default priority; whole seconds as for `after`.
sigc::connection every(std::chrono::milliseconds interval, sigc::slot<void()> work);
sigc::connection every(std::chrono::seconds interval, sigc::slot<void()> work);

// An idle's place among the main loop's work: `beforeFrames` (GLib's high idle priority) runs ahead
// of GTK's layout and drawing, `afterFrames` (the default idle priority) behind them, `whenQuiet`
// (GLib's low priority) behind every other idle too.
enum class Idle { beforeFrames, afterFrames, whenQuiet };

// Runs `work` once when nothing of a higher priority than `when` is pending.
sigc::connection idle(sigc::slot<void()> work, Idle when = Idle::afterFrames);

namespace detail {
// Runs `work` every `interval` while it returns true.
sigc::connection repeat(std::chrono::milliseconds interval, sigc::slot<bool()> work);
sigc::connection repeat(std::chrono::seconds interval, sigc::slot<bool()> work);
}  // namespace detail

// The guarded forms.
template <class Work>
sigc::connection soon(const Lifetime::Watch& owner, Work work) {
    return soon(sigc::slot<void()>(owner.guard(std::move(work))));
}
template <class Work>
sigc::connection soon(const Lifetime& owner, Work work) {
    return soon(owner.watch(), std::move(work));
}

template <class Delay, class Work>
sigc::connection after(const Lifetime::Watch& owner, Delay delay, Work work) {
    return after(delay, sigc::slot<void()>(owner.guard(std::move(work))));
}
template <class Delay, class Work>
sigc::connection after(const Lifetime& owner, Delay delay, Work work) {
    return after(owner.watch(), delay, std::move(work));
}

template <class Interval, class Work>
sigc::connection every(const Lifetime::Watch& owner, Interval interval, Work work) {
    return detail::repeat(interval, [owner, work = std::move(work)]() mutable {
        if (owner.isOver()) return false;
        work();
        return true;
    });
}
template <class Interval, class Work>
sigc::connection every(const Lifetime& owner, Interval interval, Work work) {
    return every(owner.watch(), interval, std::move(work));
}

template <class Work>
sigc::connection idle(const Lifetime::Watch& owner, Work work, Idle when = Idle::afterFrames) {
    return idle(sigc::slot<void()>(owner.guard(std::move(work))), when);
}
template <class Work>
sigc::connection idle(const Lifetime& owner, Work work, Idle when = Idle::afterFrames) {
    return idle(owner.watch(), std::move(work), when);
}

// Work asked for any number of times before a coming turn of the main loop runs on that turn once
// (the first asker's work); asked for while it runs, it runs again on a later turn. Nothing runs once
// the owner or this has ended.
class SoonOnce {
public:
    template <class Work>
    void ask(const Lifetime& owner, Work work) {
        if (waiting_) return;
        waiting_ = true;
        soon(owner, life_.guard([this, work = std::move(work)]() mutable {
            waiting_ = false;
            work();
        }));
    }

private:
    bool waiting_ = false;
    Lifetime life_;
};

}  // namespace vesk::main_loop
