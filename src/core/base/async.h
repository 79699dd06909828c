#pragma once
// Generation checks and cancellable one-shot results for asynchronous work.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/base/main_loop.h"

namespace vesk {

// Hands out generation numbers; a result whose generation is no longer current is dropped.
class Generation {
public:
    std::uint64_t next() { return ++current_; }
    std::uint64_t current() const { return current_; }
    bool isCurrent(std::uint64_t generation) const { return generation == current_; }
    void invalidate() { ++current_; }

private:
    std::uint64_t current_ = 0;
};

// Shared between the work and its owner; the work checks it, the owner sets it.
class CancelToken {
public:
    CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { flag_->store(true); }
    bool isCancelled() const { return flag_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

// A result delivered once, on the main loop, unless cancelled first.
// resolve() may be called from any thread; only the first call counts.
template <class T>
class OneShot {
public:
    using Handler = std::function<void(T)>;

    explicit OneShot(Handler handler) : state_(std::make_shared<State>()) { state_->handler = std::move(handler); }

    void resolve(T value) const {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->settled) return;
            state_->settled = true;
        }
        main_loop::post([state = state_, value = std::move(value)]() mutable {
            Handler handler;
            {
                std::lock_guard lock(state->mutex);
                if (state->cancelled) return;
                handler = std::move(state->handler);
            }
            if (handler) handler(std::move(value));
        });
    }

    void cancel() const {
        std::lock_guard lock(state_->mutex);
        state_->cancelled = true;
        state_->settled = true;
        state_->handler = nullptr;
    }

    bool isSettled() const {
        std::lock_guard lock(state_->mutex);
        return state_->settled;
    }

private:
    struct State {
        std::mutex mutex;
        bool settled = false;
        bool cancelled = false;
        Handler handler;
    };
    std::shared_ptr<State> state_;
};

}  // namespace vesk
