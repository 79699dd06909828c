#pragma once
// The tasks the note sent that are still in its hands: each one until its thread starts or it comes
// back to the note, the one a router works out the destination of, and the last one while it can be
// undone. Main loop only.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/composer/composer_records.h"
#include "core/composer/send_flight_center.h"
#include "core/records/agent_types.h"

namespace vesk {

// What the note knew of a task when it sent it.
struct ComposerSendContext {
    ComposerDraft draft;
    std::optional<AgentProject> project;
    bool isPageQuestion = false;
    std::string text;
};

class SentTasks {
public:
    struct Pending {
        ComposerSentTask sent;
        ComposerSendContext context;
        NoteFrame frame;  // where the paper slip leaves from
    };

    // `undoableThread` is the flight's: the thread of the send that can be undone.
    explicit SentTasks(Published<std::optional<std::string>>& undoableThread) : undoableThread_(undoableThread) {}
    SentTasks(const SentTasks&) = delete;
    SentTasks& operator=(const SentTasks&) = delete;

    // The send that can be undone, until its window ends.
    Published<std::optional<ComposerSentTask>> last;

    // Keeps `pending` until its thread starts. An undoable one is the last send for `window`, after
    // which `ended` runs; any other ends the last send's window.
    void add(Pending pending, bool undoable, std::chrono::milliseconds window, std::function<void()> ended);
    // The pending send, taken out.
    std::optional<Pending> take(const std::string& id);
    const Pending* find(const std::string& id) const;
    void forget(const std::string& id) { pending_.erase(id); }
    // Ends the last send's window early: its task came back or was withdrawn.
    void endUndo();
    void endUndo(const std::string& id);
    // The last send's thread, once it started; another send's thread leaves it.
    void started(const std::string& threadID, const std::optional<std::string>& sentID);

    // The send the router is still to dispatch (or the held queue to start).
    const std::optional<std::string>& awaiting() const { return awaiting_; }
    void await(const std::string& id) { awaiting_ = id; }
    void stopAwaiting() { awaiting_.reset(); }
    void stopAwaiting(const std::string& id);

    void clear();

private:
    void setLast(std::optional<ComposerSentTask> value);

    Published<std::optional<std::string>>& undoableThread_;
    std::map<std::string, Pending> pending_;
    std::optional<std::string> awaiting_;
    OwnedTimer undoTimer_;
};

}  // namespace vesk
