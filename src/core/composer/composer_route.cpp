// Where the task goes: the route preview, the destination and everything shown about it.
#include <algorithm>

#include <glib.h>

#include "core/composer/composer_model.h"
#include "core/files/project_folders.h"
#include "core/site/title_cleaner.h"
#include "core/startpagescreen/start_rows.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

bool blank(const std::string& text) { return unicode::trimmed(text).empty(); }

}  // namespace

TabPointer ComposerModel::page() const {
    auto window = browser_.lock();
    if (!window || window->surface.get() != BrowserSurface::browse) return nullptr;
    TabPointer active = window->active();
    if (!active || active->url.get().empty() || active->agentOwner) return nullptr;
    return active;
}

AgentProject ComposerModel::anywhereProject() const {
    return ProjectRouter::catchAllProject(workspace_.anywhere.root());
}

std::optional<AgentProject> ComposerModel::project(const std::string& id) const {
    if (id == workspace_.anywhere.root().string()) return anywhereProject();
    for (const auto& each : workspace_.projectLibrary.projects.get()) {
        if (each.path == id) return each;
    }
    return std::nullopt;
}

std::optional<AgentProject> ComposerModel::destinationProject() const {
    const AgentThread* thread = workspace_.actions.targetThread();
    if (thread && thread->kind == AgentThread::Kind::project) {
        if (workspace_.anywhere.contains(thread->projectPath)) return anywhereProject();
        auto id = workspace_.projectLibrary.projectID(thread->projectPath);
        return id ? project(*id) : std::nullopt;
    }
    const Destination& chosen = destination.get();
    if (chosen.kind == Destination::Kind::automatic) {
        auto state = displayedRouterState();
        if (auto routed = std::get_if<ProjectRouter::Routed>(&state)) return routed->project;
        return std::nullopt;
    }
    if (chosen.kind == Destination::Kind::page) return std::nullopt;
    return project(chosen.projectID);
}

std::optional<std::string> ComposerModel::destinationRefusal() const {
    std::string home = workspace_.runtime.home().string();
    if (const AgentThread* thread = workspace_.actions.targetThread())
        return thread->kind == AgentThread::Kind::project ? project_folders::refusal(thread->projectPath, home)
                                                          : std::nullopt;
    if (destination.get().kind != Destination::Kind::project) return std::nullopt;
    return project_folders::refusal(destination.get().projectID, home);
}

AgentProvider ComposerModel::provider() const {
    if (const AgentThread* thread = workspace_.actions.targetThread()) return thread->provider;
    auto target = destinationProject();
    if (target && target->path == workspace_.anywhere.root().string()) {
        return AnywhereWorkspace::provider(workspace_.provider.get(), workspace_.runtime.readyProviders());
    }
    return workspace_.provider.get();
}

bool ComposerModel::isPageQuestion() const {
    if (destination.get().kind == Destination::Kind::page) return true;
    if (destination.get().kind == Destination::Kind::automatic &&
        std::holds_alternative<ProjectRouter::Answer>(displayedRouterState())) {
        return true;
    }
    const AgentThread* thread = workspace_.actions.targetThread();
    return thread && thread->kind == AgentThread::Kind::page;
}

std::optional<ComposerModel::Problem> ComposerModel::problem() const {
    AgentProvider chosen = provider();
    std::optional<std::string> hint;
    // An automatic pick names the tools the user has, not only the one it fell back on.
    if (!workspace_.actions.targetThread() && !workspace_.intelligenceSettings.taskProvider.get())
        hint = Problem::automaticSignInHint(workspace_.runtime.providers.get());
    if (auto agents = Problem::agentProblem(workspace_.runtime, chosen, hint)) return agents;
    if (auto refusal = destinationRefusal())
        return Problem{Problem::Kind::projectRefused, chosen, std::nullopt, *refusal};
    bool hasText = !blank(text.get());
    const AgentThread* thread = workspace_.actions.targetThread();
    if (isOffline.get() && hasText && (thread || destination.get().kind == Destination::Kind::page)) {
        return Problem{Problem::Kind::offlineConversation};
    }
    if (!thread && destination.get().kind == Destination::Kind::automatic) {
        if (isOffline.get() && hasText) return Problem{Problem::Kind::offline};
        if (std::holds_alternative<ProjectRouter::Failed>(displayedRouterState()) &&
            (routerHoldsPreview() || waitingForRoute.get() || preview_.failed())) {
            return Problem{Problem::Kind::routerUnreachable};
        }
    }
    return std::nullopt;
}

bool ComposerModel::isChoosingFromList() const {
    return std::holds_alternative<ProjectRouter::Choice>(displayedRouterState()) && !workspace_.actions.targetThread();
}

std::optional<std::string> ComposerModel::reason(const std::string& id) const {
    for (const auto& candidate : candidates.get()) {
        if (candidate.id() == id) return candidate.reason.empty() ? std::nullopt : std::optional(candidate.reason);
    }
    return std::nullopt;
}

ComposerModel::RouteDisplay::Value ComposerModel::routeDisplay() const {
    using RD = RouteDisplay;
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
    auto pageDisplay = [this](std::optional<std::string> why) {
        RD::Page shown{"", std::nullopt, std::move(why)};
        if (TabPointer tab = page()) {
            shown.title = TitleCleaner::clean(tab->title.get(), std::optional<std::string_view>(tab->url.get()));
            shown.url = tab->url.get();
        }
        return shown;
    };
    const Destination& chosen = destination.get();
    auto state = displayedRouterState();
    if (chosen.kind == Destination::Kind::page) return pageDisplay(std::nullopt);
    if (chosen.kind == Destination::Kind::project) {
        const auto& list = candidates.get();
        bool listed = std::any_of(list.begin(), list.end(), [&](const auto& c) { return c.id() == chosen.projectID; });
        if (auto choice = std::get_if<ProjectRouter::Choice>(&state); choice && listed) {
            return RD::Clarify{choice->message, list, chosen.projectID, choice->isSearchingDeeper, choice->canSearchDeeper,
                               choice->problem};
        }
        if (auto found = project(chosen.projectID)) {
            std::vector<RouteCandidate> others;
            for (const auto& c : list) {
                if (c.id() != chosen.projectID) others.push_back(c);
            }
            return RD::Chosen{*found, reason(chosen.projectID), others};
        }
        return RD::Idle{};
    }
    if (waitingForRoute.get()) return RD::Choosing{};
    if (std::holds_alternative<ProjectRouter::Routing>(state)) return RD::Choosing{};
    if (auto routed = std::get_if<ProjectRouter::Routed>(&state)) {
        return RD::Routed{RouteCandidate{routed->project, routed->reason}, routed->alternates, routed->confidence < 0.75};
    }
    if (auto choice = std::get_if<ProjectRouter::Choice>(&state)) {
        return RD::Clarify{choice->message, choice->candidates, std::nullopt, choice->isSearchingDeeper,
                           choice->canSearchDeeper, choice->problem};
    }
    if (auto answer = std::get_if<ProjectRouter::Answer>(&state)) return pageDisplay(answer->reason);
    return RD::Idle{};
}

std::vector<AgentProject> ComposerModel::recentProjects() const {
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

std::vector<AgentProject> ComposerModel::pickable() const {
    const auto& list = candidates.get();
    if (list.empty()) {
        return destination.get().kind == Destination::Kind::automatic ? recentProjects() : std::vector<AgentProject>{};
    }
    std::vector<AgentProject> projects;
    for (const auto& c : list) projects.push_back(c.project);
    const Destination& chosen = destination.get();
    if (chosen.kind == Destination::Kind::project && !isChoosingFromList()) {
        auto found = std::find_if(projects.begin(), projects.end(), [&](const auto& p) { return p.path == chosen.projectID; });
        if (found != projects.end()) std::rotate(projects.begin(), found, found + 1);
    }
    return projects;
}

void ComposerModel::choose(const AgentProject& chosen) {
    bool sends = std::exchange(sendsOnChoice_, false);
    setChosen(chosen);
    if (sends && !blank(text.get())) send(opensThread.get());
}

void ComposerModel::openPickerToSend() {
    sendsOnChoice_ = true;
    pickerOpen.set(true);
}

void ComposerModel::setChosen(const AgentProject& chosen) {
    pickerOpen.set(false);
    if (workspace_.actions.targetThread()) workspace_.targetThreadID.set(std::nullopt);
    setDestination(Destination::project(chosen.path));
    if (auto routed = std::get_if<ProjectRouter::Routed>(&workspace_.router.state.get());
        routed && routed->needsConfirmation) {
        workspace_.router.showChoices();
    }
    focusRequest.set(focusRequest.get() + 1);
}

void ComposerModel::pick(int number) {
    auto list = pickable();
    if (number < 1 || number > static_cast<int>(list.size())) return;
    choose(list[static_cast<std::size_t>(number - 1)]);
}

void ComposerModel::cycle(bool forward) {
    std::vector<AgentProject> list;
    if (!candidates.get().empty()) {
        for (const auto& c : candidates.get()) list.push_back(c.project);
    } else {
        list = pickable();
    }
    if (list.empty()) {
        pickerOpen.set(true);
        return;
    }
    std::optional<std::size_t> current;
    auto indexOf = [&](const std::string& path) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].path == path) return i;
        }
        return std::nullopt;
    };
    if (destination.get().kind == Destination::Kind::project) {
        current = indexOf(destination.get().projectID);
    } else {
        auto shown = displayedRouterState();
        if (auto routed = std::get_if<ProjectRouter::Routed>(&shown)) current = indexOf(routed->project.path);
    }
    std::size_t next;
    if (!current) {
        next = forward ? 0 : list.size() - 1;
    } else if (forward) {
        next = (*current + 1) % list.size();
    } else {
        next = (*current + list.size() - 1) % list.size();
    }
    setChosen(list[next]);
}

void ComposerModel::destinationChanged(const Destination&) {
    if (resetting_) return;
    const Destination& now = destination.get();
    if (now.kind == Destination::Kind::automatic) return;
    if (now.kind == Destination::Kind::page) {
        cancelPreview();
        return;
    }
    const auto& list = candidates.get();
    if (std::any_of(list.begin(), list.end(), [&](const auto& c) { return c.id() == now.projectID; })) {
        preview_.stopTimer();
        waitingForRoute.set(false);
        sendDeadline_.cancel();
    } else {
        cancelPreview();
    }
    access_.keepToConsent();
}

void ComposerModel::abandonPendingChoice() {
    if (routerHoldsPreview() || awaitingDispatch_ || !held_.empty()) return;
    const auto& state = workspace_.router.state.get();
    if (std::holds_alternative<ProjectRouter::Routed>(state) || std::holds_alternative<ProjectRouter::Choice>(state) ||
        std::holds_alternative<ProjectRouter::Answer>(state) || std::holds_alternative<ProjectRouter::Failed>(state)) {
        workspace_.router.cancel();
    }
}

std::string ComposerModel::shortName(const std::string& name) {
    if (graphemes::count(name) <= 24) return name;
    return std::string(graphemes::prefix(name, 12)) + "…" + std::string(graphemes::suffix(name, 11));
}

std::string ComposerModel::sendTitle(bool docked) const {
    const auto& state = workspace_.router.state.get();
    if (auto routed = std::get_if<ProjectRouter::Routed>(&state); routed && routed->needsConfirmation) return "Allow edits";
    if (isPageQuestion()) return "Ask";
    const Destination& chosen = destination.get();
    if (chosen.kind == Destination::Kind::project) {
        if (!docked && !isChoosingFromList()) return "Send";
        if (auto found = project(chosen.projectID)) return "Send to " + shortName(found->name);
    }
    if (docked && chosen.kind == Destination::Kind::automatic) {
        auto shown = displayedRouterState();
        if (auto routed = std::get_if<ProjectRouter::Routed>(&shown)) return "Send to " + shortName(routed->project.name);
    }
    return "Send";
}

bool ComposerModel::canSend() const {
    if (blank(text.get())) return false;
    if (auto found = problem()) {
        using K = Problem::Kind;
        if (found->kind == K::agentMissing || found->kind == K::agentNotReady || found->kind == K::noAgents ||
            found->kind == K::offlineConversation || found->kind == K::projectRefused) {
            return false;
        }
    }
    if (auto routed = std::get_if<ProjectRouter::Routed>(&workspace_.router.state.get());
        routed && routed->needsConfirmation) {
        return true;
    }
    if (workspace_.actions.targetThread()) return true;
    if (destination.get().kind == Destination::Kind::automatic) return !isOffline.get() && !isChoosingFromList();
    return true;
}

std::optional<std::string> ComposerModel::chosenProject() const {
    const Destination& chosen = destination.get();
    return chosen.kind == Destination::Kind::project ? std::optional(chosen.projectID) : std::nullopt;
}

std::optional<std::string> ComposerModel::shownProject() const {
    auto routed = std::get_if<ProjectRouter::Routed>(&workspace_.router.state.get());
    return routed && previewMatchesText() ? std::optional(routed->project.path) : std::nullopt;
}

void ComposerModel::setProvider(AgentProvider chosen) { workspace_.provider.set(chosen); }

void ComposerModel::continueThread(const std::optional<AgentThread>& thread) {
    access_.forgetChoice();
    if (thread) {
        workspace_.targetThreadID.set(thread->id);
        workspace_.hub.selectedThreadID.set(thread->id);
        access_.followThread();
    } else {
        workspace_.targetThreadID.set(std::nullopt);
    }
    access_.keepToConsent();
    focusRequest.set(focusRequest.get() + 1);
}

std::vector<AgentThread> ComposerModel::recentThreads() const {
    auto target = destinationProject();
    if (!target) return {};
    auto list = workspace_.actions.threads(*target);
    if (list.size() > 5) list.resize(5);
    return list;
}

std::optional<MapRoute> ComposerModel::mapRoute() const {
    auto target = destinationProject();
    if (target && target->path == workspace_.anywhere.root().string()) return std::nullopt;
    auto shown = routeDisplay();
    auto paths = [](const std::vector<RouteCandidate>& list, const std::optional<std::string>& except) {
        std::vector<std::string> ids;
        for (const auto& c : list) {
            if (!except || c.id() != *except) ids.push_back(c.id());
        }
        return ids;
    };
    if (auto routed = std::get_if<RouteDisplay::Routed>(&shown)) return MapRoute{routed->best.id(), paths(routed->alternates, std::nullopt)};
    if (auto chosen = std::get_if<RouteDisplay::Chosen>(&shown)) return MapRoute{chosen->project.path, paths(chosen->others, std::nullopt)};
    if (auto clarify = std::get_if<RouteDisplay::Clarify>(&shown)) return MapRoute{clarify->picked, paths(clarify->candidates, clarify->picked)};
    if (auto confirm = std::get_if<RouteDisplay::Confirm>(&shown)) return MapRoute{confirm->project.path, {}};
    return std::nullopt;
}

void ComposerModel::publishMapRoute() {
    std::optional<MapRoute> route = presentation.get() == Presentation::docked ? mapRoute() : std::nullopt;
    workspace_.projectsScreen.routePreview.set(route);
}

// The preview.

void ComposerModel::schedulePreview(bool immediately) {
    preview_.stopTimer();
    if (presentation.get() == Presentation::startPage || workspace_.actions.targetThread() ||
        destination.get().kind != Destination::Kind::automatic || words(text.get()) < 3 || isOffline.get()) {
        return;
    }
    if (auto found = problem()) {
        using K = Problem::Kind;
        if (found->kind == K::agentMissing || found->kind == K::agentNotReady || found->kind == K::noAgents ||
            found->kind == K::offlineConversation) {
            return;
        }
    }
    if (previewMatchesText()) return;
    auto delay = std::chrono::milliseconds(immediately ? 0 : static_cast<int>(timing.routeDelay * 1000));
    preview_.schedule(delay, [this] { startPreview(); });
}

void ComposerModel::startPreview() {
    if (presentation.get() == Presentation::startPage || workspace_.actions.targetThread() ||
        destination.get().kind != Destination::Kind::automatic) {
        return;
    }
    if (blank(text.get()) || previewMatchesText()) return;
    preview_.start(makeRequest(), chips.get());
}

void ComposerModel::cancelPreview() {
    sendDeadline_.cancel();
    waitingForRoute.set(false);
    candidates.set({});
    preview_.clear();
}

void ComposerModel::routerChanged(const ProjectRouter::State& state) {
    announceChange();
    if (auto routed = std::get_if<ProjectRouter::Routed>(&state)) {
        if (!routerHoldsPreview()) return;
        preview_.settle(state);
        std::vector<RouteCandidate> list{RouteCandidate{routed->project, routed->reason}};
        list.insert(list.end(), routed->alternates.begin(), routed->alternates.end());
        candidates.set(list);
        announce("To " + routed->project.name + ". " + routed->reason);
        if (waitingForRoute.get()) sendAfterRouteShown();
    } else if (auto dispatched = std::get_if<ProjectRouter::Dispatched>(&state)) {
        if (awaitingDispatch_ || (lastSend.get() && !lastSend.get()->threadID)) threadStarted(dispatched->threadID, std::nullopt);
    } else if (auto choice = std::get_if<ProjectRouter::Choice>(&state)) {
        if (routerHoldsPreview()) preview_.settle(state);
        candidates.set(choice->candidates);
        if (waitingForRoute.get()) {
            waitingForRoute.set(false);
            sendDeadline_.cancel();
            sendsOnChoice_ = true;
        }
    } else if (std::holds_alternative<ProjectRouter::Answer>(state)) {
        if (!routerHoldsPreview()) return;
        preview_.settle(state);
        candidates.set({});
        if (waitingForRoute.get()) sendAfterRouteShown();
    } else if (auto failed = std::get_if<ProjectRouter::Failed>(&state)) {
        preview_.markFailed();
        if (waitingForRoute.get()) {
            waitingForRoute.set(false);
            sendDeadline_.cancel();
            openPickerToSend();
        }
        if (awaitingDispatch_) {
            auto entry = pendingSends_.find(*awaitingDispatch_);
            if (entry != pendingSends_.end()) {
                SentTask sent = entry->second.sent;
                awaitingDispatch_.reset();
                setLastSend(std::nullopt);
                undoTimer_.cancel();
                reopen(sent, failed->message);
            }
        }
    }
}

}  // namespace vesk
