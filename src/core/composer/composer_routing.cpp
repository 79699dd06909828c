/*
 * Connects the note's text, the router's answers and the user's choice of project. Text goes
 * through schedulePreview() and startPreview() to the router, whose states come back through
 * routerChanged(), which updates the candidates and tells the note's send what happened. A project
 * picked by number goes through choose(), which can also send the task, while cycle() only moves
 * the destination. The preview and the candidates are shared by these paths, and cancelPreview()
 * drops both and ends a send's wait for them.
 */
#include "core/composer/composer_routing.h"

#include <algorithm>

#include "core/text/split.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

using Destination = ComposerDestination;

bool blankText(const std::string& text) { return unicode::trimmed(text).empty(); }
std::size_t wordCount(const std::string& text) { return text::words(text).size(); }

}  // namespace

void ComposerRouting::choose(const AgentProject& chosen) {
    // Taking the choice also clears it, so one waiting send goes out at most once, and send() can
    // set it again if it has to reopen the picker. It is used up even when the text is blank and
    // nothing is sent.
    bool sends = note_.send.takeChoice();
    setChosen(chosen);
    if (sends && !blankText(note_.text.get())) note_.send.send(note_.opensThread.get());
}

void ComposerRouting::setChosen(const AgentProject& chosen) {
    note_.pickerOpen.set(false);
    if (services_.actions.targetThread()) services_.targetThreadID.set(std::nullopt);
    host_.chooseDestination(Destination::project(chosen.path));
    // send() looks for a route needing confirmation before it looks at the destination. Left in
    // that state, the router's project would be confirmed instead of the chosen one.
    if (auto routed = std::get_if<ProjectRouter::Routed>(&services_.router.state.get());
        routed && routed->needsConfirmation) {
        services_.router.showChoices();
    }
    // A counter rather than a flag, so every choice publishes a new value.
    note_.focusRequest.set(note_.focusRequest.get() + 1);
}

void ComposerRouting::pick(int number) {
    auto list = note_.route.pickable();
    // Numbers count from 1: with three projects, 1 to 3 pick and 0 or 4 do nothing.
    if (number < 1 || number > static_cast<int>(list.size())) return;
    choose(list[static_cast<std::size_t>(number - 1)]);
}

void ComposerRouting::cycle(bool forward) {
    std::vector<AgentProject> list;
    if (!note_.candidates.get().empty()) {
        for (const auto& c : note_.candidates.get()) list.push_back(c.project);
    } else {
        list = note_.route.pickable();
    }
    if (list.empty()) {
        note_.pickerOpen.set(true);
        return;
    }
    std::optional<std::size_t> current;
    auto indexOf = [&](const std::string& path) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].path == path) return i;
        }
        return std::nullopt;
    };
    const Destination& destination = note_.destination.get();
    if (destination.kind == Destination::Kind::project) {
        current = indexOf(destination.projectID);
    } else {
        // Without a project set by hand, cycling starts from the project the route shows, if it is
        // in the list.
        auto shown = note_.route.displayedRouterState();
        if (auto routed = std::get_if<ProjectRouter::Routed>(&shown)) current = indexOf(routed->project.path);
    }
    std::size_t next;
    if (!current) {
        next = forward ? 0 : list.size() - 1;
    } else if (forward) {
        next = (*current + 1) % list.size();
    } else {
        // Adding the size first keeps the unsigned index from going below zero: in a list of
        // three, back from 0 gives (0 + 3 - 1) % 3 = 2.
        next = (*current + list.size() - 1) % list.size();
    }
    setChosen(list[next]);
}

void ComposerRouting::destinationChanged() {
    const Destination& now = note_.destination.get();
    if (now.kind == Destination::Kind::automatic) return;
    if (now.kind == Destination::Kind::page) {
        cancelPreview();
        return;
    }
    const auto& list = note_.candidates.get();
    // A project among the candidates keeps the preview, because send() can then commit it without
    // routing again. Any other project makes the preview useless.
    if (std::any_of(list.begin(), list.end(), [&](const auto& c) { return c.id() == now.projectID; })) {
        note_.preview.stopTimer();
        note_.send.stopWaiting();
    } else {
        cancelPreview();
    }
    note_.access.keepToConsent();
}

void ComposerRouting::abandonPendingChoice() {
    // An answer stays while a preview, an awaited send or a held task may still need it.
    if (note_.preview.holds() || note_.send.awaiting() || !note_.held.empty()) return;
    const auto& state = services_.router.state.get();
    if (std::holds_alternative<ProjectRouter::Routed>(state) || std::holds_alternative<ProjectRouter::Choice>(state) ||
        std::holds_alternative<ProjectRouter::Answer>(state) || std::holds_alternative<ProjectRouter::Failed>(state)) {
        services_.router.cancel();
    }
}

void ComposerRouting::publishMapRoute() {
    std::optional<MapRoute> route =
        note_.presentation.get() == ComposerPresentation::docked ? note_.route.mapRoute() : std::nullopt;
    services_.mapRoute.set(route);
}

// The preview.

void ComposerRouting::schedulePreview(bool immediately) {
    // Stopped before any check, so each call restarts the pause and an early return leaves no
    // older timer to fire.
    note_.preview.stopTimer();
    if (note_.presentation.get() == ComposerPresentation::startPage || services_.actions.targetThread() ||
        note_.destination.get().kind != Destination::Kind::automatic || wordCount(note_.text.get()) < 3 ||
        note_.isOffline.get()) {
        return;
    }
    // Only these four problems stop the question; with any other the router is still asked.
    if (auto found = note_.route.problem()) {
        using K = ComposerProblem::Kind;
        if (found->kind == K::agentMissing || found->kind == K::agentNotReady || found->kind == K::noAgents ||
            found->kind == K::offlineConversation) {
            return;
        }
    }
    if (previewMatchesText()) return;
    auto delay = std::chrono::milliseconds(immediately ? 0 : static_cast<int>(note_.timing.routeDelay * 1000));
    note_.preview.schedule(delay, [this] { startPreview(); });
}

void ComposerRouting::startPreview() {
    // Checked again because the note can change between scheduling and the timer.
    if (note_.presentation.get() == ComposerPresentation::startPage || services_.actions.targetThread() ||
        note_.destination.get().kind != Destination::Kind::automatic) {
        return;
    }
    if (blankText(note_.text.get()) || previewMatchesText()) return;
    note_.preview.start(host_.sendRequest(), note_.chips.get());
}

void ComposerRouting::cancelPreview() {
    note_.send.stopWaiting();
    note_.candidates.set({});
    note_.preview.clear();
}

void ComposerRouting::routerChanged(const ProjectRouter::State& state) {
    RoutePreview& preview = note_.preview;
    if (auto routed = std::get_if<ProjectRouter::Routed>(&state)) {
        if (!preview.holds()) return;
        preview.settle(state);
        // The routed project comes first, so cycling forward from it reaches the first alternate.
        std::vector<RouteCandidate> list{RouteCandidate{routed->project, routed->reason}};
        list.insert(list.end(), routed->alternates.begin(), routed->alternates.end());
        note_.candidates.set(list);
        host_.announce("To " + routed->project.name + ". " + routed->reason);
        note_.send.routeShown();
    } else if (auto dispatched = std::get_if<ProjectRouter::Dispatched>(&state)) {
        note_.send.routeDispatched(dispatched->threadID);
    } else if (auto choice = std::get_if<ProjectRouter::Choice>(&state)) {
        if (preview.holds()) preview.settle(state);
        // Unlike a route or an answer, a choice fills the candidates even when no preview is held.
        note_.candidates.set(choice->candidates);
        note_.send.choiceShown();
    } else if (std::holds_alternative<ProjectRouter::Answer>(state)) {
        if (!preview.holds()) return;
        preview.settle(state);
        note_.candidates.set({});
        note_.send.routeShown();
    } else if (auto failed = std::get_if<ProjectRouter::Failed>(&state)) {
        preview.markFailed();
        note_.send.routeFailed(failed->message);
    }
}

}  // namespace vesk
