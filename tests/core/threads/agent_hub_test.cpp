/*
 * Drives AgentHub with a fake launcher and fake change tracking, but with a real thread store in a
 * temporary folder. A test starts or sends a message, waits until the launcher has the run, ends
 * that run by hand, and waits again until the thread has left busyThreadIDs. Only then does it
 * look at the turns, the queue or the files on disk. The waits matter because the hub goes on with
 * its work after a command has returned. The merge test needs none of this and calls a static
 * function on plain turns.
 */
#include "core/threads/agent_hub.h"

#include "core/base/identifiers.h"
#include "hub_fakes.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::FakeChanges;
using testing::FakeLauncher;
using testing::runUntil;
using testing::sampleChanges;
using testing::TempFolder;
using Status = AgentTurn::Status;

// The order of the members matters: the paths come from temp, and hub is handed the launcher, the
// store and the changes, so it stands last to be built after them and destroyed before them.
class HubTest : public ::testing::Test {
protected:
    // The project folder has to exist, because the hub refuses a path that is no folder. Loading
    // ends after load() returns, and waiting for it keeps its result from being merged into the
    // threads a test makes.
    HubTest() {
        fs::create_directories(project);
        hub.load();
        runUntil([&] { return hub.isLoaded.get(); });
    }

    AgentTurnOptions writeAccess() const {
        AgentTurnOptions options;
        options.access = AgentAccess::projectWrite;
        return options;
    }
    // The number of runs is read after startThread has returned, so this counts on the run
    // starting later and not inside that call. It suits only turns that do reach the launcher; a
    // test whose turn fails or stops earlier calls startThread itself.
    std::string start(const std::string& text = "Fix the cart", AgentTurnOptions options = {}) {
        auto id = hub.startThread(AgentHub::Destination::inProject(project), AgentProvider::claude, text, options);
        waitForRuns(launcher.started.size() + 1);
        return id;
    }
    // The count is the total of runs begun since the test started, finished ones included, so a
    // test with one thread passes 1, 2, 3 in turn. A wait that runs out is recorded as a failure,
    // but the test goes on.
    void waitForRuns(std::size_t count) {
        EXPECT_TRUE(runUntil([&] { return launcher.started.size() >= count; })) << "no run started";
    }
    // The reference points into the hub's list, which commands replace. Copy what must be compared
    // across a command, and pass only an id the hub still has, since the result is dereferenced
    // without a check.
    const AgentThread& thread(const std::string& id) { return *hub.thread(id); }
    // The thread as the store has it on disk.
    AgentThread stored(const std::string& id) {
        // Saves may still be waiting, so they are written out before the folder is read; otherwise
        // an older state of the thread could come back.
        store.flush();
        for (auto& loaded : store.readAll())
            if (loaded.id == id) return loaded;
        ADD_FAILURE() << "not on disk";
        return {};
    }
    // Ends the latest run only. The turn is not finished when this returns; wait until the thread
    // is no longer busy before reading its result.
    void complete(std::vector<TranscriptItem> items = {}) {
        launcher.finish(launcher.last(), AgentRunStatus::completed, std::move(items));
    }

    TempFolder temp;
    fs::path project = temp / "shop";
    AgentThreadStore store{temp / "Threads"};
    FakeLauncher launcher;
    FakeChanges changes;
    AgentHub hub{launcher, store, changes, temp / "AgentAnalysis"};
};

TEST_F(HubTest, RunsAProjectTurnFromStartToFinishAndSavesIt) {
    AgentTurnOptions options = writeAccess();
    options.context = "abc";
    options.instructions = "Be brief.";
    changes.collected = sampleChanges();
    auto id = start("  Fix it\n", options);
    const AgentRequest& request = launcher.requests.back();
    // The agent gets the trimmed text, an empty line and the context: "  Fix it\n" with "abc"
    // becomes "Fix it\n\nabc". The turn keeps the two apart, so the thread can show the prompt
    // without its context.
    EXPECT_EQ(request.prompt, "Fix it\n\nabc");
    EXPECT_EQ(request.workingDirectory, project);
    EXPECT_EQ(request.pageConversation, false);
    EXPECT_EQ(request.additionalInstructions, "Be brief.");
    EXPECT_EQ(request.access, AgentAccess::projectWrite);
    EXPECT_EQ(changes.checkpoints.size(), 1u);
    EXPECT_TRUE(hub.busyThreadIDs.get().contains(id));
    EXPECT_EQ(thread(id).title, "Fix it");
    EXPECT_EQ(thread(id).turns[0].prompt, "Fix it");
    EXPECT_EQ(thread(id).turns[0].context, "abc");

    launcher.last()->sessionID.set("SESSION-1");
    EXPECT_EQ(stored(id).cliSessionID, "SESSION-1") << "the session id is saved as soon as it is known";
    complete({AssistantMessage{"m1", "Done.", true}});
    ASSERT_TRUE(runUntil([&] { return !hub.busyThreadIDs.get().contains(id); }));
    const AgentTurn& turn = thread(id).turns[0];
    EXPECT_EQ(turn.status, Status::completed);
    EXPECT_FALSE(turn.usage) << "an all-zero usage stays absent";
    // The run itself delivered just a message, so this change set is the one put into
    // changes.collected, added by the hub at the end of the turn.
    ASSERT_TRUE(changeSet(turn.items));
    EXPECT_EQ(stored(id), thread(id));
    EXPECT_TRUE(hub.runs.get().empty());

    hub.send("And the tests", id, {});
    waitForRuns(2);
    EXPECT_EQ(launcher.requests.back().sessionID, "SESSION-1") << "a follow-up resumes the agent's session";
}

TEST_F(HubTest, RefusesBlankPromptsAndMissingFolders) {
    EXPECT_THROW(hub.startThread(AgentHub::Destination::inProject(project), AgentProvider::codex, " \n\t", {}),
                 AgentRuntimeError);
    // A plain file at the path counts as a missing folder, and the message names only the last
    // part of the path.
    testing::writeFile(temp / "file.txt", "x");
    try {
        hub.startThread(AgentHub::Destination::inProject(temp / "file.txt"), AgentProvider::codex, "go", {});
        FAIL();
    } catch (const AgentRuntimeError& error) {
        EXPECT_EQ(error.message(), "The file.txt folder isn’t where it was. Choose another project, or add the folder again.");
    }
    EXPECT_TRUE(hub.threads.get().empty());
    // Taking the markup characters out of this prompt leaves nothing to make a title of, yet the
    // prompt is not blank, so the turn runs under the default title.
    auto id = start("### ***");
    EXPECT_EQ(thread(id).title, "New conversation");
}

TEST_F(HubTest, AHomeFolderOrOneHoldingKeysIsNeverSentToAndSaysWhy) {
    fs::path home = temp / "me";
    fs::create_directories(home / ".ssh");
    fs::create_symlink(home, temp / "home-link");
    launcher.homeFolder = home;
    // Three ways to reach the same keys: the home folder, a link to it, and the folder above it.
    // Comparing the path as written with the home folder would stop only the first.
    for (const fs::path& folder : {home, temp / "home-link", temp.path()}) {
        try {
            hub.startThread(AgentHub::Destination::inProject(folder), AgentProvider::codex, "go", {});
            ADD_FAILURE() << folder;
        } catch (const AgentRuntimeError& error) {
            EXPECT_TRUE(error.message().starts_with("Vesk does not take ")) << error.message();
        }
    }
    EXPECT_TRUE(hub.threads.get().empty());

    // A thread kept from before, in the home folder: a follow-up fails with the reason and runs nothing.
    auto ordinary = start();
    complete();
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    // startThread would refuse this folder, so the thread is a copy of an ordinary one, with its
    // own id and the home path, put straight into the list.
    AgentThread kept = thread(ordinary);
    kept.id = newUUID();
    kept.projectPath = home.string();
    kept.turns.clear();
    hub.threads.update([&](auto& list) { list.push_back(kept); });
    // Unlike startThread, send does not throw here: the thread exists, so the reason is kept in it
    // as the error item of a failed turn.
    hub.send("Read my keys", kept.id, {});
    ASSERT_TRUE(runUntil([&] { return !thread(kept.id).turns.empty() && !hub.busyThreadIDs.get().contains(kept.id); }));
    const AgentTurn& turn = thread(kept.id).turns.back();
    EXPECT_EQ(turn.status, Status::failed);
    ASSERT_FALSE(turn.items.empty());
    EXPECT_EQ(turn.items.back().error()->text,
              "Vesk does not take your home folder as a project folder, because it holds your keys and passwords. "
              "Choose a folder inside it that holds one project instead.");
    EXPECT_EQ(launcher.requests.size(), 1u) << "only the ordinary project ran";
}

TEST_F(HubTest, PageThreadsRunReadOnlyInThePageFolder) {
    AgentTurnOptions options = writeAccess();
    options.instructions = "Edit files";
    // The options ask for write access and extra instructions. A page thread drops both, whatever
    // the caller passes, and the follow-up below checks the access again.
    auto id = hub.startThread(AgentHub::Destination::aboutPage(PageReference{"https://a.example", "A"}),
                              AgentProvider::codex, "Summarise", options);
    waitForRuns(1);
    const AgentRequest& request = launcher.requests.back();
    EXPECT_EQ(request.access, AgentAccess::readOnly);
    EXPECT_EQ(request.workingDirectory, temp / "AgentAnalysis");
    EXPECT_EQ(request.pageConversation, true);
    EXPECT_EQ(request.additionalInstructions, "");
    EXPECT_TRUE(changes.checkpoints.empty()) << "page threads take no snapshot";
    complete();
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));

    AgentTurnOptions followUp = writeAccess();
    // A page in the options of a follow-up moves the whole thread to that page.
    followUp.page = PageReference{"https://b.example", "B"};
    auto updatedAt = thread(id).updatedAt;
    hub.send("And this one?", id, followUp);
    waitForRuns(2);
    EXPECT_EQ(thread(id).page->url, "https://b.example");
    EXPECT_EQ(launcher.requests.back().access, AgentAccess::readOnly);
    EXPECT_GE(thread(id).updatedAt, updatedAt);
}

TEST_F(HubTest, LaunchFailuresAndEarlyStopsEndTheTurn) {
    hub.configureRequest = [](AgentRequest&, const AgentThread&, const AgentTurnOptions&) {
        throw AgentRuntimeError("Claude Code is not installed.");
    };
    // start() would wait for a run that never begins. The exception from configureRequest does not
    // reach this caller either; it becomes the only item of the failed turn.
    auto id = hub.startThread(AgentHub::Destination::inProject(project), AgentProvider::claude, "go", {});
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    const AgentTurn& failed = thread(id).turns.back();
    EXPECT_EQ(failed.status, Status::failed);
    ASSERT_EQ(failed.items.size(), 1u);
    EXPECT_EQ(failed.items[0].id(), "error:e0");
    EXPECT_EQ(failed.error(), "Claude Code is not installed.");
    // The hook stays in place until it is cleared and would make the next thread fail in the same
    // way.
    hub.configureRequest = nullptr;

    // Holding the checkpoint opens the gap between the start of the turn and the start of the
    // agent. The stop falls into that gap, and the hub has to notice it once release() lets the
    // snapshot answer.
    changes.holdCheckpoints = true;
    auto other = hub.startThread(AgentHub::Destination::inProject(project), AgentProvider::claude, "go", writeAccess());
    ASSERT_TRUE(runUntil([&] { return !changes.pending.empty(); }));
    hub.stop(other);
    changes.release();
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    EXPECT_EQ(thread(other).turns.back().status, Status::cancelled);
    EXPECT_TRUE(thread(other).turns.back().items.empty());
    EXPECT_TRUE(launcher.started.empty()) << "a turn stopped during its snapshot never starts the agent";
}

TEST_F(HubTest, UntrackedFoldersAreNotedOncePerThread) {
    changes.outcome = CheckpointOutcome::untracked("Changes are not tracked outside git.");
    auto id = start("one", writeAccess());
    // Each pass ends the current run and sends the next message, so turn is also the total of runs
    // to wait for. With the complete() after the loop, three turns have met the untracked folder.
    for (int turn = 2; turn <= 3; ++turn) {
        complete();
        ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
        if (turn <= 3) {
            hub.send("again", id, writeAccess());
            waitForRuns(static_cast<std::size_t>(turn));
        }
    }
    complete();
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    int notices = 0;
    for (const auto& turn : thread(id).turns)
        for (const auto& item : turn.items) notices += item.notice() ? 1 : 0;
    EXPECT_EQ(notices, 1);
}

TEST_F(HubTest, FollowUpsQueueAndSteeringGoesFirst) {
    auto id = start("first");
    EXPECT_EQ(hub.send("second", id, {}), AgentHub::Delivery::queued);
    EXPECT_EQ(hub.send("third", id, {}), AgentHub::Delivery::queued);
    complete();
    // One finished turn releases one message: "second" runs and "third" stays in the queue.
    waitForRuns(2);
    EXPECT_EQ(launcher.requests.back().prompt, "second");
    EXPECT_EQ(hub.queues.get().at(id).size(), 1u);
    launcher.finish(launcher.last(), AgentRunStatus::failed);
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    EXPECT_EQ(hub.queues.get().at(id).size(), 1u) << "after a failed turn ordinary messages wait";

    auto queuedID = hub.queues.get().at(id)[0].id;
    // The thread is idle after the failure, so a new message starts at once and passes the waiting
    // "third", which keeps its place.
    EXPECT_EQ(hub.send("now", id, {}), AgentHub::Delivery::started);
    waitForRuns(3);
    hub.sendQueued(queuedID, id);
    EXPECT_EQ(launcher.started.size(), 3u) << "sendQueued does nothing while the thread is busy";

    // Steering cancels the running turn and goes ahead of ordinary messages, and the later
    // feedback goes ahead of the earlier. The runs that follow are "no, the first one", "use the
    // other API" and last "third". No complete() is needed before the fourth run, because the fake
    // ends a run when it is cancelled.
    hub.steer("use the other API", id);
    hub.steer("no, the first one", id);
    ASSERT_TRUE(runUntil([&] { return launcher.started.size() == 4; }));
    EXPECT_EQ(launcher.requests.back().prompt,
              "The user interrupted your previous execution with this feedback: \"no, the first one\". Adjust your plan "
              "and continue from where you left off.");
    // The agent gets the feedback wrapped in a sentence, while the turn keeps the user's own
    // words.
    EXPECT_EQ(thread(id).turns.back().prompt, "no, the first one");
    EXPECT_EQ(thread(id).turns[thread(id).turns.size() - 2].status, Status::cancelled);
    complete();
    ASSERT_TRUE(runUntil([&] { return launcher.started.size() == 5; }));
    EXPECT_EQ(thread(id).turns.back().prompt, "use the other API");
    complete();
    ASSERT_TRUE(runUntil([&] { return launcher.started.size() == 6; }));
    EXPECT_EQ(thread(id).turns.back().prompt, "third");
    complete();
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    // An emptied queue is removed from the map, so look a thread up with contains before calling
    // at().
    EXPECT_FALSE(hub.queues.get().contains(id));
}

TEST_F(HubTest, RetryReplacesAFailedTurnUnlessItChangedFiles) {
    auto id = start("go");
    EXPECT_THROW(hub.retry(id), AgentRuntimeError) << "a running turn cannot be retried";
    launcher.finish(launcher.last(), AgentRunStatus::failed);
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    hub.retry(id);
    waitForRuns(2);
    // The first failure left no changes, so its turn is replaced and the count stays 1. The second
    // one carries a change set, which undo needs to find in its turn; that turn stays and the
    // retry adds another, making 2.
    EXPECT_EQ(thread(id).turns.size(), 1u);
    launcher.finish(launcher.last(), AgentRunStatus::failed, {sampleChanges()});
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    hub.retry(id);
    waitForRuns(3);
    EXPECT_EQ(thread(id).turns.size(), 2u);
    complete();
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    EXPECT_THROW(hub.retry(id), AgentRuntimeError);
}

TEST_F(HubTest, UndoAndRedoRecordTheOutcomeAndGuardEachThread) {
    auto id = start("go");
    ChangeSet first = sampleChanges(), second = sampleChanges();
    complete({first});
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    hub.send("more", id, {});
    waitForRuns(2);
    std::optional<std::string> busyError;
    // The refusal comes through the callback before undoChanges returns, which is why busyError
    // can be read on the next line without a wait.
    hub.undoChanges(thread(id).turns[0].id, id, [&](auto error) { busyError = error; });
    EXPECT_EQ(busyError, "Wait for the current turn to finish, then undo.");
    // Two change sets in one turn: a single undo has to cover and mark both.
    complete({second, second});
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));

    std::string turnA = thread(id).turns[0].id, turnB = thread(id).turns[1].id;
    auto updatedAt = thread(id).updatedAt;
    int finished = 0;
    std::optional<std::string> errors[3];
    // The first undo stays pending until changes.release(), so the two calls after it meet an undo
    // under way. Asking for the same turn again is no error and starts no second undo.
    hub.undoChanges(turnB, id, [&](auto error) { errors[0] = error, ++finished; });
    hub.undoChanges(turnB, id, [&](auto error) { errors[1] = error, ++finished; });
    hub.undoChanges(turnA, id, [&](auto error) { errors[2] = error, ++finished; });
    EXPECT_EQ(finished, 2) << "the same turn returns at once, another turn of the thread is refused";
    EXPECT_FALSE(errors[1]);
    EXPECT_EQ(errors[2], "Wait for the current undo to finish, then undo this turn.");
    changes.release();
    EXPECT_EQ(finished, 3);
    EXPECT_FALSE(errors[0]);
    EXPECT_EQ(changes.undone.size(), 1u);
    for (const auto& item : thread(id).turns[1].items) EXPECT_TRUE(item.changeSet()->undoneAt);
    EXPECT_FALSE(changeSet(thread(id).turns[0].items)->undoneAt);
    // Undoing leaves updatedAt alone, so it does not make the thread look newly used.
    EXPECT_EQ(thread(id).updatedAt, updatedAt);

    // It starts with a text so that a callback that never runs fails the check below; an empty
    // optional would look like success.
    std::optional<std::string> redoError = "pending";
    hub.redoChanges(turnB, id, [&](auto error) { redoError = error; });
    // A redo holds back messages as a running turn does, and its end has to send the queue on.
    EXPECT_EQ(hub.send("queued during redo", id, {}), AgentHub::Delivery::queued);
    changes.release();
    EXPECT_FALSE(redoError);
    for (const auto& item : thread(id).turns[1].items) EXPECT_FALSE(item.changeSet()->undoneAt);
    waitForRuns(3);
    EXPECT_EQ(launcher.requests.back().prompt, "queued during redo");
    complete();
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));

    changes.failure = "a.txt changed after this turn. Undo the later changes first, then undo this turn.";
    std::optional<std::string> refused;
    hub.undoChanges(turnB, id, [&](auto error) { refused = error; });
    changes.release();
    EXPECT_EQ(refused, changes.failure);
    // A refused undo must leave no undoneAt mark, and the thread has to leave undoingThreadIDs as
    // well, or later undos in it would be turned away.
    EXPECT_FALSE(changeSet(thread(id).turns[1].items)->undoneAt);
    EXPECT_TRUE(hub.undoingThreadIDs.get().empty());
}

TEST_F(HubTest, WithdrawTakesBackOnlyTheWithdrawnSend) {
    bool returned = false;
    // An unknown thread has nothing to take back, so this reports success, and does so before
    // withdraw returns.
    hub.withdraw(newUUID(), std::chrono::seconds(1), [&](auto error) { returned = !error; });
    EXPECT_TRUE(returned);

    // A new task: its changes are undone and the thread goes.
    auto fresh = start("new task");
    complete({sampleChanges()});
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    // The outer optional tells whether the callback has run, the inner one holds its error; a
    // single optional could not tell success from still waiting.
    std::optional<std::optional<std::string>> outcome;
    hub.withdraw(fresh, std::chrono::seconds(15), [&](auto error) { outcome = error; });
    changes.release();
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(*outcome);
    EXPECT_EQ(changes.undone.size(), 1u);
    EXPECT_FALSE(hub.thread(fresh));

    // A follow-up into an existing thread: only that turn and its changes go.
    auto existing = start("earlier work");
    complete({sampleChanges()});
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    std::string earlierTurn = thread(existing).turns[0].id;
    hub.send("follow-up", existing, {});
    waitForRuns(3);
    outcome.reset();
    // The follow-up is still running, so withdraw has to cancel it first and can look at its
    // changes only when it has ended.
    hub.withdraw(existing, std::chrono::seconds(15), [&](auto error) { outcome = error; });
    ASSERT_EQ(launcher.cancelled.size(), 1u);
    // Either way is allowed: the hub may finish at once or ask for an undo that waits for
    // release(). Waiting for the outcome alone could hang on a held undo.
    ASSERT_TRUE(runUntil([&] { return outcome.has_value() || !changes.pending.empty(); }));
    changes.release();
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(*outcome);
    ASSERT_TRUE(hub.thread(existing)) << "the thread and its earlier turns stay";
    ASSERT_EQ(thread(existing).turns.size(), 1u);
    EXPECT_EQ(thread(existing).turns[0].id, earlierTurn);
    EXPECT_FALSE(changeSet(thread(existing).turns[0].items)->undoneAt);
    EXPECT_EQ(stored(existing).turns.size(), 1u);
    EXPECT_EQ(changes.undone.size(), 1u) << "the follow-up changed nothing, so nothing was undone";

    // A run that never ends.
    launcher.endsWhenCancelled = false;
    auto stuck = start("stuck");
    outcome.reset();
    // The run ignores its cancellation, so the time limit decides. The thread is kept, since its
    // changes can then still be undone from there.
    hub.withdraw(stuck, std::chrono::milliseconds(200), [&](auto error) { outcome = error; });
    ASSERT_TRUE(runUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, "The task is still stopping. Undo its changes from the thread.");
    EXPECT_TRUE(hub.thread(stuck));
}

TEST_F(HubTest, LoadRepairsRunningTurnsAndKeepsThreadsMadeMeanwhile) {
    AgentThread left;
    left.id = "00000000-0000-4000-8000-000000000001";
    left.title = "left running";
    left.projectPath = project;
    left.createdAt = left.updatedAt = dateFromSecondsSince2001(700000000);
    AgentTurn turn;
    turn.id = newUUID();
    turn.prompt = "go";
    turn.startedAt = left.createdAt;
    ToolCall call;
    call.id = "t1";
    call.name = "Bash";
    call.status = ToolCall::Status::running;
    turn.items = {AssistantMessage{"m", "typing", true}, call};
    left.turns = {turn};
    AgentThread twin = left;
    twin.id = "00000000-0000-4000-8000-000000000002";
    twin.turns.clear();
    store.save(left);
    store.save(twin);
    store.flush();

    // A second store and hub on the same folder stand for the next start of the app, with what the
    // first store wrote as the only thing handed on.
    AgentThreadStore otherStore(temp / "Threads");
    AgentHub fresh(launcher, otherStore, changes, temp / "AgentAnalysis");
    AgentThread meanwhile = twin;
    meanwhile.title = "made while loading";
    // Stands in for a thread created before the load finished.
    fresh.threads.set({meanwhile});
    fresh.load();
    ASSERT_TRUE(runUntil([&] { return fresh.isLoaded.get(); }));
    ASSERT_EQ(fresh.threads.get().size(), 2u);
    EXPECT_EQ(fresh.threads.get()[0].id, left.id) << "equal update times order by id";
    // Both the file and the list hold this id; the thread already in memory wins over the one read
    // from disk.
    EXPECT_EQ(fresh.thread(twin.id)->title, "made while loading");
    const AgentTurn& repaired = fresh.thread(left.id)->turns[0];
    EXPECT_EQ(repaired.status, Status::interrupted);
    // The turn ends at the last time known for the thread, not at the time of loading, which could
    // be days later.
    EXPECT_EQ(repaired.finishedAt, left.updatedAt);
    EXPECT_FALSE(repaired.items[0].assistantText()->isStreaming);
    EXPECT_EQ(repaired.items[1].toolCall()->status, ToolCall::Status::stopped) << "a step cut off by quitting did not fail";
    otherStore.flush();
    EXPECT_EQ(stored(left.id).turns[0].status, Status::interrupted);
    // An interrupted turn may be retried like a failed one, so this must not throw.
    fresh.retry(left.id);
}

TEST_F(HubTest, ShutdownSavesRunningTurnsAsInterrupted) {
    auto id = start("first");
    complete();
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    hub.send("second", id, {});
    waitForRuns(2);
    auto updatedAt = stored(id).updatedAt;
    ToolCall call;
    call.id = "t1";
    call.name = "Bash";
    call.status = ToolCall::Status::running;
    // These items are set on the run and not on the turn, so shutdown has to carry them over
    // before it saves, closing the streaming message and the running step.
    launcher.last()->items.set({AssistantMessage{"m", "typing", true}, call, ThinkingNote{"k", "hmm"}});
    hub.shutdown();
    AgentThread onDisk = stored(id);
    ASSERT_EQ(onDisk.turns.size(), 2u);
    EXPECT_EQ(onDisk.turns[0].status, Status::completed);
    const AgentTurn& last = onDisk.turns[1];
    EXPECT_EQ(last.status, Status::interrupted);
    ASSERT_EQ(last.items.size(), 3u);
    EXPECT_FALSE(last.items[0].assistantText()->isStreaming);
    EXPECT_EQ(last.items[1].toolCall()->status, ToolCall::Status::stopped);
    EXPECT_TRUE(last.finishedAt);
    EXPECT_EQ(onDisk.updatedAt, updatedAt);
}

TEST_F(HubTest, SaveFailuresAreReportedOncePerRun) {
    // A file stands where the parent folder has to be, so the store cannot create its folder and
    // no save can succeed.
    testing::writeFile(temp / "blocked", "a file where the folder should be");
    AgentThreadStore failing(temp / "blocked" / "Threads");
    AgentHub broken(launcher, failing, changes, temp / "AgentAnalysis");
    std::vector<std::string> messages;
    broken.onStorageFailure = [&](const std::string& message) { messages.push_back(message); };
    for (int i = 0; i < 3; ++i) broken.startComparison(Comparison{.subject = "Compare " + std::to_string(i)}, AgentProvider::codex);
    failing.flush();
    // The condition never holds, so this waits out its whole limit and gives a second or third
    // report time to arrive and be caught.
    runUntil([] { return false; }, 100);
    EXPECT_EQ(messages, std::vector<std::string>{"Couldn’t save the thread. Vesk tries again with its next change."});
}

// A view hands a command the id of a thread in `threads`, the list the command replaces.
TEST_F(HubTest, CommandsHandedTheIdInsideTheThreadListKeepTheirOwnCopy) {
    auto id = start("go");
    complete();
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    // The return type is spelled out because a lambda would otherwise return a copy. The commands
    // have to receive the string inside the list itself, which is gone once they replace that
    // list.
    auto listed = [&]() -> const std::string& { return hub.threads.get().front().id; };
    hub.rename(listed(), "Cart fix");
    EXPECT_EQ(thread(id).title, "Cart fix");
    hub.send("And the tests", listed(), {});
    waitForRuns(2);
    EXPECT_EQ(launcher.requests.back().prompt, "And the tests");
    complete();
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    hub.selectedThreadID.set(id);
    hub.remove(listed());
    EXPECT_FALSE(hub.thread(id));
    EXPECT_FALSE(hub.selectedThreadID.get());
    store.flush();
    EXPECT_TRUE(store.readAll().empty());
}

TEST_F(HubTest, RenameDeleteAndTheTurnCap) {
    auto id = start("go");
    complete();
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }));
    auto before = thread(id);
    hub.rename(id, "   ");
    // A blank title is ignored altogether: the whole thread compares equal, not just its title.
    EXPECT_EQ(thread(id), before);
    hub.rename(id, " Cart fix ");
    EXPECT_EQ(thread(id).title, "Cart fix");
    EXPECT_EQ(thread(id).updatedAt, before.updatedAt);

    AgentThread big = thread(id);
    // One turn and 200 copies make 201, one above the cap. The rename below brings the list back
    // to 200, and the newest turn must be among those kept.
    for (int i = 0; i < 200; ++i) big.turns.push_back(big.turns[0]);
    big.turns.back().prompt = "newest";
    hub.updateComparison(id, [](Comparison&) {});  // no comparison: nothing happens
    hub.threads.set({big});
    hub.rename(id, "Big");
    EXPECT_EQ(thread(id).turns.size(), 200u);
    EXPECT_EQ(thread(id).turns.back().prompt, "newest");

    hub.selectedThreadID.set(id);
    // This file holds no complete JSON, so it never becomes a thread, yet deleting everything has
    // to remove and count it.
    testing::writeFile(temp / "Threads" / (newUUID() + ".json"), "{");
    EXPECT_EQ(hub.deleteThreads(std::nullopt), 2) << "one thread and one unreadable file";
    EXPECT_FALSE(hub.selectedThreadID.get());
    EXPECT_TRUE(store.readAll().empty());
}

TEST(HubMerge, KeepsOwnTurnsOverTheirLoggedCopies) {
    auto at = [](double seconds) { return dateFromSecondsSince2001(1000 + seconds); };
    auto turn = [&](const std::string& prompt, AgentTurn::Origin origin, double start, std::optional<double> end) {
        AgentTurn t;
        t.id = prompt;
        t.prompt = prompt;
        t.origin = origin;
        t.startedAt = at(start);
        if (end) t.finishedAt = at(*end);
        return t;
    };
    using O = AgentTurn::Origin;
    auto prompts = [](const std::vector<AgentTurn>& turns) {
        std::vector<std::string> result;
        for (const auto& t : turns) result.push_back(t.prompt);
        return result;
    };
    std::vector<AgentTurn> thread{turn("old log", O::log, -100, -90), turn("later log", O::log, 50, 51),
                                  turn("own", O::vesk, 0, 60)};
    // The own turn runs from 0 to 60, and logged turns that start up to 5 seconds before or after
    // that span count as its copies: -5, 1 and 65 go, 66 stays. Log turns already in the thread
    // survive only if they are earlier than the new log: -100 lies before -5 and stays, 50 is
    // replaced.
    std::vector<AgentTurn> log{turn("edge before", O::log, -5, std::nullopt), turn("copy", O::log, 1, 59),
                               turn("edge after", O::log, 65, std::nullopt), turn("after", O::log, 66, std::nullopt)};
    EXPECT_EQ(prompts(AgentHub::merge(log, thread)), (std::vector<std::string>{"old log", "own", "after"}));
    EXPECT_EQ(prompts(AgentHub::merge({}, thread)), (std::vector<std::string>{"old log", "own", "later log"}));
    // An own turn without an end has no upper edge, so even a logged turn starting at 5000 is
    // taken for its copy.
    std::vector<AgentTurn> running{turn("running", O::vesk, 0, std::nullopt)};
    EXPECT_EQ(prompts(AgentHub::merge({turn("much later", O::log, 5000, std::nullopt)}, running)),
              std::vector<std::string>{"running"});
    // Equal start times count as covered by the new log: "fresh tie" at 200 replaces "early log"
    // at 200.
    std::vector<AgentTurn> ties{turn("own tie", O::vesk, 500, 500), turn("early log", O::log, 200, 200)};
    EXPECT_EQ(prompts(AgentHub::merge({turn("fresh tie", O::log, 200, 200)}, ties)),
              (std::vector<std::string>{"fresh tie", "own tie"}));
}

TEST_F(HubTest, OpensSessionsAsThreadsAndReadsTheirLogs) {
    fs::path log = temp / "log.jsonl";
    fs::copy_file(testing::fixture("agents/codex-session-log.jsonl"), log);
    AgentSession session;
    session.provider = AgentProvider::codex;
    session.sessionID = "01A282E2-F51B-7E71-91E1-500B7E967521";
    session.title = "Do the task.";
    session.modifiedAt = dateFromSecondsSince2001(800000000);
    session.filePath = log;
    session.cwd = "/gone/folder";
    auto id = hub.open(session, project);
    EXPECT_EQ(hub.selectedThreadID.get(), id);
    EXPECT_EQ(thread(id).projectPath, project.string()) << "a missing working folder falls back to the project";
    EXPECT_EQ(thread(id).createdAt, session.modifiedAt);
    // The thread exists as soon as open returns, but its turns are read from the log afterwards.
    ASSERT_TRUE(runUntil([&] { return !thread(id).turns.empty(); }));
    EXPECT_EQ(thread(id).turns[0].prompt, "Do the task.");
    ASSERT_TRUE(thread(id).history);
    EXPECT_FALSE(thread(id).history->omitsEarlierTurns);

    auto lowered = session;
    // The same session id in lower case has to find the same thread; the id below shared with
    // another provider must not.
    lowered.sessionID = "01a282e2-f51b-7e71-91e1-500b7e967521";
    auto before = thread(id);
    EXPECT_EQ(hub.open(lowered, project), id);
    ASSERT_TRUE(runUntil([&] { return hub.loadingHistory.get().empty(); }));
    EXPECT_EQ(thread(id), before) << "an unchanged log changes nothing";
    auto claude = session;
    claude.provider = AgentProvider::claude;
    EXPECT_NE(hub.open(claude, project), id);
}

}  // namespace
}  // namespace vesk
