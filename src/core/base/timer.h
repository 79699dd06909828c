#pragma once
// A main-loop timer owned by its model: cancelled when restarted or destroyed.

#include <chrono>
#include <functional>

#include <sigc++/connection.h>

namespace vesk {

class OwnedTimer {
public:
    OwnedTimer() = default;
    ~OwnedTimer() { cancel(); }
    OwnedTimer(const OwnedTimer&) = delete;
    OwnedTimer& operator=(const OwnedTimer&) = delete;

    // Fires once after `delay`; a pending shot is cancelled first.
    void once(std::chrono::milliseconds delay, std::function<void()> fire);
    // Fires every `interval` until cancelled.
    void repeat(std::chrono::milliseconds interval, std::function<void()> fire);
    void cancel();
    bool isPending() const { return connection_.connected(); }

private:
    sigc::connection connection_;
};

}  // namespace vesk
