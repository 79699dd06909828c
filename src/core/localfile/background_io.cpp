#include "core/localfile/background_io.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace vesk {
namespace {

// Grows a thread for every job that finds no idle one (so jobs that wait on other jobs cannot
// starve the pool); idle threads end after a while.
class Pool {
public:
    void submit(std::function<void()> job) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (jobs_.size() <= idle_) {
            wake_.notify_one();
            return;
        }
        std::thread([this] { work(); }).detach();
    }

private:
    void work() {
        pthread_setname_np(pthread_self(), "vesk.projects");
        std::unique_lock lock(mutex_);
        for (;;) {
            if (jobs_.empty()) {
                ++idle_;
                bool woken = wake_.wait_for(lock, std::chrono::seconds(15), [this] { return !jobs_.empty(); });
                --idle_;
                if (!woken) return;
            }
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::size_t idle_ = 0;
};

Pool& pool() {
    // Never destroyed: detached workers may still hold it at exit.
    static Pool* shared = new Pool();
    return *shared;
}

}  // namespace

void BackgroundIO::submit(std::function<void()> job) { pool().submit(std::move(job)); }

}  // namespace vesk
