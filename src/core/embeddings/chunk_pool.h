#pragma once
// Helper threads kept for splitting one loop over a few cores. run() calls work(begin, end) over
// [0, count) in chunks that the caller and the helpers take in turn. A helper that wakes after the
// last chunk was taken does nothing, so on a busy machine the caller never waits for a thread that
// did not get to run; it waits only for chunks taken. Each index is in exactly one chunk, so work
// that writes only its own indexes gives the same result however the chunks fell.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vesk {

class ChunkPool {
public:
    using Work = std::function<void(std::size_t begin, std::size_t end)>;

    // At most `helpers` threads beside the caller, started on the first run that splits.
    explicit ChunkPool(std::size_t helpers);
    ~ChunkPool();
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;

    // Helpers for a machine of this many cores: the memory-bound loops gain little past six threads.
    static std::size_t helpersFor(unsigned cores);

    // Blocks until every chunk is done. Several callers may run at once; each finishes its own work.
    void run(std::size_t count, std::size_t chunk, const Work& work);

private:
    struct Job;
    static void take(Job& job);
    void start();
    void serve();

    std::size_t wanted_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<Job> job_;
    std::atomic<std::uint64_t> posted_{0};  // written under the lock
    bool stopping_ = false;
    bool started_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace vesk
