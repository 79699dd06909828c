/*
 * Drives undo, redo and withdrawal against fake thread storage and a fake change applier that
 * holds its work until release() is called. The tests start requests, look at what was answered at
 * once, then release and look at what the threads recorded. An answer is an optional string: empty
 * means success, text means a refusal or failure. Withdrawal also stops the agent and may wait for
 * it, so its later steps need the main loop to run.
 */
#include "core/threads/turn_undo.h"

#include "hub_fakes.h"
#include "hub_threads_fake.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::runUntil;
using testing::sampleChanges;
using testing::threadOfTurns;
using Error = std::optional<std::string>;

class TurnUndoTest : public ::testing::Test {
protected:
    // Looks the turn up anew on each call, because undo and redo alter the stored items; at()
    // throws when the index is past the end.
    const ChangeSet* changesOf(const std::string& threadID, std::size_t turn) {
        return changeSet(threads.thread(threadID).turns.at(turn).items);
    }

    // Both fakes are declared before undo, which is constructed from them: members are built in
    // this order and destroyed in reverse.
    testing::FakeHubThreads threads;
    testing::FakeChanges changes;
    TurnUndo undo{threads, changes};
};

TEST_F(TurnUndoTest, OneUndoAtATimeInAThreadMarksItUntilItEnds) {
    ChangeSet twice = sampleChanges();
    threads.threads = {threadOfTurns("a", {{sampleChanges()}, {twice, twice}, {}}),
                       threadOfTurns("b", {{sampleChanges()}})};
    // The preset text tells a callback that has not run from one that ran with success, which
    // leaves nullopt.
    std::vector<Error> answers(5, "pending");
    undo.undo("a-turn-1", "a", [&](Error e) { answers[0] = e; });
    undo.undo("a-turn-1", "a", [&](Error e) { answers[1] = e; });  // the same turn: answered at once
    undo.undo("a-turn-0", "a", [&](Error e) { answers[2] = e; });
    // The reply is about missing changes, not about waiting, though thread a is already undoing:
    // the check for changes comes first.
    undo.undo("a-turn-2", "a", [&](Error e) { answers[3] = e; });
    undo.undo("b-turn-0", "b", [&](Error e) { answers[4] = e; });  // another thread goes on
    EXPECT_EQ(answers[0], "pending");
    EXPECT_EQ(answers[1], std::nullopt);
    EXPECT_EQ(answers[2], "Wait for the current undo to finish, then undo this turn.");
    EXPECT_EQ(answers[3], "This turn has no changes to undo.");
    EXPECT_EQ(undo.turnIDs.get(), (std::set<std::string>{"a-turn-1", "b-turn-0"}));
    EXPECT_TRUE(undo.isUndoing("a"));

    changes.release();
    EXPECT_EQ(answers[0], std::nullopt);
    EXPECT_EQ(answers[4], std::nullopt);
    EXPECT_TRUE(undo.turnIDs.get().empty());
    EXPECT_TRUE(undo.threadIDs.get().empty());
    // Turn 1 holds two change sets, and the single undo must mark both.
    for (const auto& item : threads.thread("a").turns[1].items) EXPECT_TRUE(item.changeSet()->undoneAt);
    EXPECT_FALSE(changesOf("a", 0)->undoneAt);
    EXPECT_EQ(threads.delivered.size(), 2u) << "each thread's queue goes on after its undo";

    Error redone = "pending";
    undo.redo("a-turn-1", "a", [&](Error e) { redone = e; });
    changes.release();
    EXPECT_EQ(redone, std::nullopt);
    EXPECT_FALSE(changesOf("a", 1)->undoneAt);
}

TEST_F(TurnUndoTest, ARefusedOrFailedUndoRecordsNothing) {
    threads.threads = {threadOfTurns("a", {{sampleChanges()}})};
    threads.busy = {"a"};
    // Both refusals arrive without a release(), so they are answered without waiting for the
    // change applier.
    Error refused;
    undo.redo("a-turn-0", "a", [&](Error e) { refused = e; });
    EXPECT_EQ(refused, "Wait for the current turn to finish, then redo.");
    undo.undo("a-turn-0", "gone", [&](Error e) { refused = e; });
    EXPECT_EQ(refused, "This turn has no changes to undo.");

    threads.busy.clear();
    changes.failure = "a.txt changed after this turn.";
    Error failed;
    undo.undo("a-turn-0", "a", [&](Error e) { failed = e; });
    changes.release();
    EXPECT_EQ(failed, changes.failure);
    EXPECT_FALSE(changesOf("a", 0)->undoneAt);
    EXPECT_EQ(threads.saves, 0);
    EXPECT_FALSE(undo.isUndoing("a"));
}

TEST_F(TurnUndoTest, WithdrawingTakesBackTheLastTurnOrTheWholeThread) {
    threads.threads = {threadOfTurns("new", {{sampleChanges()}}), threadOfTurns("old", {{sampleChanges()}, {}})};
    // Two layers: the outer optional is empty until the callback runs, the inner one is empty on
    // success.
    std::optional<Error> outcome;
    undo.withdraw("new", std::chrono::seconds(5), [&](Error e) { outcome = e; });
    EXPECT_EQ(threads.stopped, std::vector<std::string>{"new"});
    EXPECT_FALSE(outcome) << "its changes are being undone";
    changes.release();
    EXPECT_EQ(outcome, std::optional<Error>(Error()));
    EXPECT_FALSE(threads.hubThread("new"));

    // A follow-up that changed nothing: only it goes, nothing is undone.
    outcome.reset();
    undo.withdraw("old", std::chrono::seconds(5), [&](Error e) { outcome = e; });
    EXPECT_EQ(outcome, std::optional<Error>(Error()));
    ASSERT_EQ(threads.thread("old").turns.size(), 1u);
    EXPECT_EQ(threads.thread("old").turns[0].id, "old-turn-0");
    EXPECT_EQ(changes.undone.size(), 1u);

    // A thread that goes on running past the time given stays.
    threads.busy = {"old"};
    outcome.reset();
    // Thread old stays busy, so the wait runs out after 120 ms; runUntil keeps the main loop
    // turning meanwhile.
    undo.withdraw("old", std::chrono::milliseconds(120), [&](Error e) { outcome = e; });
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, "The task is still stopping. Undo its changes from the thread.");
    EXPECT_TRUE(threads.hubThread("old"));

    // One that stops in time is withdrawn once it has.
    outcome.reset();
    undo.withdraw("old", std::chrono::seconds(5), [&](Error e) { outcome = e; });
    // The posted step runs once runUntil turns the loop, so the withdrawal begins while the thread
    // is still busy. The one turn left has changes, hence a pending undo, and taking back that
    // turn removes the whole thread.
    main_loop::post([&] { threads.busy.clear(); });
    ASSERT_TRUE(runUntil([&] { return !changes.pending.empty(); }));
    changes.release();
    EXPECT_EQ(outcome, std::optional<Error>(Error()));
    EXPECT_FALSE(threads.hubThread("old"));
}

}  // namespace
}  // namespace vesk
