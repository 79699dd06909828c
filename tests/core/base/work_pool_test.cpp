#include "core/base/work_pool.h"

#include <atomic>
#include <stdexcept>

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

}  // namespace
}  // namespace vesk
