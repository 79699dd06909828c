/*
 * Splits the numbered parts of a job among the caller and helper threads. forEach queues a job
 * that lives on its own stack, works on it too, then takes it off the queue and waits until no
 * helper is inside. Helpers serve the front job until its parts are taken. Parts are claimed
 * through an atomic counter, while the pool's mutex guards the queue and the running counts.
 */
#include "core/base/work_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include <pthread.h>

namespace vesk {

struct WorkPool::Job {
    const std::function<void(std::size_t)>& part;
    const std::size_t count;
    std::atomic<std::size_t> next = 0;
    std::size_t running = 0;  // helpers inside `work`, under the pool's mutex
    std::mutex failureMutex;
    std::exception_ptr failure;
    std::size_t failedAt = 0;

    void work() {
        // Each claim yields a different index, so no part runs twice; a thread stops at its first
        // index past the end.
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                part(i);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                // The other parts still run after a failure, and the lowest index wins whatever
                // the timing: if part 5 throws before part 2, the exception of part 2 is kept.
                if (!failure || i < failedAt) {
                    failure = std::current_exception();
                    failedAt = i;
                }
            }
        }
    }
    bool taken() const { return next.load() >= count; }
};

WorkPool::WorkPool(std::size_t helpers) : helpers_(helpers) {}

WorkPool::~WorkPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

std::size_t WorkPool::fittingHelpers(std::size_t most) {
    std::size_t cores = std::thread::hardware_concurrency();
    // Leaves one core for the caller: with `most` at 3, 4 cores give 3 helpers and 2 cores give 1.
    // An unknown core count reads as 0 and gives none.
    return std::min(most, cores > 1 ? cores - 1 : 0);
}

WorkPool& WorkPool::shared() {
    // Never destroyed: work split on it may still be running when the process exits.
    static WorkPool* pool = new WorkPool(fittingHelpers(3));
    return *pool;
}

void WorkPool::forEach(std::size_t count, const std::function<void(std::size_t)>& part) {
    Job job{part, count};
    if (count > 1 && helpers_ > 0) {
        {
            std::lock_guard lock(mutex_);
            while (threads_.size() < helpers_) {
                threads_.emplace_back([this] { run(); });
                pthread_setname_np(threads_.back().native_handle(), "work pool");
            }
            jobs_.push_back(&job);
        }
        wake_.notify_all();
    }
    job.work();
    if (count > 1 && helpers_ > 0) {
        // The job and `part` belong to this call, so it must not return or rethrow while a helper
        // is still using them.
        std::unique_lock lock(mutex_);
        // No helper joins once the job is off the queue; those inside finish their parts.
        if (auto queued = std::find(jobs_.begin(), jobs_.end(), &job); queued != jobs_.end()) jobs_.erase(queued);
        finished_.wait(lock, [&] { return job.running == 0; });
    }
    if (job.failure) std::rethrow_exception(job.failure);
}

void WorkPool::forChunks(std::size_t count, std::size_t chunk,
                         const std::function<void(std::size_t, std::size_t)>& work) {
    // A chunk of 0 would divide by zero below.
    chunk = std::max<std::size_t>(chunk, 1);
    // The division rounds up: 10 indexes in chunks of 4 give [0, 4), [4, 8) and [8, 10). A count
    // of 0 gives no calls.
    forEach((count + chunk - 1) / chunk, [&](std::size_t k) { work(k * chunk, std::min(count, (k + 1) * chunk)); });
}

void WorkPool::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        Job* job = jobs_.front();
        // Every part is taken: the job leaves the queue, and its caller waits for those running.
        if (job->taken()) {
            jobs_.pop_front();
            continue;
        }
        // Counted under the same lock that found the job queued, so its caller cannot remove it
        // and leave in between.
        ++job->running;
        lock.unlock();
        job->work();
        lock.lock();
        // Callers of different jobs share this condition, so all are woken and each checks its own
        // count.
        if (--job->running == 0) finished_.notify_all();
    }
}

}  // namespace vesk
