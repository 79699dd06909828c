#pragma once
// A few threads kept for splitting one piece of blocking work into parts. `forEach` runs the parts
// on the calling thread and on whichever of the pool's threads are free, so a caller never waits
// for a busy pool, and a part may split its own work on the same pool.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vesk {

class WorkPool {
public:
    // The threads start at the first `forEach` with more than one part.
    explicit WorkPool(std::size_t helpers);
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    // Up to three helpers, fewer on a machine with fewer cores; for work with no owner of its own.
    static WorkPool& shared();
    static std::size_t fittingHelpers(std::size_t most);

    // The threads a `forEach` may run on at once, the caller's included.
    std::size_t lanes() const { return helpers_ + 1; }

    // Runs `part(i)` once for each i below `count`, in no set order, and returns when all have
    // run. When parts throw, the exception of the lowest such i is rethrown.
    void forEach(std::size_t count, const std::function<void(std::size_t)>& part);
    // Runs `work(begin, end)` over [0, count) in chunks of at most `chunk` indexes, each index in
    // exactly one chunk; one chunk runs on the caller alone.
    void forChunks(std::size_t count, std::size_t chunk, const std::function<void(std::size_t, std::size_t)>& work);

private:
    struct Job;
    void run();

    std::size_t helpers_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<Job*> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

}  // namespace vesk
