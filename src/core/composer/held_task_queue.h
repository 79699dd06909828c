#pragma once
// The tasks to a named project held while their agent's service cannot be reached: their notices,
// their file, and the loop that starts them one at a time when the network returns, also after a
// restart. The note owns it and hears through `Host` what became of each send. Main loop only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/agents/anywhere_workspace.h"
#include "core/base/async.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/composer/composer_records.h"
#include "core/composer/composer_services.h"
#include "core/composer/held_tasks.h"
#include "core/intelligence/model_input_filter.h"
#include "core/projects/project_library.h"
#include "core/routing/project_router.h"
#include "core/toasts/toast_center.h"

namespace vesk {

// What the held tasks use of the workspace: the router that starts them, the library and catch-all
// folder that name their projects, the filter for a page they read, their folder and the message
// to show.
struct HeldTaskServices {
    ProjectRouter& router;
    ProjectLibrary& projects;
    const AnywhereWorkspace& anywhere;
    ModelInputFilter& inputFilter;
    std::filesystem::path folder;
    Published<std::optional<std::string>>& error;
};

class HeldTaskQueue {
public:
    struct Entry {
        HeldTask task;
        ProjectRouter::Request request;
        ComposerSentTask sent;
        std::optional<std::string> toast;
        std::optional<std::uint64_t> pageRead;  // the page read running for it, by its number
    };

    // What the note does for its held tasks.
    class Host {
    public:
        virtual ~Host() = default;
        // The project a held task names (the catch-all folder too), while it exists.
        virtual std::optional<AgentProject> heldProject(const std::string& id) const = 0;
        // A task whose project is gone comes back only into a note without text.
        virtual bool noteIsEmpty() const = 0;
        virtual void heldStarted(const std::string& threadID, const ComposerSentTask& sent) = 0;
        // The task could not start: its draft comes back with the reason.
        virtual void heldFailed(const ComposerSentTask& sent, const std::string& message) = 0;
        // Out of the queue unsent (cancelled or undone); its draft comes back when `reopen`.
        virtual void heldReleased(const ComposerSentTask& sent, bool reopen) = 0;
        // A network report came: what is cut off may have changed. The queue starts what it can after.
        virtual void reachChanged() = 0;
    };

    using Clock = std::function<Date()>;
    // `now` is the note's clock, read at each use.
    HeldTaskQueue(Host& host, HeldTaskServices services, const Clock& now);
    ~HeldTaskQueue();
    HeldTaskQueue(const HeldTaskQueue&) = delete;
    HeldTaskQueue& operator=(const HeldTaskQueue&) = delete;

    Published<std::vector<HeldTask>> tasks;

    void setToasts(ToastCenter* toasts) { toasts_ = toasts; }
    // Starts listening to `source` once; its reports decide which agents are cut off.
    void watchNetwork(const std::function<std::unique_ptr<NetworkSource>()>& make);
    // A report of the agents cut off, as the network source gives it.
    void networkReported(const NetworkSource::Unreachable& unreachable);
    // Whether the agent's model service cannot be reached: its tasks are held.
    bool agentOffline(AgentProvider agent) const { return networkKnown_ && unreachable_.contains(agent); }

    // Holds the send; the sentence to show when its pictures could not be kept (nothing is held then).
    std::optional<std::string> hold(const ProjectRouter::Request& request, const AgentProject& target,
                                    const ComposerSentTask& sent);
    // Reads the held file once, after a restart.
    void restore();
    // Starts the held tasks whose agent is in reach, one at a time.
    void start();
    // Starts a held task at once, offline or not.
    void sendNow(const std::string& taskID);
    void release(const std::string& taskID, bool reopen);
    // The held task of a send, while it waits.
    std::optional<std::string> taskOf(const std::string& sentID) const;
    bool empty() const { return held_.empty(); }
    const std::vector<Entry>& entries() const { return held_; }
    // The note's text was sent or cleared: a task reopened in it is no longer held.
    void draftCleared();
    void shutdown();

    HeldTaskStore store() const;

private:
    Entry* entry(const std::string& taskID);
    void publish();
    void save();
    void showNotice(const std::string& taskID);
    void dispatch(Entry& entry, const AgentProject& target);
    void runLoop();
    // The oldest held entry this starting pass has not passed over.
    Entry* next();
    void projectGone(HeldTask task);  // a copy: releasing the hold erases the entry
    void reportPassedOver();

    Host& host_;
    HeldTaskServices services_;
    const Clock& now_;
    ToastCenter* toasts_ = nullptr;
    std::unique_ptr<NetworkSource> monitor_;
    bool networkKnown_ = false;
    NetworkSource::Unreachable unreachable_;
    std::vector<Entry> held_;
    bool starting_ = false;
    std::set<std::string> passedOver_;         // held tasks this pass keeps: their project is gone
    std::optional<std::string> reopenedGone_;  // the notice of the one it reopened
    // That task stays in the held file until the note's text is sent or cleared.
    std::optional<HeldTask> reopened_;
    bool restored_ = false;
    Generation pageReads_;
    Lifetime life_;
};

}  // namespace vesk
