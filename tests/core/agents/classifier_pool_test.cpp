/*
 * Checks the pool that keeps one classifier process started ahead of need, using small shell
 * scripts in place of the real tool. prepare() launches a process for a shape, and take() gives it
 * away only if the shape is equal and the process still runs. A different shape or the idle limit
 * ends the wait.
 */
#include <signal.h>

#include "core/agents/classifier_pool.h"
#include "core/process/child_process.h"
#include "support/testing.h"

namespace vesk {
namespace {

ClaudeClassifierPool::Shape shape(const std::string& script) {
    return {"/bin/sh", {"-c", script}, "/", {{"PATH", "/usr/bin:/bin"}}};
}

TEST(ClassifierPool, HandsOverOnlyALiveProcessOfTheSameShape) {
    ClaudeClassifierPool pool;
    pool.prepare(shape("read line; echo \"$line\""));
    // An equal shape is already waiting, so the launch count stays at 1.
    pool.prepare(shape("read line; echo \"$line\""));
    EXPECT_EQ(pool.launchCount(), 1);
    // A mismatched take() returns nothing and leaves the held process in place.
    EXPECT_FALSE(pool.take(shape("other")));
    EXPECT_TRUE(pool.isHolding());
    auto taken = pool.take(shape("read line; echo \"$line\""));
    ASSERT_TRUE(taken);
    EXPECT_FALSE(pool.isHolding());

    // The taken process still answers its prompt.
    std::vector<std::string> lines;
    bool exited = false;
    taken->process->attach([&](std::vector<std::string> more) { lines.insert(lines.end(), more.begin(), more.end()); },
                           [&](const ChildProcess::Exit&) { exited = true; });
    taken->process->send("hello\n", true);
    ASSERT_TRUE(testing::runUntil([&] { return exited; }));
    EXPECT_EQ(lines, std::vector<std::string>{"hello"});
}

TEST(ClassifierPool, AProcessThatExitedIsNotHandedOver) {
    ClaudeClassifierPool pool;
    pool.prepare(shape("exit 0"));
    // Gives the child time to exit and the pool time to notice.
    testing::spin(300);
    EXPECT_FALSE(pool.take(shape("exit 0")));
    EXPECT_FALSE(pool.isHolding());
}

TEST(ClassifierPool, AnotherShapeOrTheIdleLimitKillsTheWaitingProcess) {
    ClaudeClassifierPool pool(std::chrono::milliseconds(300));
    pool.prepare(shape("sleep 30"));
    ASSERT_TRUE(pool.isHolding());
    pool.prepare(shape("sleep 31"));
    EXPECT_EQ(pool.launchCount(), 2);
    EXPECT_TRUE(pool.isHolding());
    // Twice the 300 ms idle limit.
    testing::spin(600);
    EXPECT_FALSE(pool.isHolding());
    EXPECT_FALSE(pool.take(shape("sleep 31")));
}

}  // namespace
}  // namespace vesk
