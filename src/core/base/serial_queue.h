#pragma once
// A serial worker for a store's blocking work: jobs run one at a time, in order, on one thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/base/main_loop.h"

namespace vesk {

class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();  // runs what is queued, then stops
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    void async(std::function<void()> job);

    // Runs `work` on the queue and hands its result to `done` on the main loop.
    template <class Work, class Done>
    void async(Work work, Done done) {
        async([work = std::move(work), done = std::move(done)]() mutable {
            auto result = std::make_shared<decltype(work())>(work());
            main_loop::post([done = std::move(done), result]() mutable { done(std::move(*result)); });
        });
    }

    // Blocks until every job queued before this call has run.
    void flush();

    bool isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }

private:
    void run();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace vesk
