#pragma once
// When the note asks the router about its text, what the router's answers do to the note, and the
// user's choice of project from the picker or by cycling. It reads the note through `Note` and sets
// a chosen destination and asks for the router's request through `Host`. Main loop only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/published.h"
#include "core/composer/composer_access.h"
#include "core/composer/composer_records.h"
#include "core/composer/composer_route.h"
#include "core/composer/composer_send.h"
#include "core/composer/held_task_queue.h"
#include "core/composer/route_preview.h"
#include "core/routing/project_router.h"

namespace vesk {

// What the note's routing uses of the workspace: the router, the target thread and the map's route line.
struct ComposerRoutingServices {
    ProjectRouter& router;
    ComposerActions& actions;
    Published<std::optional<std::string>>& targetThreadID;
    Published<std::optional<MapRoute>>& mapRoute;
};

class ComposerRouting {
public:
    // The note's fields the routing reads and the few it sets, and the parts it drives.
    struct Note {
        const Published<std::string>& text;
        const Published<ComposerDestination>& destination;
        const Published<std::vector<ComposerChip>>& chips;
        Published<std::vector<RouteCandidate>>& candidates;
        const Published<ComposerPresentation>& presentation;
        const Published<bool>& isOffline;
        const Published<bool>& opensThread;
        Published<bool>& pickerOpen;
        Published<std::int64_t>& focusRequest;
        RoutePreview& preview;
        const ComposerRoute& route;
        ComposerSend& send;
        const HeldTaskQueue& held;
        ComposerAccess& access;
        const ComposerTiming& timing;
    };

    class Host {
    public:
        virtual ~Host() = default;
        // The router's request for what the note holds now.
        virtual ProjectRouter::Request sendRequest() = 0;
        // Sets the note's destination with its reactions.
        virtual void chooseDestination(const ComposerDestination& destination) = 0;
        virtual void announce(const std::string& message) = 0;
    };

    ComposerRouting(Host& host, Note note, ComposerRoutingServices services)
        : host_(host), note_(note), services_(services) {}
    ComposerRouting(const ComposerRouting&) = delete;
    ComposerRouting& operator=(const ComposerRouting&) = delete;

    // Asks the router about the note's text after the typing pause (or at once), when it may pick.
    void schedulePreview(bool immediately);
    void cancelPreview();
    // What the router's new state means for the note.
    void routerChanged(const ProjectRouter::State& state);
    // The destination was set by hand.
    void destinationChanged();
    // Cancels the router's answer nothing waits for any more.
    void abandonPendingChoice();
    void publishMapRoute();

    // Sets the destination; after a send that found no route (or a resend) it also sends.
    void choose(const AgentProject& chosen);
    void pick(int number);
    void cycle(bool forward);

private:
    void startPreview();
    void setChosen(const AgentProject& chosen);
    bool previewMatchesText() const { return note_.preview.matches(note_.text.get(), note_.chips.get()); }

    Host& host_;
    Note note_;
    ComposerRoutingServices services_;
};

}  // namespace vesk
