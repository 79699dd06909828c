/*
 * Keeps one main-loop connection at a time, so starting either kind of timer drops the one before.
 */
#include "core/base/timer.h"

#include "core/base/next_turn.h"

namespace vesk {

void OwnedTimer::once(std::chrono::milliseconds delay, std::function<void()> fire) {
    cancel();
    connection_ = main_loop::after(delay, [this, fire = std::move(fire)] {
        // Comes before `fire`, so that isPending is false inside it and a timer started by `fire`
        // is not the one disconnected.
        connection_.disconnect();
        fire();
    });
}

void OwnedTimer::repeat(std::chrono::milliseconds interval, std::function<void()> fire) {
    cancel();
    connection_ = main_loop::every(interval, std::move(fire));
}

void OwnedTimer::cancel() { connection_.disconnect(); }

}  // namespace vesk
