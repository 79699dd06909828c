// Where the task goes and what is shown about it.
#include "core/composer/composer_route.h"

#include <algorithm>
#include <set>

#include "core/files/project_folders.h"
#include "core/site/title_cleaner.h"
#include "core/startpagescreen/start_rows.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

bool blank(const std::string& text) { return unicode::trimmed(text).empty(); }

}  // namespace

// Gives null when the window is gone, shows another surface, or its active tab has no address yet
// or belongs to an agent. Callers need to test only the pointer.
TabPointer ComposerRoute::page() const {
    auto window = note_.window.lock();
    if (!window || window->surface.get() != BrowserSurface::browse) return nullptr;
    TabPointer active = window->active();
    if (!active || active->url.get().empty() || active->agentOwner) return nullptr;
    return active;
}

AgentProject ComposerRoute::anywhereProject() const {
    return ProjectRouter::catchAllProject(workspace_.anywhere.root());
}

// The catch-all folder is matched first because it is made from the workspace's root, not looked
// up among the library's projects.
std::optional<AgentProject> ComposerRoute::project(const std::string& id) const {
    if (id == workspace_.anywhere.root().string()) return anywhereProject();
    for (const auto& each : workspace_.projectLibrary.projects.get()) {
        if (each.path == id) return each;
    }
    return std::nullopt;
}

// A project thread being followed up wins over the destination picked in the note. For a page
// thread the note's destination still decides.
std::optional<AgentProject> ComposerRoute::destinationProject() const {
    const AgentThread* thread = workspace_.actions.targetThread();
    if (thread && thread->kind == AgentThread::Kind::project) {
        // Any path inside the catch-all folder counts as the catch-all project, so a thread in one
        // of its subfolders resolves to the root.
        if (workspace_.anywhere.contains(thread->projectPath)) return anywhereProject();
        auto id = workspace_.projectLibrary.projectID(thread->projectPath);
        return id ? project(*id) : std::nullopt;
    }
    const ComposerDestination& chosen = note_.destination.get();
    if (chosen.kind == ComposerDestination::Kind::automatic) {
        auto state = displayedRouterState();
        // Only a settled route names a project; while the router is routing, offering a choice or
        // answering, there is none.
        if (auto routed = std::get_if<ProjectRouter::Routed>(&state)) return routed->project;
        return std::nullopt;
    }
    if (chosen.kind == ComposerDestination::Kind::page) return std::nullopt;
    return project(chosen.projectID);
}

// A followed-up thread is judged by its own path and the picked project is then ignored. Page
// threads, page questions and automatic routing have no folder to refuse here.
std::optional<std::string> ComposerRoute::destinationRefusal() const {
    std::string home = workspace_.runtime.home().string();
    if (const AgentThread* thread = workspace_.actions.targetThread())
        return thread->kind == AgentThread::Kind::project ? project_folders::refusal(thread->projectPath, home)
                                                          : std::nullopt;
    if (note_.destination.get().kind != ComposerDestination::Kind::project) return std::nullopt;
    return project_folders::refusal(note_.destination.get().projectID, home);
}

// A thread keeps the agent it was started with. The catch-all folder picks with the ready agents
// in view, and other destinations take the workspace's agent.
AgentProvider ComposerRoute::provider() const {
    if (const AgentThread* thread = workspace_.actions.targetThread()) return thread->provider;
    auto target = destinationProject();
    if (target && target->path == workspace_.anywhere.root().string()) {
        return AnywhereWorkspace::provider(workspace_.provider.get(), workspace_.runtime.readyProviders());
    }
    return workspace_.provider.get();
}

// True for a picked page, for an automatic route the router chose to answer, and for a follow-up
// to a page thread. The router's state counts only under automatic, so a leftover answer does not
// affect a picked project.
bool ComposerRoute::isPageQuestion() const {
    if (note_.destination.get().kind == ComposerDestination::Kind::page) return true;
    if (note_.destination.get().kind == ComposerDestination::Kind::automatic &&
        std::holds_alternative<ProjectRouter::Answer>(displayedRouterState())) {
        return true;
    }
    const AgentThread* thread = workspace_.actions.targetThread();
    return thread && thread->kind == AgentThread::Kind::page;
}

// The first problem found is the one shown, so the order is the priority: the agent, then a
// refused folder, then being offline, then the router. An offline note without text reports no
// offline problem.
std::optional<ComposerProblem> ComposerRoute::problem() const {
    AgentProvider chosen = provider();
    std::optional<std::string> hint;
    // An automatic pick names the tools the user has, not only the one it fell back on.
    if (!workspace_.actions.targetThread() && !workspace_.intelligenceSettings.taskProvider.get())
        hint = ComposerProblem::automaticSignInHint(workspace_.runtime.providers.get());
    if (auto agents = ComposerProblem::agentProblem(workspace_.runtime, chosen, hint)) return agents;
    if (auto refusal = destinationRefusal())
        return ComposerProblem{ComposerProblem::Kind::projectRefused, chosen, std::nullopt, *refusal};
    bool hasText = !blank(note_.text.get());
    const AgentThread* thread = workspace_.actions.targetThread();
    // Follow-ups and page questions get their own offline kind, which canSend treats as blocking.
    if (note_.isOffline.get() && hasText &&
        (thread || note_.destination.get().kind == ComposerDestination::Kind::page)) {
        return ComposerProblem{ComposerProblem::Kind::offlineConversation};
    }
    if (!thread && note_.destination.get().kind == ComposerDestination::Kind::automatic) {
        if (note_.isOffline.get() && hasText) return ComposerProblem{ComposerProblem::Kind::offline};
        // A failed route is reported only while the preview holds or has failed, or a send is
        // waiting for the route; otherwise the failure stays quiet.
        if (std::holds_alternative<ProjectRouter::Failed>(displayedRouterState()) &&
            (note_.preview.holds() || note_.waitingForRoute.get() || note_.preview.failed())) {
            return ComposerProblem{ComposerProblem::Kind::routerUnreachable};
        }
    }
    return std::nullopt;
}

// A followed-up thread already has its destination, so a choice left in the router's state does
// not count.
bool ComposerRoute::isChoosingFromList() const {
    return std::holds_alternative<ProjectRouter::Choice>(displayedRouterState()) && !workspace_.actions.targetThread();
}

std::optional<std::string> ComposerRoute::reason(const std::string& id) const {
    for (const auto& candidate : note_.candidates.get()) {
        if (candidate.id() == id) return candidate.reason.empty() ? std::nullopt : std::optional(candidate.reason);
    }
    return std::nullopt;
}

// Goes from the most pressing state to the least: a confirmation, a followed-up thread, the picked
// destination, and last what automatic routing shows. Each step returns, so moving one changes
// what hides what.
ComposerRoute::Display::Value ComposerRoute::display() const {
    using RD = Display;
    // Reads the router's own state, not the preview's version of it, so a pending confirmation
    // shows whatever the preview displays.
    if (auto routed = std::get_if<ProjectRouter::Routed>(&workspace_.router.state.get());
        routed && routed->needsConfirmation) {
        return RD::Confirm{routed->project, routed->reason};
    }
    if (const AgentThread* thread = workspace_.actions.targetThread()) {
        RD::Continuing continuing{thread->title, workspace_.actions.destinationName(*thread), "",
                                  thread->kind == AgentThread::Kind::page};
        continuing.projectKey = ProjectsToday::key(*thread);
        return continuing;
    }
    // Shared by a picked page and a router's answer. With no usable front tab, the title is empty
    // and there is no address.
    auto pageDisplay = [this](std::optional<std::string> why) {
        RD::Page shown{"", std::nullopt, std::move(why)};
        if (TabPointer tab = page()) {
            shown.title = TitleCleaner::clean(tab->title.get(), std::optional<std::string_view>(tab->url.get()));
            shown.url = tab->url.get();
        }
        return shown;
    };
    const ComposerDestination& chosen = note_.destination.get();
    auto state = displayedRouterState();
    if (chosen.kind == ComposerDestination::Kind::page) return pageDisplay(std::nullopt);
    if (chosen.kind == ComposerDestination::Kind::project) {
        const auto& list = note_.candidates.get();
        bool listed = std::any_of(list.begin(), list.end(), [&](const auto& c) { return c.id() == chosen.projectID; });
        // Picking one of the router's choices keeps the choice list on show with the pick marked.
        // A project from elsewhere goes on to the plain chosen display.
        if (auto choice = std::get_if<ProjectRouter::Choice>(&state); choice && listed) {
            return RD::Clarify{choice->message, list, chosen.projectID, choice->isSearchingDeeper, choice->canSearchDeeper,
                               choice->problem};
        }
        // The other candidates are listed without the chosen one: with A, B and C and B chosen, A
        // and C remain. An id that no longer resolves falls through to idle.
        if (auto found = project(chosen.projectID)) {
            std::vector<RouteCandidate> others;
            for (const auto& c : list) {
                if (c.id() != chosen.projectID) others.push_back(c);
            }
            return RD::Chosen{*found, reason(chosen.projectID), others};
        }
        return RD::Idle{};
    }
    // A send waiting for its route shows as choosing, whatever state the preview displays.
    if (note_.waitingForRoute.get()) return RD::Choosing{};
    if (std::holds_alternative<ProjectRouter::Routing>(state)) return RD::Choosing{};
    if (auto routed = std::get_if<ProjectRouter::Routed>(&state)) {
        // The route is marked uncertain below 0.75: 0.74 is uncertain, 0.75 is not.
        return RD::Routed{RouteCandidate{routed->project, routed->reason}, routed->alternates, routed->confidence < 0.75};
    }
    if (auto choice = std::get_if<ProjectRouter::Choice>(&state)) {
        return RD::Clarify{choice->message, choice->candidates, std::nullopt, choice->isSearchingDeeper,
                           choice->canSearchDeeper, choice->problem};
    }
    if (auto answer = std::get_if<ProjectRouter::Answer>(&state)) return pageDisplay(answer->reason);
    return RD::Idle{};
}

// At most three projects: first those of the threads, in the hub's order, then the library's own
// order fills the rest. Threads in A, A and B with a library of A, B, C and D give A, B, C.
std::vector<AgentProject> ComposerRoute::recentProjects() const {
    std::vector<AgentProject> list;
    std::set<std::string> met;
    const auto& available = workspace_.projectLibrary.availableProjectIDs.get();
    auto byPath = [&](const std::string& path) -> std::optional<AgentProject> {
        for (const auto& each : workspace_.projectLibrary.projects.get()) {
            if (each.path == path) return each;
        }
        return std::nullopt;
    };
    for (const auto& thread : workspace_.hub.threads.get()) {
        if (list.size() >= 3) break;
        if (thread.kind == AgentThread::Kind::page) continue;
        auto id = workspace_.projectLibrary.projectID(thread.projectPath);
        // The met set is shared by both loops, so a project with several threads, or one already
        // added from a thread, appears once. Unavailable projects are skipped in both.
        if (!id || !available.contains(*id) || met.contains(*id)) continue;
        met.insert(*id);
        if (auto found = byPath(*id)) list.push_back(*found);
    }
    for (const auto& each : workspace_.projectLibrary.projects.get()) {
        if (list.size() >= 3) break;
        if (!available.contains(each.path) || met.contains(each.path)) continue;
        met.insert(each.path);
        list.push_back(each);
    }
    return list;
}

// Without candidates, recent projects stand in, but only under automatic; a picked page or project
// then offers nothing more to pick.
std::vector<AgentProject> ComposerRoute::pickable() const {
    const auto& list = note_.candidates.get();
    if (list.empty()) {
        return note_.destination.get().kind == ComposerDestination::Kind::automatic ? recentProjects()
                                                                                    : std::vector<AgentProject>{};
    }
    std::vector<AgentProject> projects;
    for (const auto& c : list) projects.push_back(c.project);
    const ComposerDestination& chosen = note_.destination.get();
    // The chosen project moves to the front and the others keep their order: A, B, C with B chosen
    // becomes B, A, C. While the user picks from the router's choices the rows stay where they
    // are.
    if (chosen.kind == ComposerDestination::Kind::project && !isChoosingFromList()) {
        auto found = std::find_if(projects.begin(), projects.end(), [&](const auto& p) { return p.path == chosen.projectID; });
        if (found != projects.end()) std::rotate(projects.begin(), found, found + 1);
    }
    return projects;
}

// Counts graphemes, so an accented letter or an emoji is not cut apart. A longer name becomes 12
// from the start, the ellipsis and 11 from the end, again 24; a name of exactly 24 stays whole.
std::string ComposerRoute::shortName(const std::string& name) {
    if (graphemes::count(name) <= 24) return name;
    return std::string(graphemes::prefix(name, 12)) + "…" + std::string(graphemes::suffix(name, 11));
}

// Checks the confirmation first, as display does, so the button and the route line agree. A page
// question comes next, before the destination's name is considered.
std::string ComposerRoute::sendTitle(bool docked) const {
    const auto& state = workspace_.router.state.get();
    if (auto routed = std::get_if<ProjectRouter::Routed>(&state); routed && routed->needsConfirmation) return "Allow edits";
    if (isPageQuestion()) return "Ask";
    const ComposerDestination& chosen = note_.destination.get();
    if (chosen.kind == ComposerDestination::Kind::project) {
        // A picked project is named on the button only when the note is docked or the user is
        // choosing from the list. A project that cannot be found leaves the plain title.
        if (!docked && !isChoosingFromList()) return "Send";
        if (auto found = project(chosen.projectID)) return "Send to " + shortName(found->name);
    }
    if (docked && chosen.kind == ComposerDestination::Kind::automatic) {
        auto shown = displayedRouterState();
        if (auto routed = std::get_if<ProjectRouter::Routed>(&shown)) return "Send to " + shortName(routed->project.name);
    }
    return "Send";
}

// Not each problem blocks sending: an unreachable router passes the list below, and being offline
// under automatic is refused further down.
bool ComposerRoute::canSend() const {
    if (blank(note_.text.get())) return false;
    if (auto found = problem()) {
        using K = ComposerProblem::Kind;
        if (found->kind == K::agentMissing || found->kind == K::agentNotReady || found->kind == K::noAgents ||
            found->kind == K::offlineConversation || found->kind == K::projectRefused) {
            return false;
        }
    }
    // A pending confirmation can be sent before the destination is looked at, since pressing send
    // is how the edits are allowed.
    if (auto routed = std::get_if<ProjectRouter::Routed>(&workspace_.router.state.get());
        routed && routed->needsConfirmation) {
        return true;
    }
    if (workspace_.actions.targetThread()) return true;
    // Automatic needs the router, so it cannot send offline, and it waits while the user still has
    // to pick from a choice. A picked page or project needs neither check.
    if (note_.destination.get().kind == ComposerDestination::Kind::automatic)
        return !note_.isOffline.get() && !isChoosingFromList();
    return true;
}

// The first five threads of the destination project, in the order the workspace's actions give
// them.
std::vector<AgentThread> ComposerRoute::recentThreads() const {
    auto target = destinationProject();
    if (!target) return {};
    auto list = workspace_.actions.threads(*target);
    if (list.size() > 5) list.resize(5);
    return list;
}

// Built from display, so the map and the route line show the same projects. The catch-all folder
// gives no route, and neither do the page, continuing, idle and choosing displays.
std::optional<MapRoute> ComposerRoute::mapRoute() const {
    auto target = destinationProject();
    if (target && target->path == workspace_.anywhere.root().string()) return std::nullopt;
    auto shown = display();
    auto paths = [](const std::vector<RouteCandidate>& list, const std::optional<std::string>& except) {
        std::vector<std::string> ids;
        for (const auto& c : list) {
            // Leaves the picked project out of the others: A, B and C with B picked give B as the
            // route and A and C beside it. With nothing picked, all candidates are listed.
            if (!except || c.id() != *except) ids.push_back(c.id());
        }
        return ids;
    };
    if (auto routed = std::get_if<Display::Routed>(&shown))
        return MapRoute{routed->best.id(), paths(routed->alternates, std::nullopt)};
    if (auto chosen = std::get_if<Display::Chosen>(&shown))
        return MapRoute{chosen->project.path, paths(chosen->others, std::nullopt)};
    if (auto clarify = std::get_if<Display::Clarify>(&shown))
        return MapRoute{clarify->picked, paths(clarify->candidates, clarify->picked)};
    if (auto confirm = std::get_if<Display::Confirm>(&shown)) return MapRoute{confirm->project.path, {}};
    return std::nullopt;
}

}  // namespace vesk
