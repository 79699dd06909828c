/*
 * Checks how a thread's one status is derived from its last turn, the busy flag and the tray
 * state, and how failed or refused steps change it. The busy flag is weighed first; without it the
 * turn's own status, its items and its origin decide. Refused edits and failed steps are two
 * separate readings of the same tool calls: the first can deny a completed turn its done state,
 * the second just adds a count.
 */
#include "core/timeline/thread_status.h"
#include "core/timeline/thread_timeline.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using K = ThreadStatus::Kind;

AgentTurn turn(AgentTurn::Status status) {
    AgentTurn made;
    made.status = status;
    made.startedAt = dateFromSecondsSince2001(1000);
    // Ended turns last 1042 - 1000 = 42 s, the duration expected below; a running one has no
    // finish time.
    if (status != AgentTurn::Status::running) made.finishedAt = dateFromSecondsSince2001(1042);
    return made;
}

// One thread is altered step by step, so the checks on it depend on the items set just before them
// and cannot be reordered freely.
TEST(ThreadStatus, DerivesTheOneWordState) {
    AgentThread thread;
    EXPECT_EQ(ThreadStatus::of(thread, false, std::nullopt).kind, K::idle);

    thread.turns = {turn(AgentTurn::Status::completed)};
    auto done = ThreadStatus::of(thread, false, AtWorkRow::State::quietFor(4));
    EXPECT_EQ(done.kind, K::done) << "a quiet tray is ignored for an idle thread";
    EXPECT_EQ(done.duration, 42.0);

    // The busy flag overrides the completed turn, and the running time is counted from that turn's
    // start.
    auto busy = ThreadStatus::of(thread, true, std::nullopt);
    EXPECT_EQ(busy.kind, K::running);
    EXPECT_EQ(busy.since, thread.turns.back().startedAt);
    EXPECT_EQ(ThreadStatus::of(thread, true, AtWorkRow::State::quietFor(4)).minutes, 4);

    ChangeSet undone;
    undone.undoneAt = now();
    ChangeSet kept;
    thread.turns.back().items = {TranscriptItem(kept), TranscriptItem(undone)};
    EXPECT_EQ(ThreadStatus::of(thread, false, std::nullopt).kind, K::done) << "only the first change set decides";
    thread.turns.back().items = {TranscriptItem(undone)};
    EXPECT_EQ(ThreadStatus::of(thread, false, std::nullopt).kind, K::undone);

    ToolCall asks;
    asks.id = "q";
    asks.name = "AskUserQuestion";
    thread.turns.back().items.push_back(TranscriptItem(asks));
    EXPECT_EQ(ThreadStatus::of(thread, false, std::nullopt).kind, K::needsYou) << "a question beats undone changes";

    AgentThread logged;
    logged.turns = {turn(AgentTurn::Status::completed)};
    logged.turns.back().origin = AgentTurn::Origin::log;
    // Equality with a bare done status means that a turn taken from the log reports no duration,
    // though its times lie 42 s apart.
    EXPECT_EQ(ThreadStatus::of(logged, false, std::nullopt), (ThreadStatus{K::done}));

    // Failed steps mark the finished turn; a refused one is the needs-you card's, not a failure.
    AgentThread failing;
    failing.turns = {turn(AgentTurn::Status::completed)};
    auto call = [](const std::string& id, ToolCall::Status status) {
        ToolCall made;
        made.id = id;
        made.name = "Write";
        made.status = status;
        return TranscriptItem(made);
    };
    failing.turns.back().items = {call("w", ToolCall::Status::failed), call("r", ToolCall::Status::done),
                                  call("b", ToolCall::Status::failed)};
    auto failed = ThreadStatus::of(failing, false, std::nullopt);
    EXPECT_EQ(failed.kind, K::done);
    // Calls w and b failed and r did not, which makes 2. The turn still counts as done: failed
    // steps are a note on it, not a kind of their own.
    EXPECT_EQ(failed.failedSteps, 2);
    EXPECT_EQ(ThreadTimeline::failedStepsText(failed.failedSteps), "2 steps failed");
    EXPECT_EQ(ThreadTimeline::failedStepsText(1), "1 step failed");
    AgentUsage usage;
    usage.permissionDenials = 1;
    usage.denials = std::vector<PermissionDenial>{PermissionDenial{}};
    // Denials refer to calls by ID. Naming w takes it out of the count, so b alone is left.
    usage.denials->front().toolUseID = "w";
    failing.turns.back().usage = usage;
    EXPECT_EQ(ThreadTimeline::failedSteps(failing.turns.back()), 1) << "the refused write is not counted";

    // A turn that only tried to edit, every edit refused, did not do its work.
    struct Refusal {
        const char* what;
        std::vector<ToolCall::Status> edits;
        bool changed;
        AgentAccess access;
        std::optional<std::string> reason;
    };
    // A reason needs at least one edit, no edit that went through and no changed files. Access
    // then picks the text: read only points to the permission, while project write just says that
    // every edit failed.
    const std::vector<Refusal> refusals{
        {"read only, refused",
         {ToolCall::Status::failed, ToolCall::Status::failed},
         false,
         AgentAccess::readOnly,
         "No file changed: the task was Read only. Follow up with Can edit files."},
        {"can edit, failed",
         {ToolCall::Status::failed},
         false,
         AgentAccess::projectWrite,
         "No file changed: every edit failed."},
        {"one edit went through",
         {ToolCall::Status::failed, ToolCall::Status::done},
         false,
         AgentAccess::readOnly,
         std::nullopt},
        {"files changed", {ToolCall::Status::failed}, true, AgentAccess::projectWrite, std::nullopt},
        {"no edits", {}, false, AgentAccess::readOnly, std::nullopt},
    };
    for (const auto& r : refusals) {
        AgentThread edited;
        edited.turns = {turn(AgentTurn::Status::completed)};
        edited.turns.back().access = r.access;
        for (std::size_t i = 0; i < r.edits.size(); ++i) {
            ToolCall edit;
            edit.id = "e" + std::to_string(i);
            edit.name = "Edit";
            edit.kind = ToolCall::Kind::fileChange;
            edit.status = r.edits[i];
            edited.turns.back().items.push_back(TranscriptItem(edit));
        }
        if (r.changed) {
            ChangeSet changes;
            changes.files.push_back(ChangeSet::File{"hello.txt"});
            edited.turns.back().items.push_back(TranscriptItem(changes));
        }
        // The closing message speaks of an update in each case, including those where nothing
        // changed; the result must rest on the edits and change sets, not on this text.
        edited.turns.back().items.push_back(TranscriptItem(AssistantMessage{"m", "Updated the greeting."}));
        EXPECT_EQ(edited.turns.back().refusedEdits(), r.reason) << r.what;
        // Two booleans are compared: the thread is done exactly when there is no reason, so a turn
        // whose edits were all refused must get some other kind although its status is completed.
        EXPECT_EQ(ThreadStatus::of(edited, false, std::nullopt).kind == K::done, !r.reason) << r.what;
    }

    // Failed keeps a kind of its own, while cancelled and interrupted both become stopped.
    for (auto [status, kind] : {std::pair{AgentTurn::Status::failed, K::failed}, std::pair{AgentTurn::Status::cancelled, K::stopped},
                                std::pair{AgentTurn::Status::interrupted, K::stopped}}) {
        AgentThread ended;
        ended.turns = {turn(status)};
        EXPECT_EQ(ThreadStatus::of(ended, false, std::nullopt).kind, kind) << "an end by error is not a stop";
    }
}

}  // namespace
}  // namespace vesk
