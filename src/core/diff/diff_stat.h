#pragma once
// The five-block statistic of a changed file: how many blocks show added and removed lines, on a
// logarithmic scale of the lines changed.

#include <cstdint>

namespace vesk::DiffStat {

constexpr int kBlocks = 5;

struct Blocks {
    int added = 0;
    int removed = 0;
    bool operator==(const Blocks&) const = default;
};

// Both 0 only when nothing changed; otherwise 1 to 5 blocks, any addition and (past one block)
// any deletion keeping at least one block of its own.
Blocks blocks(std::int64_t additions, std::int64_t deletions);

}  // namespace vesk::DiffStat
