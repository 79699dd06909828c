#pragma once
// Stand-ins for the runtime and the change tracking that tests drive step by step.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/agents/agent_run.h"
#include "core/changes/workspace_changes.h"
#include "core/threads/agent_hub.h"

namespace vesk::testing {

class FakeLauncher : public AgentLauncher {
public:
    std::shared_ptr<AgentRun> start(AgentRequest request) override {
        requests.push_back(request);
        if (failure) throw AgentRuntimeError(*failure);
        auto run = std::make_shared<AgentRun>(request);
        started.push_back(run);
        return run;
    }
    void cancel(const std::string& runID) override {
        cancelled.push_back(runID);
        // Like a real process, the run ends a moment after it was told to stop.
        for (auto& run : started)
            if (run->id == runID && endsWhenCancelled)
                main_loop::post([this, run] {
                    if (!run->isFinished()) finish(run, AgentRunStatus::cancelled);
                });
    }
    // Ends a run the way the runtime does: status and finish time, then the completion callback.
    void finish(const std::shared_ptr<AgentRun>& run, AgentRunStatus status, std::vector<TranscriptItem> items = {},
                AgentUsage usage = {}) {
        if (!items.empty()) run->items.set(std::move(items));
        run->usage.set(usage);
        run->status.set(status);
        run->finishedAt.set(now());
        if (run->onComplete) run->onComplete(run);
    }
    std::shared_ptr<AgentRun> last() const { return started.empty() ? nullptr : started.back(); }
    fs::path home() const override { return homeFolder ? *homeFolder : AgentLauncher::home(); }

    std::vector<AgentRequest> requests;
    std::vector<std::shared_ptr<AgentRun>> started;
    std::vector<std::string> cancelled;
    std::optional<std::string> failure;
    bool endsWhenCancelled = true;
    std::optional<fs::path> homeFolder;
};

// Answers checkpoints and collections at once unless held; undo and redo wait for release().
class FakeChanges : public WorkspaceChanges {
public:
    FakeChanges() : WorkspaceChanges(std::nullopt) {}

    void checkpoint(const fs::path& folder, std::function<void(CheckpointOutcome)> done) const override {
        checkpoints.push_back(folder);
        auto answer = [outcome = outcome, done] { done(outcome); };
        if (holdCheckpoints) pending.push_back(answer);
        else main_loop::post(answer);
    }
    void collect(const WorkspaceCheckpoint&, std::function<void(std::optional<ChangeSet>, Failure)> done) const override {
        main_loop::post([changes = collected, done] { done(changes, std::nullopt); });
    }
    void undo(const ChangeSet& changes, std::function<void(Failure)> done) const override {
        undone.push_back(changes);
        pending.push_back([this, done] { done(failure); });
    }
    void redo(const ChangeSet& changes, std::function<void(Failure)> done) const override {
        redone.push_back(changes);
        pending.push_back([this, done] { done(failure); });
    }
    void release() const {
        auto waiting = std::move(pending);
        pending.clear();
        for (auto& answer : waiting) answer();
    }

    CheckpointOutcome outcome = CheckpointOutcome::tracked({"/repo", std::string(40, 'a'), "main", {}});
    std::optional<ChangeSet> collected;
    Failure failure;
    bool holdCheckpoints = false;
    mutable std::vector<fs::path> checkpoints;
    mutable std::vector<ChangeSet> undone, redone;
    mutable std::deque<std::function<void()>> pending;
};

inline ChangeSet sampleChanges() {
    ChangeSet changes;
    changes.root = "/repo";
    changes.baseTree = std::string(40, 'a');
    changes.resultTree = std::string(40, 'b');
    changes.files = {{"a.txt", ChangeSet::File::Status::modified, 1, 1, false, std::nullopt, true}};
    changes.additions = changes.deletions = 1;
    return changes;
}

}  // namespace vesk::testing
