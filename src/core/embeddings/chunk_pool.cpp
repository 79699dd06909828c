#include "core/embeddings/chunk_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vesk {

namespace {

// How long a thread that has run out of work keeps its core, polling, before it sleeps: a
// question runs several splits in a row, and on a busy machine a thread that slept waits for a
// core again when woken.
constexpr auto kSpin = std::chrono::microseconds(200);

// Polls until done() or kSpin passed; whether done.
template <class Done>
bool spinUntil(const Done& done) {
    auto until = std::chrono::steady_clock::now() + kSpin;
    for (int round = 0;; ++round) {
        if (done()) return true;
        if (round % 64 == 63 && std::chrono::steady_clock::now() > until) return false;
#if defined(__x86_64__)
        _mm_pause();
#endif
    }
}

}  // namespace

struct ChunkPool::Job {
    const Work* work = nullptr;  // called only for a chunk taken, while the caller waits for it
    std::size_t count = 0;
    std::size_t chunk = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
};

ChunkPool::ChunkPool(std::size_t helpers) : wanted_(helpers) {}

ChunkPool::~ChunkPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

std::size_t ChunkPool::helpersFor(unsigned cores) { return std::min<std::size_t>(std::max(cores, 1u) - 1, 5); }

void ChunkPool::take(Job& job) {
    for (;;) {
        std::size_t begin = job.next.fetch_add(job.chunk);
        if (begin >= job.count) return;
        std::size_t end = std::min(job.count, begin + job.chunk);
        (*job.work)(begin, end);
        if (job.finished.fetch_add(end - begin) + (end - begin) == job.count) job.finished.notify_all();
    }
}

// Under the lock.
void ChunkPool::start() {
    started_ = true;
    for (std::size_t i = 0; i < wanted_; ++i) {
        try {
            threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            break;  // no thread to spare: fewer helpers
        }
    }
}

void ChunkPool::serve() {
    std::uint64_t seen = 0;
    for (;;) {
        std::shared_ptr<Job> job;
        spinUntil([&] { return posted_.load(std::memory_order_acquire) != seen; });
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || posted_ != seen; });
            if (stopping_) return;
            seen = posted_;
            job = job_;
        }
        if (job) take(*job);
    }
}

void ChunkPool::run(std::size_t count, std::size_t chunk, const Work& work) {
    chunk = std::max<std::size_t>(chunk, 1);
    if (count <= chunk || wanted_ == 0) {
        for (std::size_t begin = 0; begin < count; begin += chunk) work(begin, std::min(count, begin + chunk));
        return;
    }
    auto job = std::make_shared<Job>();
    job->work = &work;
    job->count = count;
    job->chunk = chunk;
    {
        std::lock_guard lock(mutex_);
        if (!started_) start();
        job_ = job;
        ++posted_;
    }
    wake_.notify_all();
    take(*job);
    if (!spinUntil([&] { return job->finished.load(std::memory_order_acquire) == count; })) {
        for (std::size_t seen = job->finished; seen < count; seen = job->finished) job->finished.wait(seen);
    }
    std::lock_guard lock(mutex_);
    if (job_ == job) job_.reset();
}

}  // namespace vesk
