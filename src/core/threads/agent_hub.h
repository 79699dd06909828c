#pragma once
// The one owner of agent threads while the browser runs: loads them once, starts, runs, queues,
// steers, stops, retries, withdraws, undoes and redoes their turns, mirrors the tools' own session
// logs, and saves every change through the thread store. Lives on the main loop.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sigc++/connection.h>

#include "core/agents/agent_request.h"
#include "core/agents/agent_run.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/changes/workspace_changes.h"
#include "core/sessions/records.h"
#include "core/threads/agent_thread.h"
#include "core/threads/thread_history.h"
#include "core/threads/thread_store.h"
#include "core/threads/turn_undo.h"

namespace vesk {

class AgentRuntime;

// What the hub needs of the agent runtime. RuntimeLauncher hands it to AgentRuntime.
class AgentLauncher {
public:
    virtual ~AgentLauncher() = default;
    // Throws AgentRuntimeError (or another error) when the run cannot start.
    virtual std::shared_ptr<AgentRun> start(AgentRequest request) = 0;
    // Ends a running run as cancelled by the user.
    virtual void cancel(const std::string& runID) = 0;
    // Where codex keeps its session logs; none when unknown.
    virtual std::optional<std::filesystem::path> codexHome() const { return std::nullopt; }
    // The user's home folder, whose secrets no project may hold.
    virtual std::filesystem::path home() const;
};

class RuntimeLauncher : public AgentLauncher {
public:
    explicit RuntimeLauncher(AgentRuntime& runtime) : runtime_(runtime) {}
    std::shared_ptr<AgentRun> start(AgentRequest request) override;
    void cancel(const std::string& runID) override;
    std::optional<std::filesystem::path> codexHome() const override;
    std::filesystem::path home() const override;

private:
    AgentRuntime& runtime_;
};

struct AgentTurnOptions {
    AgentAccess access = AgentAccess::readOnly;
    std::string context;
    std::optional<std::string> contextLabel;
    std::optional<std::string> note;
    std::optional<TurnRouting> routing;
    std::optional<std::string> instructions;
    std::optional<PageReference> page;
    bool allowWebsiteInteraction = false;
    std::vector<std::string> arguments;
    std::vector<std::filesystem::path> images;
    std::optional<SentReading> reading;
    bool approval = false;  // the turn is Vesk's follow-up to an approval

    bool operator==(const AgentTurnOptions&) const = default;
};

class AgentHub : private TurnUndo::Host, private ThreadHistory::Host {
public:
    // Where a new thread runs: a project folder, or a conversation about a page.
    struct Destination {
        std::optional<std::filesystem::path> project;
        std::optional<PageReference> page;
        static Destination inProject(std::filesystem::path folder) { return {std::move(folder), std::nullopt}; }
        static Destination aboutPage(std::optional<PageReference> page) { return {std::nullopt, std::move(page)}; }
        bool operator==(const Destination&) const = default;
    };

    struct QueuedMessage {
        std::string id;
        std::string text;
        AgentTurnOptions options;
        bool isSteering = false;
        bool operator==(const QueuedMessage&) const = default;
    };

    enum class Delivery { started, queued };

    // The error's message for the caller, none on success.
    using Completion = TurnUndo::Completion;
    using ConfigureRequest = std::function<void(AgentRequest&, const AgentThread&, const AgentTurnOptions&)>;

    static constexpr std::size_t kTurnLimit = 200;

    AgentHub(AgentLauncher& runtime, AgentThreadStore& store, const WorkspaceChanges& changes,
             std::filesystem::path pageDirectory);
    ~AgentHub() override;
    AgentHub(const AgentHub&) = delete;
    AgentHub& operator=(const AgentHub&) = delete;

private:
    // Declared first: the published sets below are theirs.
    TurnUndo undo_;
    ThreadHistory history_;

public:
    Published<std::vector<AgentThread>> threads;
    Published<std::optional<std::string>> selectedThreadID;
    Published<std::map<std::string, std::shared_ptr<AgentRun>>> runs;
    Published<std::set<std::string>> busyThreadIDs;
    Published<std::set<std::string>> collectingChanges;
    Published<std::map<std::string, std::vector<QueuedMessage>>> queues;
    Published<std::set<std::string>>& loadingHistory = history_.loading;
    Published<std::set<std::string>>& undoingTurnIDs = undo_.turnIDs;
    Published<std::set<std::string>>& undoingThreadIDs = undo_.threadIDs;
    Published<bool> isLoaded{false};

    ConfigureRequest configureRequest;
    std::function<void(const std::string& message)> onStorageFailure;

    // Threads and turns. Commands take the thread id by value: a caller's id is often a thread's own
    // `id` in `threads`, which the command replaces.
    void load(std::function<void()> done = {});
    std::string startThread(const Destination& destination, AgentProvider provider, const std::string& text,
                            const AgentTurnOptions& options, const std::optional<std::string>& title = std::nullopt);
    std::string startComparison(const Comparison& comparison, AgentProvider provider);
    void updateComparison(std::string threadID, const std::function<void(Comparison&)>& edit);
    std::optional<std::string> model(const AgentThread& thread) const;
    void stop(std::string threadID);
    void retry(std::string threadID);
    void rename(std::string threadID, const std::string& title);
    void remove(std::string threadID);
    int deleteThreads(std::optional<Date> since);
    const AgentThread* thread(const std::string& threadID) const;

    // Follow-ups, queue and steering.
    Delivery send(const std::string& text, std::string threadID, const AgentTurnOptions& options);
    void steer(const std::string& feedback, std::string threadID);
    void removeQueued(const std::string& messageID, std::string threadID);
    void updateQueued(const std::string& messageID, std::string threadID, const std::string& text);
    void sendQueued(const std::string& messageID, std::string threadID);

    // Withdraw, undo and redo.
    void withdraw(std::string threadID, std::chrono::milliseconds timeout, Completion done) {
        undo_.withdraw(threadID, timeout, std::move(done));
    }
    void undoChanges(const std::string& turnID, std::string threadID, Completion done) {
        undo_.undo(turnID, threadID, std::move(done));
    }
    void redoChanges(const std::string& turnID, std::string threadID, Completion done) {
        undo_.redo(turnID, threadID, std::move(done));
    }
    void setAnswered(const std::string& turnID, std::string threadID, bool answered);

    // Threads from session logs.
    std::string open(const AgentSession& session, const std::string& projectPath);
    void refreshHistory(std::string threadID, const std::string& logPath) { history_.refresh(threadID, logPath); }
    static std::vector<AgentTurn> merge(const std::vector<AgentTurn>& log, const std::vector<AgentTurn>& turns) {
        return ThreadHistory::merge(log, turns);
    }

    // Saves every running turn as interrupted and waits for the store.
    void shutdown();

    // Trims the text; throws AgentRuntimeError "Enter a prompt first." when nothing is left.
    static std::string prompt(const std::string& text);

private:
    // What the parts reach of the threads.
    const AgentThread* hubThread(const std::string& threadID) const override { return thread(threadID); }
    bool threadIsBusy(const std::string& threadID) const override { return isBusy(threadID); }
    void stopThread(const std::string& threadID) override { stop(threadID); }
    void saveThread(AgentThread changed) override { replace(std::move(changed), false); }
    void removeThread(const std::string& threadID) override { remove(threadID); }
    void deliverQueued(const std::string& threadID, AgentTurn::Status after) override { deliverNext(threadID, after); }

    void replace(AgentThread thread, bool touch);
    void saved(const std::string& threadID, const std::optional<AgentThreadStore::SaveError>& error);
    std::string startProjectThread(const std::filesystem::path& folder, AgentProvider provider, const std::string& text,
                                   const AgentTurnOptions& options, const std::optional<std::string>& title);
    std::string startPageThread(const std::optional<PageReference>& page, AgentProvider provider,
                                const std::string& text, AgentTurnOptions options, const std::optional<std::string>& title);
    AgentThread newThread(AgentThread::Kind kind, AgentProvider provider, const std::string& title) const;

    void beginTurn(const std::string& threadID, const std::string& prompt, const AgentTurnOptions& options,
                   const std::optional<std::string>& instruction);
    void launch(const std::string& threadID, const std::string& turnID, const std::string& prompt,
                const AgentTurnOptions& options, AgentAccess access);
    void launchAfterSnapshot(const std::string& threadID, const std::string& turnID, const std::string& prompt,
                             const AgentTurnOptions& options, AgentAccess access,
                             std::optional<CheckpointOutcome> outcome);
    void bind(const std::string& sessionID, const std::string& threadID);
    void runFinished(const std::shared_ptr<AgentRun>& run, const std::string& threadID, const std::string& turnID,
                     const std::optional<CheckpointOutcome>& tracking);
    void completeRun(const std::shared_ptr<AgentRun>& run, const std::string& threadID, const std::string& turnID,
                     const std::optional<CheckpointOutcome>& tracking, std::vector<ToolCall> unreported);
    void finalize(const std::string& threadID, const std::string& turnID, AgentTurn::Status status,
                  std::vector<TranscriptItem> items, const std::shared_ptr<AgentRun>& run);
    void deliverNext(const std::string& threadID, AgentTurn::Status after);

    template <class Edit>
    void editSet(Published<std::set<std::string>>& set, Edit edit) {
        auto copy = set.get();
        edit(copy);
        set.set(std::move(copy));
    }
    bool isBusy(const std::string& threadID) const { return busyThreadIDs.get().contains(threadID); }
    bool isUndoing(const std::string& threadID) const { return undo_.isUndoing(threadID); }
    std::optional<AgentThread> copyOf(const std::string& threadID) const;
    void removeRun(const std::string& threadID, const std::shared_ptr<AgentRun>& only);

    AgentLauncher& runtime_;
    AgentThreadStore& store_;
    const WorkspaceChanges& changes_;
    std::filesystem::path pageDirectory_;

    std::set<std::string> stopRequested_;
    std::map<std::string, sigc::connection> sessionObservers_;
    std::set<std::string> failingSaves_;
    Lifetime life_;
};

}  // namespace vesk
