#pragma once
// Items grouped by the run of a hash table's slots their hash falls in, in their own order within
// a run, so that one thread can work through a run while the slots it touches stay in its cache.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/work_pool.h"

namespace vesk {

struct HashRuns {
    static constexpr unsigned kBits = 6;
    static constexpr std::size_t kRuns = std::size_t(1) << kBits;
    struct Item {
        std::uint64_t hash;
        std::uint64_t index;
    };
    std::vector<Item> items;          // run by run
    std::vector<std::size_t> starts;  // where each run begins in items, then items.size()
    std::size_t mask = 0;
    int shift = 0;

    std::size_t runOf(std::uint64_t hash) const { return (hash & mask) >> shift; }
    // The slots of a run: [run << shift, (run + 1) << shift).
    std::size_t runEnd(std::size_t run) const { return (run + 1) << shift; }

    // `hashOf(i)` for each of `count` items, over a table of `slots` slots (a power of two, at least kRuns).
    template <class HashOf>
    static HashRuns of(WorkPool& pool, std::size_t count, std::size_t slots, const HashOf& hashOf) {
        constexpr std::size_t kChunk = 4096;
        HashRuns runs;
        runs.mask = slots - 1;
        runs.shift = std::countr_zero(slots) - int(kBits);
        std::size_t chunks = (count + kChunk - 1) / kChunk;
        std::vector<std::uint64_t> hashes(count);
        std::vector<std::size_t> places(chunks * kRuns, 0);  // per chunk and run: a count, then where it goes
        pool.forChunks(count, kChunk, [&](std::size_t begin, std::size_t end) {
            std::size_t* counts = &places[begin / kChunk * kRuns];
            for (std::size_t i = begin; i < end; ++i) {
                hashes[i] = hashOf(i);
                counts[runs.runOf(hashes[i])] += 1;
            }
        });
        runs.starts.assign(kRuns + 1, 0);
        std::size_t total = 0;
        for (std::size_t run = 0; run < kRuns; ++run) {
            runs.starts[run] = total;
            for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
                std::size_t& place = places[chunk * kRuns + run];
                std::size_t counted = place;
                place = total;
                total += counted;
            }
        }
        runs.starts[kRuns] = total;
        runs.items.resize(count);
        pool.forChunks(count, kChunk, [&](std::size_t begin, std::size_t end) {
            std::size_t* next = &places[begin / kChunk * kRuns];
            for (std::size_t i = begin; i < end; ++i) runs.items[next[runs.runOf(hashes[i])]++] = {hashes[i], i};
        });
        return runs;
    }
};

}  // namespace vesk
