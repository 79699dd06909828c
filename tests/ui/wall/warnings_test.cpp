// The log writer that records warnings, as the wall's stores and painters use it: from worker
// threads at once, and from a store's writer still running while the program exits.

#include <cstdlib>
#include <thread>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "support/gtk_warnings.h"

namespace vesk::testing {
namespace {

TEST(RecordedWarnings, WarningsFromWorkerThreadsAtOnceAreAllCounted) {
    GtkWarnings warnings("vesk-test-worker-warning");
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([] {
            for (int i = 0; i < 25; ++i) g_warning("vesk-test-worker-warning %d", i);
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_EQ(warnings.count(), 100);
}

TEST(RecordedWarnings, AWarningAfterTheStaticsAreGoneIsStillWritten) {
    // In a fresh process: the exit handler is registered before anything is recorded, so it runs
    // after the statics made since are destroyed, as a store's writer thread does.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit([] { g_warning("vesk-test-warning at exit"); });
            g_warning("vesk-test-warning before exit");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "vesk-test-warning at exit");
}

}  // namespace
}  // namespace vesk::testing
