/*
 * Checks how counts of added and deleted lines become two block counts, whose sum stays within
 * five in these cases.
 */
#include "core/diff/diff_stat.h"

#include "support/testing.h"

namespace vesk {
namespace {

TEST(DiffStat, BlocksByLinesChanged) {
    struct Case {
        std::int64_t additions, deletions;
        DiffStat::Blocks blocks;
    };
    // A single line keeps a block beside a much larger other side: 100 and 1 give 4 and 1. A
    // negative count gives no blocks.
    const std::vector<Case> cases = {
        {0, 0, {0, 0}},    {1, 0, {1, 0}},     {0, 1, {0, 1}},   {1, 1, {1, 1}},    {2, 0, {2, 0}},
        {2, 2, {2, 1}},    {3, 1, {2, 1}},     {7, 3, {3, 1}},   {50, 50, {3, 2}},  {100, 1, {4, 1}},
        {1, 100, {1, 4}},  {1000, 0, {5, 0}},  {0, 1000, {0, 5}}, {5, 0, {3, 0}},   {11, 0, {5, 0}},
        {-3, 0, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiffStat::blocks(c.additions, c.deletions), c.blocks) << c.additions << " " << c.deletions;
}

}  // namespace
}  // namespace vesk
