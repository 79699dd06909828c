#include "core/base/timer.h"

#include <glibmm/main.h>

namespace vesk {

void OwnedTimer::once(std::chrono::milliseconds delay, std::function<void()> fire) {
    cancel();
    connection_ = Glib::signal_timeout().connect(
        [this, fire = std::move(fire)] {
            connection_.disconnect();
            fire();
            return false;
        },
        static_cast<unsigned>(delay.count()));
}

void OwnedTimer::repeat(std::chrono::milliseconds interval, std::function<void()> fire) {
    cancel();
    connection_ = Glib::signal_timeout().connect(
        [fire = std::move(fire)] {
            fire();
            return true;
        },
        static_cast<unsigned>(interval.count()));
}

void OwnedTimer::cancel() { connection_.disconnect(); }

}  // namespace vesk
