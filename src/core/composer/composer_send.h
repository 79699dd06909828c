#pragma once
// The road of a typed task: from Return to a routed or committed thread, a reply or a held task,
// with five seconds to undo. It reads the note through `Note`, keeps the tasks still in its hands
// and the wait for a route, and asks the note through `Host` for the router's request, to clear
// itself after a send and to take a task's draft back. Main loop only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/composer/composer_access.h"
#include "core/composer/composer_drafts.h"
#include "core/composer/composer_records.h"
#include "core/composer/composer_route.h"
#include "core/composer/composer_services.h"
#include "core/composer/composer_workspace.h"
#include "core/composer/held_task_queue.h"
#include "core/composer/route_preview.h"
#include "core/composer/send_flight_center.h"
#include "core/composer/sent_tasks.h"
#include "core/routing/project_router.h"
#include "core/threads/agent_hub.h"

namespace vesk {

// What the send uses of the workspace and of the note's parts that keep a task's access and hold it
// while offline.
struct ComposerSendServices {
    ProjectRouter& router;
    AgentHub& hub;
    ComposerActions& actions;
    ModelInputFilter& inputFilter;
    const Published<bool>& allowWebsiteInteraction;
    Published<std::optional<std::string>>& targetThreadID;
    Published<std::optional<std::string>>& error;
    ComposerAccess& access;
    HeldTaskQueue& held;
};

class ComposerSend {
public:
    using Clock = std::function<Date()>;

    // The note's fields the send reads and the few it sets while a send waits.
    struct Note {
        const Published<std::string>& text;
        const Published<ComposerDestination>& destination;
        const Published<std::vector<ComposerChip>>& chips;
        const Published<std::vector<RouteCandidate>>& candidates;
        const Published<ComposerPresentation>& presentation;
        const Published<bool>& isOffline;
        Published<bool>& waitingForRoute;
        Published<bool>& opensThread;
        Published<bool>& pickerOpen;
        Published<std::int64_t>& focusRequest;
        RoutePreview& preview;
        const ComposerRoute& route;
        const ComposerDrafts& drafts;
        SendFlightCenter& flight;
        const ComposerTiming& timing;
        // The note's replaceable services and clock, read at each use.
        const std::shared_ptr<AtWorkRows>& tray;
        const std::function<bool()>& reduceMotion;
        const Clock& now;
    };

    // What the send asks of the note.
    class Host {
    public:
        virtual ~Host() = default;
        // The router's request for what the note holds now.
        virtual ProjectRouter::Request sendRequest() = 0;
        // The reading chip's block is still being built: the send goes once it is.
        virtual bool readingHoldsSend(bool openThread) = 0;
        // The note after a send: no text, chips or destination, its parts' state for it gone.
        virtual void clearAfterSend() = 0;
        // The sent task's draft back in the note where it was sent from, with the reason when one.
        virtual void reopenNote(const ComposerSentTask& sent, const std::optional<std::string>& message) = 0;
        virtual void announce(const std::string& message) = 0;
        // The last send's five seconds to undo ended.
        virtual void undoWindowEnded() = 0;
    };

    ComposerSend(Host& host, Note note, ComposerSendServices services);
    ComposerSend(const ComposerSend&) = delete;
    ComposerSend& operator=(const ComposerSend&) = delete;

    // The send that can be undone, until its window ends.
    Published<std::optional<ComposerSentTask>>& lastSend() { return sends_.last; }
    // The send the router is still to dispatch (or the held queue to start).
    const std::optional<std::string>& awaiting() const { return sends_.awaiting(); }

    void send(bool openThread);
    void allowEdits();
    void continueReadOnly();
    void answerWithoutProject();
    std::string answerWithoutProjectTitle() const;
    bool undoSend();

    // The picker opens; the project chosen in it sends the task.
    void openPickerToSend();
    // A send waits for the user's choice of project (a resend), until it is taken or dropped.
    void awaitChoice() { sendsOnChoice_ = true; }
    bool takeChoice() { return std::exchange(sendsOnChoice_, false); }
    void dropChoice() { sendsOnChoice_ = false; }
    // No send waits for a route any more.
    void stopWaiting();

    // What the router's answers mean for a send waiting on them.
    void routeShown();
    void choiceShown();
    void routeDispatched(const std::string& threadID);
    void routeFailed(const std::string& message);

    // What became of a held send.
    void threadStarted(const std::string& threadID, const std::optional<std::string>& sentID);
    void heldFailed(const ComposerSentTask& sent, const std::string& message);
    void heldReleased(const ComposerSentTask& sent, bool reopening);

    void shutdown();

private:
    ComposerSendContext sendContext() const;
    ComposerSentTask beginSend(const ComposerSendContext& context, bool undoable);
    void holdForNetwork(const ProjectRouter::Request& request, const AgentProject& project);
    void commitOrWait();
    void waitForRoute();
    void commitPreview();
    // The user's answer to "Allow edits in …?", then the send once the router dispatched it.
    void answerConfirmation(void (ProjectRouter::*answer)());
    void startRoute(const ProjectRouter::Destination& to);
    void sendFollowUp(const AgentThread& thread);
    void reopen(const ComposerSentTask& sent, const std::optional<std::string>& message);
    bool previewMatchesText() const { return note_.preview.matches(note_.text.get(), note_.chips.get()); }

    Host& host_;
    Note note_;
    ComposerSendServices services_;
    SentTasks sends_;
    OwnedTimer sendDeadline_;
    bool sendsOnChoice_ = false;
    Lifetime life_;
};

}  // namespace vesk
