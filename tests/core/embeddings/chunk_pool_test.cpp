/*
 * Checks that a pool hands out each index exactly once in chunks of bounded size, both for one
 * caller and for several callers sharing the pool, by counting the visits to each index.
 */
#include <atomic>
#include <thread>

#include "core/embeddings/chunk_pool.h"
#include "support/testing.h"

namespace vesk {
namespace {

// Runs count indexes through the pool and answers how often each was given, failing on a chunk
// longer than asked.
std::vector<int> visits(ChunkPool& pool, std::size_t count, std::size_t chunk) {
    // Atomic because chunks may run on several threads; an index given twice then counts 2 instead
    // of losing an update.
    std::vector<std::atomic<int>> seen(count);
    std::atomic<bool> tooLong{false};
    pool.run(count, chunk, [&](std::size_t begin, std::size_t end) {
        if (end - begin > chunk || end > count || begin >= end) tooLong = true;
        for (std::size_t i = begin; i < end; ++i) seen[i] += 1;
    });
    EXPECT_FALSE(tooLong) << count;
    std::vector<int> counts;
    // Reads the counts right after run, so a run that returned before its last chunk finished
    // would show zeros here.
    for (auto& value : seen) counts.push_back(value);
    return counts;
}

TEST(ChunkPool, GivesEveryIndexOnceAroundTheChunkSize) {
    constexpr std::size_t kChunk = 64;
    for (std::size_t helpers : {0u, 1u, 5u}) {
        ChunkPool pool(helpers);
        for (std::size_t count : {std::size_t(0), std::size_t(1), kChunk - 1, kChunk, kChunk + 1, 2 * kChunk,
                                  2 * kChunk + 1, 100 * kChunk + 3}) {
            // With a count of 0 the expected vector is empty.
            EXPECT_EQ(visits(pool, count, kChunk), std::vector<int>(count, 1)) << helpers << " helpers, " << count;
        }
    }
}

TEST(ChunkPool, CallersAtOnceEachFinishTheirOwnWork) {
    ChunkPool pool(3);
    std::vector<std::thread> callers;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                // In any one round the callers' counts lie 37 apart, as 1000, 1037, 1074 and 1111
                // in round 0, so work mixed up between callers would show.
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
