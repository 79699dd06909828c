#pragma once
// Taking a turn back: withdrawing a send (stopping it, undoing its changes and taking the turn or the
// thread away), and undoing and redoing a turn's changes, one undo at a time in a thread. It keeps
// which turns and threads are being undone, and reaches the hub's threads through `Host`. Main loop only.

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/changes/workspace_changes.h"
#include "core/threads/agent_thread.h"

namespace vesk {

class TurnUndo {
public:
    // The error's message for the caller, none on success.
    using Completion = std::function<void(std::optional<std::string> error)>;

    // What the undo asks of the hub.
    class Host {
    public:
        virtual ~Host() = default;
        virtual const AgentThread* hubThread(const std::string& threadID) const = 0;
        virtual bool threadIsBusy(const std::string& threadID) const = 0;
        virtual void stopThread(const std::string& threadID) = 0;
        // Keeps the changed thread, its time of change as it was.
        virtual void saveThread(AgentThread thread) = 0;
        virtual void removeThread(const std::string& threadID) = 0;
        // Starts the thread's next queued message, if `after` lets it go.
        virtual void deliverQueued(const std::string& threadID, AgentTurn::Status after) = 0;
    };

    TurnUndo(Host& host, const WorkspaceChanges& changes) : host_(host), changes_(changes) {}
    TurnUndo(const TurnUndo&) = delete;
    TurnUndo& operator=(const TurnUndo&) = delete;

    Published<std::set<std::string>> turnIDs;    // turns whose changes are being undone or redone
    Published<std::set<std::string>> threadIDs;  // their threads

    bool isUndoing(const std::string& threadID) const { return threadIDs.get().contains(threadID); }

    // Stops the thread, waits up to `timeout` for it to stop, undoes its last turn's changes and takes
    // that turn back, or the whole thread when it had no other.
    void withdraw(const std::string& threadID, std::chrono::milliseconds timeout, Completion done);
    void undo(const std::string& turnID, const std::string& threadID, Completion done) {
        change(turnID, threadID, true, std::move(done));
    }
    void redo(const std::string& turnID, const std::string& threadID, Completion done) {
        change(turnID, threadID, false, std::move(done));
    }

private:
    void change(const std::string& turnID, const std::string& threadID, bool isUndo, Completion done);
    void withdrawWhenFree(const std::string& threadID, std::chrono::steady_clock::time_point deadline, Completion done);
    void withdrawStopped(const std::string& threadID, Completion done);
    void mark(const std::string& turnID, const std::string& threadID, bool undoing);
    std::optional<AgentThread> copyOf(const std::string& threadID) const;

    Host& host_;
    const WorkspaceChanges& changes_;
    Lifetime life_;
};

}  // namespace vesk
