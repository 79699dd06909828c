// The queue of held tasks on its own, over a real workspace and a note that only records: which
// agents it counts as cut off, and what it does with tasks whose project is gone.
#include "core/composer/held_task_queue.h"

#include <gtest/gtest.h>

#include "core/agents/fake_tools.h"
#include "core/base/identifiers.h"
#include "core/composer/part_workspace.h"
#include "core/routing/fake_client.h"
#include "core/workspace/workspace_model.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::runUntil;

// A network that reports once, from inside `start()`, so its answer is already in when `start()`
// returns. `unreachable` has to be filled in before that.
struct FixedNetwork : NetworkSource {
    Unreachable unreachable;
    std::function<void(const Unreachable&)> report;
    void start(std::function<void(const Unreachable&)> changed) override {
        report = std::move(changed);
        report(unreachable);
    }
    void cancel() override { report = nullptr; }
};

// A note that reopens a released task into itself, as the composer does.
struct RecordingNote : HeldTaskQueue::Host {
    // What the queue hears when it asks whether the note is free. `heldReleased()` turns it false,
    // so at most one task can come back into the note.
    bool empty = true;
    std::vector<std::string> reopened;
    int networkReports = 0;
    // No project is found for any task, so the queue sees each one as belonging to a project that
    // is gone.
    std::optional<AgentProject> heldProject(const std::string&) const override { return std::nullopt; }
    bool noteIsEmpty() const override { return empty; }
    void heldStarted(const std::string&, const ComposerSentTask&) override {}
    void heldFailed(const ComposerSentTask&, const std::string&) override {}
    // A release without `reopen` leaves the note as it was. One with it takes the draft's text and
    // fills the note.
    void heldReleased(const ComposerSentTask& sent, bool reopen) override {
        if (!reopen) return;
        reopened.push_back(sent.draft.text);
        empty = false;
    }
    void reachChanged() override { ++networkReports; }
};

// The order of the members matters: the preferences file lies in the harness's folder, and the
// workspace is built from the harness, the preferences and the client. Declared after them, it is
// destroyed before them.
class HeldQueue : public ::testing::Test {
protected:
    fake_tools::Harness h;
    testing::FakeClient client;
    Preferences preferences{h.temp / "preferences.json"};
    std::unique_ptr<WorkspaceModel> workspace;
    std::function<Date()> clock = [] { return now(); };

    // Queues made in the same test share one folder, "Held" beside the drafts, and one error field
    // for their notices.
    HeldTaskServices services() {
        return {workspace->router(),
                workspace->projectLibrary(),
                workspace->anywhere(),
                workspace->inputFilter(),
                workspace->draftsDirectory().parent_path() / "Held",
                workspace->error()};
    }

    // The library is marked as refreshed just now, without a refresh being run.
    void SetUp() override {
        workspace = testing::partWorkspace(h, preferences, client);
        workspace->projectLibrary().lastRefreshed.set(now());
    }

    // Gives a maker of sources, not a source: each call builds a new one. The set is captured by
    // value, so it may be a temporary.
    static std::function<std::unique_ptr<NetworkSource>()> network(NetworkSource::Unreachable unreachable) {
        return [unreachable] {
            auto source = std::make_unique<FixedNetwork>();
            source->unreachable = unreachable;
            return source;
        };
    }

    // Writes the tasks to disk only. The queue does not list them until `restore()` reads them.
    // Numbering starts at 1, so the first is "task 1" of "project 1", as the notices expect.
    void holdGone(HeldTaskQueue& queue, int count) {
        std::vector<HeldTask> tasks;
        for (int index = 1; index <= count; ++index) {
            HeldTask task;
            task.id = newUUID();
            task.text = task.draft = "task " + std::to_string(index);
            task.projectPath = (h.temp / "removed" / std::to_string(index)).string();
            task.projectName = "project " + std::to_string(index);
            task.heldAt = now();
            tasks.push_back(task);
        }
        queue.store().save(tasks);
    }
};

TEST_F(HeldQueue, CountsAnAgentCutOffOnlyOnceTheNetworkHasReported) {
    RecordingNote note;
    HeldTaskQueue queue(note, services(), clock);
    EXPECT_FALSE(queue.agentOffline(AgentProvider::claude)) << "nothing is known before the first report";
    queue.watchNetwork(network({AgentProvider::claude}));
    EXPECT_TRUE(queue.agentOffline(AgentProvider::claude));
    EXPECT_FALSE(queue.agentOffline(AgentProvider::codex));
    // This source would report no agent cut off. Had it replaced the first, claude would count as
    // reachable below and there would be a second report.
    queue.watchNetwork(network({}));
    EXPECT_TRUE(queue.agentOffline(AgentProvider::claude)) << "the first source is kept";
    EXPECT_EQ(note.networkReports, 1);
}

TEST_F(HeldQueue, ReopensOneTaskWhoseProjectIsGoneIntoAnEmptyNoteAndNamesTheRestInOneNotice) {
    struct Case {
        const char* name;
        bool noteEmpty;
        int tasks;
        std::size_t stillHeld;
        std::string notice;
    };
    const std::string firstGone = "project 1 is no longer in your projects. Choose where the task goes.";
    // With three tasks and an empty note, the first is reopened and the two left over are counted
    // in the same notice. With a draft in the note none is reopened, so the notice starts with the
    // held tasks.
    const Case cases[] = {
        {"one into an empty note", true, 1, 0, firstGone},
        {"the next two wait", true, 3, 2,
         firstGone +
             " 2 more held tasks are for projects no longer in your projects. They stay held until you cancel them."},
        {"one more", true, 2, 1,
         firstGone +
             " One more held task is for a project no longer in your projects. It stays held until you cancel it."},
        {"a draft in the note keeps it held", false, 1, 1,
         "A held task is for a project no longer in your projects. It stays held until you cancel it."},
        {"and all of them", false, 2, 2,
         "2 held tasks are for projects no longer in your projects. They stay held until you cancel them."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNote note;
        note.empty = c.noteEmpty;
        // Without this the wait below would end at once on the notice of the previous row.
        workspace->error().set(std::nullopt);
        HeldTaskQueue queue(note, services(), clock);
        holdGone(queue, c.tasks);
        queue.restore();
        // Restoring lets go of nothing yet, even with the projects gone.
        ASSERT_EQ(queue.tasks.get().size(), static_cast<std::size_t>(c.tasks));
        queue.watchNetwork(network({}));
        ASSERT_TRUE(runUntil([&] { return workspace->error().get().has_value(); }));
        EXPECT_EQ(*workspace->error().get(), c.notice);
        EXPECT_EQ(queue.tasks.get().size(), c.stillHeld);
        EXPECT_EQ(note.reopened, c.noteEmpty ? std::vector<std::string>{"task 1"} : std::vector<std::string>{});
        // The list in memory and the file differ here on purpose: with three tasks the queue lists
        // two while the file still has three, so the reopened draft is not lost if the program
        // ends before it is sent.
        EXPECT_EQ(queue.store().load().tasks.size(), static_cast<std::size_t>(c.tasks))
            << "the reopened one stays on disk";
        queue.draftCleared();
        EXPECT_EQ(queue.store().load().tasks.size(), c.stillHeld) << "until the note is sent or cleared";
        // The next row's queue uses the same folder and must find it empty.
        queue.store().save({});
    }
}

}  // namespace
}  // namespace vesk
