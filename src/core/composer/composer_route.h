#pragma once
// Where the note's task goes and what is shown about it: the destination project, the agent, what
// keeps the task from going, the route line, the pickable projects and the send button's title.
// It reads the note's fields through `Note` and the workspace's models; it changes nothing. Main
// loop only.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/browser/browser_model.h"
#include "core/composer/composer_problem.h"
#include "core/composer/composer_records.h"
#include "core/composer/composer_workspace.h"
#include "core/composer/route_preview.h"

namespace vesk {

// What the note shows of the route.
struct ComposerRouteDisplay {
    struct Routed {
        RouteCandidate best;
        std::vector<RouteCandidate> alternates;
        bool uncertain = false;
        bool operator==(const Routed&) const = default;
    };
    struct Chosen {
        AgentProject project;
        std::optional<std::string> reason;
        std::vector<RouteCandidate> others;
        bool operator==(const Chosen&) const = default;
    };
    struct Page {
        std::string title;
        std::optional<std::string> url;
        std::optional<std::string> reason;
        bool operator==(const Page&) const = default;
    };
    struct Clarify {
        std::string message;
        std::vector<RouteCandidate> candidates;
        std::optional<std::string> picked;
        bool searchingDeeper = false;
        bool canSearchDeeper = false;
        std::optional<std::string> problem;
        bool operator==(const Clarify&) const = default;
    };
    struct Confirm {
        AgentProject project;
        std::string reason;
        bool operator==(const Confirm&) const = default;
    };
    struct Continuing {
        std::string title;
        std::string projectName;
        std::string projectKey;
        bool isPage = false;
        bool operator==(const Continuing&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Choosing {
        bool operator==(const Choosing&) const = default;
    };
    using Value = std::variant<Routed, Chosen, Page, Clarify, Confirm, Continuing, Idle, Choosing>;
};

class ComposerRoute {
public:
    // The note's fields the route is read from.
    struct Note {
        const Published<std::string>& text;
        const Published<ComposerDestination>& destination;
        const Published<std::vector<RouteCandidate>>& candidates;
        const Published<bool>& waitingForRoute;
        const Published<bool>& isOffline;
        const RoutePreview& preview;
        const std::weak_ptr<BrowserModel>& window;
    };

    using Display = ComposerRouteDisplay;

    ComposerRoute(Note note, const ComposerWorkspace& workspace) : note_(note), workspace_(workspace) {}
    ComposerRoute(const ComposerRoute&) = delete;
    ComposerRoute& operator=(const ComposerRoute&) = delete;

    // The front tab the task can be about: a page of the browse surface no agent drives.
    TabPointer page() const;
    AgentProject anywhereProject() const;
    // The library's project, or the catch-all folder, by its id.
    std::optional<AgentProject> project(const std::string& id) const;
    std::optional<AgentProject> destinationProject() const;
    // Why the chosen project or the thread followed up cannot be sent to; none when it can.
    std::optional<std::string> destinationRefusal() const;
    AgentProvider provider() const;
    bool isPageQuestion() const;
    std::optional<ComposerProblem> problem() const;
    Display::Value display() const;
    bool isChoosingFromList() const;
    std::optional<std::string> reason(const std::string& id) const;
    std::vector<AgentProject> recentProjects() const;
    std::vector<AgentProject> pickable() const;
    bool canSend() const;
    std::vector<AgentThread> recentThreads() const;
    std::optional<MapRoute> mapRoute() const;
    std::string sendTitle(bool docked) const;

    ProjectRouter::State displayedRouterState() const { return note_.preview.displayed(note_.waitingForRoute.get()); }
    // A name of up to 24 characters, or its ends around an ellipsis.
    static std::string shortName(const std::string& name);

private:
    Note note_;
    const ComposerWorkspace& workspace_;
};

}  // namespace vesk
