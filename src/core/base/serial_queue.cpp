/*
 * Feeds jobs to one worker thread through a locked deque and a condition variable: async appends
 * and wakes, run takes from the front, and the destructor sets the stop flag and joins.
 */
#include "core/base/serial_queue.h"

#include <future>

#include <pthread.h>

namespace vesk {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
    worker_ = std::thread([this] { run(); });
    // Thread names are limited to 15 bytes.
    pthread_setname_np(worker_.native_handle(), label_.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void SerialQueue::async(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialQueue::flush() {
    // Waiting on the worker itself would deadlock, as the marker job could not start before the
    // current one ended; there the call returns with later jobs still queued.
    if (isCurrent()) return;
    std::promise<void> reached;
    auto future = reached.get_future();
    async([&reached] { reached.set_value(); });
    future.wait();
}

void SerialQueue::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Tests the queue and not the flag, so jobs left at shutdown still run before the
            // thread ends.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace vesk
