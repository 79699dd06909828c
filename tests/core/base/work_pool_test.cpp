#include "core/base/work_pool.h"

#include <atomic>
#include <stdexcept>
#include <thread>

#include "support/testing.h"

namespace vesk {
namespace {

TEST(WorkPool, RunsEachPartOnceAndRethrowsTheFirstFailure) {
    for (std::size_t helpers : {0u, 1u, 3u}) {
        WorkPool pool(helpers);
        EXPECT_EQ(pool.lanes(), helpers + 1);
        for (std::size_t count : {0u, 1u, 2u, 1000u}) {
            std::vector<std::atomic<int>> runs(count);
            pool.forEach(count, [&](std::size_t i) { ++runs[i]; });
            for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << helpers << " " << count << " " << i;
        }
        // Every part still runs; the failure of the lowest part is the one rethrown.
        std::atomic<int> ran = 0;
        try {
            pool.forEach(200, [&](std::size_t i) {
                ++ran;
                if (i % 50 == 49) throw std::runtime_error(std::to_string(i));
            });
            ADD_FAILURE() << "no failure rethrown";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "49") << helpers;
        }
        EXPECT_EQ(ran.load(), 200) << helpers;
        // A part may split its own work on the same pool, whoever is busy.
        std::atomic<int> inner = 0;
        pool.forEach(8, [&](std::size_t) { pool.forEach(50, [&](std::size_t) { ++inner; }); });
        EXPECT_EQ(inner.load(), 400) << helpers;
    }
}

// Runs count indexes through the pool and answers how often each was given, failing on a chunk
// longer than asked.
std::vector<int> visits(WorkPool& pool, std::size_t count, std::size_t chunk) {
    std::vector<std::atomic<int>> seen(count);
    std::atomic<bool> tooLong{false};
    pool.forChunks(count, chunk, [&](std::size_t begin, std::size_t end) {
        if (end - begin > chunk || end > count || begin >= end) tooLong = true;
        for (std::size_t i = begin; i < end; ++i) seen[i] += 1;
    });
    EXPECT_FALSE(tooLong) << count;
    std::vector<int> counts;
    for (auto& value : seen) counts.push_back(value);
    return counts;
}

TEST(WorkPool, ChunksGiveEveryIndexOnceAroundTheChunkSize) {
    constexpr std::size_t kChunk = 64;
    for (std::size_t helpers : {0u, 1u, 5u}) {
        WorkPool pool(helpers);
        for (std::size_t count : {std::size_t(0), std::size_t(1), kChunk - 1, kChunk, kChunk + 1, 2 * kChunk,
                                  2 * kChunk + 1, 100 * kChunk + 3}) {
            EXPECT_EQ(visits(pool, count, kChunk), std::vector<int>(count, 1)) << helpers << " helpers, " << count;
        }
    }
}

TEST(WorkPool, CallersAtOnceEachFinishTheirOwnWork) {
    WorkPool pool(3);
    std::vector<std::thread> callers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                std::size_t count = 1000 + std::size_t(t * 37 + round);
                if (visits(pool, count, 16) != std::vector<int>(count, 1)) wrong += 1;
            }
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace vesk
