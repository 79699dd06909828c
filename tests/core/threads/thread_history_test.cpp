#include "core/threads/thread_history.h"

#include <fstream>

#include "hub_threads_fake.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::runUntil;
using testing::TempFolder;

class ThreadHistoryTest : public ::testing::Test {
protected:
    ThreadHistoryTest() {
        fs::copy_file(testing::fixture("agents/codex-session-log.jsonl"), log);
        AgentThread thread = testing::threadOfTurns("t", {});
        thread.provider = AgentProvider::codex;
        threads.threads = {thread};
    }
    bool read() {
        return runUntil([&] { return history.loading.get().empty(); });
    }

    TempFolder temp;
    fs::path log = temp / "log.jsonl";
    testing::FakeHubThreads threads;
    ThreadHistory history{threads};
};

TEST_F(ThreadHistoryTest, ReadsTheLogIntoTheThreadOnceUntilItChanges) {
    history.refresh("t", log);
    EXPECT_EQ(history.loading.get(), std::set<std::string>{"t"});
    history.refresh("t", log);  // already being read
    ASSERT_TRUE(read());
    EXPECT_EQ(threads.saves, 1);
    const AgentThread& thread = threads.thread("t");
    ASSERT_FALSE(thread.turns.empty());
    EXPECT_EQ(thread.turns[0].prompt, "Do the task.");
    EXPECT_EQ(thread.turns[0].origin, AgentTurn::Origin::log);
    ASSERT_TRUE(thread.history);
    EXPECT_EQ(thread.history->path, log.string());
    EXPECT_EQ(thread.history->size, fs::file_size(log));

    // The same log unchanged is not read again; once it grows, it is.
    history.refresh("t", log);
    ASSERT_TRUE(read());
    EXPECT_EQ(threads.saves, 1);
    std::ofstream(log, std::ios::app) << "\n";
    history.refresh("t", log);
    ASSERT_TRUE(read());
    EXPECT_EQ(threads.saves, 2);
    EXPECT_EQ(threads.thread("t").history->size, fs::file_size(log));
}

TEST_F(ThreadHistoryTest, ARunningThreadIsNeverOverwritten) {
    threads.busy = {"t"};
    history.refresh("t", log);
    EXPECT_TRUE(history.loading.get().empty());
    history.refresh("gone", log);
    history.refresh("t", "");
    EXPECT_TRUE(history.loading.get().empty());

    // A thread that starts running while its log is read keeps its turns.
    threads.busy.clear();
    history.refresh("t", log);
    threads.busy = {"t"};
    ASSERT_TRUE(read());
    EXPECT_EQ(threads.saves, 0);
    EXPECT_TRUE(threads.thread("t").turns.empty());
}

}  // namespace
}  // namespace vesk
