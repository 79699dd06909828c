/*
 * Scales the total of changed lines to a block count, then splits the blocks by the share of
 * additions.
 */
#include "core/diff/diff_stat.h"

#include <algorithm>
#include <cmath>

namespace vesk::DiffStat {

Blocks blocks(std::int64_t additions, std::int64_t deletions) {
    additions = std::max<std::int64_t>(additions, 0);
    deletions = std::max<std::int64_t>(deletions, 0);
    const double total = static_cast<double>(additions) + static_cast<double>(deletions);
    if (total < 1) return {};
    const auto scaled = static_cast<int>(std::min(std::round(std::log2(total + 1) * 1.3), 1e6));
    const int shown = std::clamp(scaled, 1, kBlocks);
    int added = static_cast<int>(std::round(static_cast<double>(additions) * shown / total));
    if (additions > 0) added = std::max(added, 1);
    // With 100 additions and 1 deletion, 5 blocks are shown and rounding gives all 5 to additions;
    // this cuts them to 4.
    if (scaled > 1 && deletions > 0) added = std::min(added, shown - 1);
    return {added, shown - added};
}

}  // namespace vesk::DiffStat
