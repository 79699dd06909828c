/*
 * Takes a pending request through page loading, a quick classification and, where needed, a deep
 * search, and turns the outcome into a dispatch or a question for the user. start stores the
 * request and proceed picks the path; quickPass and askDeep hand their parsed decisions to apply,
 * which dispatches, publishes a route or calls offerChoice. User actions such as choose and commit
 * finish from the published state through dispatch. The request stays in pending_ until a dispatch
 * succeeds, then moves to lastDispatch_, from where changeDestination can revive it.
 */
#include "core/routing/project_router.h"

#include "core/agents/agent_run.h"
#include "core/base/main_loop.h"
#include "core/files/library_paths.h"
#include "core/localfile/background_io.h"
#include "core/localfile/local_file.h"
#include "core/routing/routing_prompt.h"
#include "core/sessions/session_text.h"

namespace vesk {
namespace {

constexpr const char* kReadingPage = "Reading this page…";
constexpr const char* kFinding = "Finding the right project…";
// Aliases of the class constants, so the published wording stays equal to the one the composer's
// question line looks for.
constexpr const char* kChooseWhere = ProjectRouter::kChooseWhere;
constexpr const char* kChooseProject = ProjectRouter::kChooseProject;
constexpr const char* kNoProjects = ProjectRouter::kNoProjects;
constexpr const char* kCannotStart = "Vesk could not start the conversation. Try again.";

// For a page conversation the agent settled on: unlike pageRouting, it keeps the method, reason
// and confidence of the decision.
TurnRouting answeredRouting(TurnRouting::Method method, const std::string& reason, double confidence) {
    return TurnRouting{method, std::nullopt, "Page conversation", reason, confidence, {}};
}

// Goes to RouteDecision::parse with the answer, so the ids come from the same catalogue snapshot
// in which apply looks them up.
std::set<std::string> idsOf(const ProjectRoutingCatalog& catalog) {
    std::set<std::string> ids;
    for (const auto& [id, project] : catalog.projects) ids.insert(id);
    return ids;
}

// The failure's sentence, or none for a cancellation.
std::optional<std::string> failureMessage(const std::exception_ptr& failure) {
    // An exception_ptr can only be inspected by rethrowing it. The cancellation handler stands
    // first, so a cancelled call is not reported as an error by the general one.
    try {
        std::rethrow_exception(failure);
    } catch (const AgentCancelledError&) {
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    } catch (...) {
        return RoutingError::unreadable().message();
    }
}

}  // namespace

// Each alternate is reduced to path, name and reason, in the same order. The project's name
// becomes the destination that dispatch later copies into Dispatched.
TurnRouting ProjectRouter::Routed::routing() const {
    TurnRouting result{method, project.path, project.name, reason, confidence, {}};
    for (const auto& alternate : alternates) {
        result.alternates.push_back({alternate.project.path, alternate.project.name, alternate.reason});
    }
    return result;
}

ProjectRouter::ProjectRouter(IntelligenceClient& client, std::filesystem::path library, CatalogSource catalog)
    : inputFilter(&ModelInputFilter::shared()),
      libraryDirectory(std::move(library)),
      anywhere(catchAllProject(library_paths::support() / "Anywhere")),
      catalogSource(std::move(catalog)),
      client_(client) {}

// Cancels the running call while the members still exist; callbacks that arrive later find life_
// expired and return.
ProjectRouter::~ProjectRouter() { stopTask(); }

// Builds the record from the path alone: the date is a placeholder, and isAvailable is set without
// looking at the folder.
AgentProject ProjectRouter::catchAllProject(const std::filesystem::path& folder) {
    AgentProject project;
    project.path = folder.string();
    project.name = "Anywhere";
    project.modifiedAt = distantPast();
    project.isAvailable = true;
    return project;
}

// No confidence is recorded, because the destination was picked rather than inferred.
TurnRouting ProjectRouter::chosenRouting(const AgentProject& project, const std::string& reason) {
    return TurnRouting{TurnRouting::Method::chosen, project.path, project.name, reason, std::nullopt, {}};
}

TurnRouting ProjectRouter::pageRouting() {
    return TurnRouting{TurnRouting::Method::chosen, std::nullopt, "Page conversation", "", std::nullopt, {}};
}

// Routing, Dispatched and Idle refuse a choice: work is still running, the request has gone, or
// there is none. Failed accepts one because failures leave pending_ in place, so a project can
// still be picked by hand.
bool ProjectRouter::acceptsChoice() const {
    const State& current = state.get();
    return std::holds_alternative<Routed>(current) || std::holds_alternative<Choice>(current) ||
           std::holds_alternative<Answer>(current) || std::holds_alternative<Failed>(current);
}

// The generation moves on first, so a callback set off by cancel() is already out of date. The
// exchange empties task_ before cancelling, so a nested stopTask does not cancel the same call
// again.
void ProjectRouter::stopTask() {
    generation_.invalidate();
    if (auto running = std::exchange(task_, nullptr)) running->cancel();
}

// Replaces whatever was pending. The loader runs only if one is given and the page is not yet
// marked as loaded.
void ProjectRouter::start(Pending request) {
    stopTask();
    bool loads = !request.pageLoaded && request.request.loadPage;
    pending_ = std::move(request);
    state.set(Routing{loads ? kReadingPage : kFinding});
    // Must be read after stopTask has invalidated the old value; taken earlier, it would make this
    // request's own callbacks drop themselves.
    std::uint64_t generation = generation_.current();
    std::weak_ptr<int> alive = life_;
    if (!loads) {
        // Even with nothing to load, the work is posted rather than run here, so start returns
        // with Routing published before any dispatch.
        main_loop::post([this, alive, generation] {
            if (alive.lock() && generation_.isCurrent(generation)) proceed(generation);
        });
        return;
    }
    PageLoader loader = pending_->request.loadPage;  // the call may replace the pending request
    loader([this, alive, generation](std::optional<PageContext> page) {
        // The liveness test has to come first: generation_ is a member and cannot be read once the
        // router is gone.
        if (!alive.lock() || !generation_.isCurrent(generation)) return;
        if (pending_) {
            pending_->page = std::move(page);
            pending_->pageLoaded = true;
        }
        proceed(generation);
    });
}

// Both fixed destinations go to dispatch without consulting holds; only the automatic one asks the
// agent.
void ProjectRouter::proceed(std::uint64_t generation) {
    if (!pending_) return;
    const Destination& destination = pending_->destination;
    switch (destination.kind) {
        case Destination::Kind::project: {
            AgentProject project = *destination.project;
            // No kRoutedInstruction here, since that text says the project was chosen
            // automatically.
            dispatch(project, pending_->request.access, chosenRouting(project, ""), std::nullopt);
            return;
        }
        case Destination::Kind::page:
            // A page conversation is read-only whatever access the request asked for.
            dispatch(std::nullopt, AgentAccess::readOnly, pageRouting(), std::nullopt);
            return;
        case Destination::Kind::automatic:
            quickPass(generation);
            return;
    }
}

// Needs pending_ to be set; the callers test that first.
std::string ProjectRouter::fallbackTitle() const {
    return SessionText::title(pending_->request.text, 100).value_or("New conversation");
}

// Takes a fresh catalogue and clears what an earlier round left, so the prompt, the accepted ids
// and the lookups in apply share one snapshot. Without a catalogSource the catalogue is empty and
// the user gets the kNoProjects choice.
void ProjectRouter::quickPass(std::uint64_t generation) {
    if (!pending_) return;
    state.set(Routing{kFinding});
    pending_->catalog = catalogSource ? catalogSource() : ProjectRoutingCatalog();
    pending_->searchedDeeper = false;
    pending_->candidates.clear();
    if (pending_->catalog->projects.empty()) {
        pending_->searchedDeeper = true;
        state.set(Choice{kNoProjects, {}, false, false, std::nullopt});
        return;
    }
    // The prompt uses the filter's result, while pending_->page stays as loaded and is what the
    // dispatch plan carries.
    auto page = inputFilter->page(pending_->page, ModelInputSite::routing);
    std::string prompt = RoutingPrompt::quick(pending_->request.text, *pending_->catalog, page, now(),
                                              pending_->request.evidence, pending_->request.readingEvidence);
    inputFilter->record(ModelInputSite::routing, 0);
    std::weak_ptr<int> alive = life_;
    auto call = client_.classify(
        std::move(prompt), std::string(RouteDecision::kSchema), IntelligenceOperation::routing,
        [this, alive, generation](IntelligenceResult result) {
            if (!alive.lock() || !generation_.isCurrent(generation) || !pending_ || !pending_->catalog) return;
            if (auto* failure = std::get_if<std::exception_ptr>(&result)) {
                auto message = failureMessage(*failure);
                if (!message) {
                    // Calls cancelled by stopTask are already dropped by the generation test, so
                    // this is a cancellation from elsewhere; the router goes back to Idle without
                    // an error.
                    cancel();
                    return;
                }
                state.set(Failed{*message});
                return;
            }
            try {
                auto decision = RouteDecision::parse(std::get<std::string>(result), idsOf(*pending_->catalog),
                                                     fallbackTitle());
                apply(decision, TurnRouting::Method::automatic);
            } catch (const RoutingError& error) {
                state.set(Failed{error.message()});
            }
        });
    // If the answer came before classify returned and led to a dispatch or a deep search, the
    // generation has moved on, and storing this call would overwrite the task_ of newer work.
    if (generation_.isCurrent(generation)) task_ = std::move(call);
}

// Turns a decision into the next state. A held request stops at a published state and waits for
// commit, while others may be dispatched at once. Only an automatic decision on an unheld request
// may lead to a deep search, so a deep decision does not start another.
void ProjectRouter::apply(const RouteDecision& decision, TurnRouting::Method method) {
    if (!pending_ || !pending_->catalog) return;
    pending_->title = decision.title;
    std::vector<RouteCandidate> candidates;
    for (const auto& candidate : decision.candidates) {
        auto found = pending_->catalog->projects.find(candidate.projectID);
        // Ids outside the snapshot are dropped, so the offered list can be shorter than the
        // agent's.
        if (found != pending_->catalog->projects.end()) candidates.push_back({found->second, candidate.reason});
    }
    bool held = pending_->holds;
    bool mayDeepen = method == TurnRouting::Method::automatic && !held;
    // The agent's reason wins over the fallback. With both empty the result is none, and
    // offerChoice words the question by whether there are candidates.
    auto messageOr = [&](const std::string& fallback) -> std::optional<std::string> {
        if (!decision.reason.empty()) return decision.reason;
        return fallback.empty() ? std::nullopt : std::optional(fallback);
    };
    switch (decision.mode) {
        case RouteDecision::Mode::answer:
            // A deep search that finds no project does not open a page conversation by itself: the
            // user is asked, with the earlier candidates still in pending_.
            if (method == TurnRouting::Method::deepSearch) {
                offerChoice(messageOr(kChooseProject), false);
            } else if (held) {
                state.set(Answer{decision.reason, decision.confidence});
            } else {
                dispatch(std::nullopt, AgentAccess::readOnly,
                         answeredRouting(method, decision.reason, decision.confidence), std::nullopt);
            }
            return;
        case RouteDecision::Mode::project: {
            // A missing id and an unknown one both give end(), and the request becomes a choice
            // among the remaining candidates.
            auto found = decision.projectID ? pending_->catalog->projects.find(*decision.projectID)
                                            : pending_->catalog->projects.end();
            if (found == pending_->catalog->projects.end()) {
                pending_->candidates = std::move(candidates);
                offerChoice(std::nullopt, mayDeepen);
                return;
            }
            AgentProject project = found->second;
            // The named project leads the list, so it can still be picked when its confidence is
            // low or showChoices reopens the question.
            pending_->candidates = {RouteCandidate{project, decision.reason}};
            pending_->candidates.insert(pending_->candidates.end(), candidates.begin(), candidates.end());
            // The threshold is inclusive: with 0.6, a confidence of 0.59 asks the user and may
            // start a deep search, while 0.6 goes on to Routed.
            if (decision.confidence < kThreshold) {
                offerChoice(std::nullopt, mayDeepen);
                return;
            }
            // For an unheld request, readOnly to an ordinary project gives false and is dispatched
            // just below; projectWrite, or the catch-all at any access, gives true and waits for
            // the user. A held request leaves this question to commit.
            bool confirm = !held && (isCatchAll(project) || pending_->request.access == AgentAccess::projectWrite);
            Routed routed{project, decision.reason, decision.confidence, method, candidates, confirm};
            state.set(routed);
            if (!held && !confirm) {
                dispatch(project, pending_->request.access, routed.routing(), std::string(kRoutedInstruction));
            }
            return;
        }
        case RouteDecision::Mode::clarify:
            // A deep pass without candidates keeps those found before, so the user is not left
            // with an emptied list.
            if (!(method == TurnRouting::Method::deepSearch && candidates.empty())) {
                pending_->candidates = std::move(candidates);
            }
            offerChoice(messageOr(""), mayDeepen);
            return;
        case RouteDecision::Mode::anywhere:
            if (!anywhere) {
                offerChoice(messageOr(""), false);
                return;
            }
            pending_->candidates = {RouteCandidate{*anywhere, decision.reason}};
            // The catch-all is not dispatched from here even at full confidence: an unheld route
            // needs confirmation and a held one waits for commit.
            if (decision.confidence >= kThreshold) {
                state.set(Routed{*anywhere, decision.reason, decision.confidence, method, {}, !held});
            } else {
                offerChoice(std::nullopt, false);
            }
            return;
    }
}

void ProjectRouter::offerChoice(const std::optional<std::string>& message, bool searchDeeperNow) {
    if (!pending_) return;
    std::string text = message.value_or(pending_->candidates.empty() ? kChooseProject : kChooseWhere);
    // A catalogue not yet loaded counts as searchable, because searchDeeper loads it on demand.
    // That is the case when changeDestination reopens a request that had a fixed destination.
    bool can = !pending_->searchedDeeper && (!pending_->catalog || !pending_->catalog->projects.empty());
    state.set(Choice{text, pending_->candidates, false, can, std::nullopt});
    // The choice must be published first: searchDeeper refuses to run in the Routing state and
    // carries over the published message.
    if (searchDeeperNow && can && searchesDeeperAutomatically) searchDeeper();
}

void ProjectRouter::searchDeeper() {
    if (!pending_ || !acceptsChoice()) return;
    if (!pending_->catalog) pending_->catalog = catalogSource ? catalogSource() : ProjectRoutingCatalog();
    if (pending_->catalog->projects.empty()) return;
    stopTask();
    // Set before the search begins, so a choice offered from its result does not offer another;
    // settleChoice clears it if the search fails.
    pending_->searchedDeeper = true;
    const auto* choice = std::get_if<Choice>(&state.get());
    // Started from Routed, Answer or Failed, the search has no message to carry over.
    std::string message = choice ? choice->message : kChooseWhere;
    state.set(Choice{message, pending_->candidates, true, false, std::nullopt});
    runDeepPass(generation_.current());
}

// The background step gets only a copy of the path and does not touch the router. If the index is
// absent or not a regular file, the search ends with a problem and the agent is not asked.
void ProjectRouter::runDeepPass(std::uint64_t generation) {
    if (!pending_ || !pending_->catalog) return;
    std::string index = (libraryDirectory / "projects" / "INDEX.md").string();
    std::weak_ptr<int> alive = life_;
    BackgroundIO::run(
        [index] {
            auto attributes = LocalFile::attributes(index);
            return attributes && attributes->isRegular;
        },
        [this, alive, generation](bool exists) {
            if (!alive.lock() || !generation_.isCurrent(generation)) return;
            if (!exists) {
                settleChoice(RoutingError::indexNotReady().message());
                return;
            }
            askDeep(generation);
        });
}

// Unlike the quick prompt, this one gets the candidates instead of the catalogue, and the agent
// explores libraryDirectory. The ids it returns are still checked against the pending catalogue.
void ProjectRouter::askDeep(std::uint64_t generation) {
    if (!pending_ || !pending_->catalog) return;
    auto page = inputFilter->page(pending_->page, ModelInputSite::deepRouting);
    std::string prompt = RoutingPrompt::deep(pending_->request.text, page, now(), pending_->candidates,
                                             pending_->request.readingEvidence);
    inputFilter->record(ModelInputSite::deepRouting, 0);
    std::weak_ptr<int> alive = life_;
    auto call = client_.explore(
        std::move(prompt), std::string(RouteDecision::kSchema), libraryDirectory, IntelligenceOperation::deepRouting,
        [this, alive, generation](IntelligenceResult result) {
            if (!alive.lock() || !generation_.isCurrent(generation) || !pending_ || !pending_->catalog) return;
            if (auto* failure = std::get_if<std::exception_ptr>(&result)) {
                settleChoice(failureMessage(*failure));
                return;
            }
            try {
                // A title from the quick pass is preferred; there is none if the request had a
                // fixed destination before.
                std::string fallback = pending_->title ? *pending_->title : fallbackTitle();
                auto decision =
                    RouteDecision::parse(std::get<std::string>(result), idsOf(*pending_->catalog), fallback);
                apply(decision, TurnRouting::Method::deepSearch);
            } catch (const RoutingError& error) {
                settleChoice(error.message());
            }
        });
    if (generation_.isCurrent(generation)) task_ = std::move(call);
}

// Ends the searching state of a choice. With a problem, searchedDeeper is cleared and the search
// can be tried again; without one, as after a cancellation, the choice stays but no further search
// is offered.
void ProjectRouter::settleChoice(const std::optional<std::string>& problem) {
    const auto* choice = std::get_if<Choice>(&state.get());
    if (!pending_ || !choice) return;
    if (problem) pending_->searchedDeeper = false;
    state.set(Choice{choice->message, pending_->candidates, false, problem.has_value(), problem});
}

// Without a dispatcher, or when it throws, pending_ is kept, so choose can try again from Failed.
// On success pending_ is emptied before Dispatched is built, so project and routing must not refer
// into it.
void ProjectRouter::dispatch(const std::optional<AgentProject>& project, AgentAccess access,
                             const TurnRouting& routing, const std::optional<std::string>& instructions) {
    if (!pending_) return;
    stopTask();
    if (!dispatcher) {
        state.set(Failed{kCannotStart});
        return;
    }
    // With no project the plan drops to read-only and loses its instructions, whatever the caller
    // passed.
    DispatchPlan plan{pending_->request,
                      pending_->page,
                      project,
                      project ? access : AgentAccess::readOnly,
                      pending_->title,
                      routing,
                      project ? instructions : std::nullopt};
    std::string threadID;
    try {
        threadID = dispatcher->dispatch(plan);
    } catch (const std::exception& error) {
        state.set(Failed{error.what()});
        return;
    }
    lastDispatch_ = std::move(pending_);
    // Moving from an optional leaves it engaged; without the reset, pending_ would still count as
    // present and later calls would work on a moved-from request.
    pending_.reset();
    state.set(Dispatched{threadID, routing.destination,
                         project ? std::optional(project->path) : std::nullopt, routing});
}

// Brings a held request up to date with the settings at sending time. The text and evidence are
// not copied, because the decision was made on them. The copied settings stay even when the
// outcome is not a dispatch.
ProjectRouter::CommitOutcome ProjectRouter::commit(const Request& request, const std::optional<AgentProject>& project) {
    if (!pending_ || !pending_->holds) return CommitOutcome::notCommitted;
    Request& kept = pending_->request;
    kept.provider = request.provider;
    kept.access = request.access;
    kept.allowWebsiteInteraction = request.allowWebsiteInteraction;
    kept.draft = request.draft;
    kept.extraContext = request.extraContext;
    kept.contextLabel = request.contextLabel;
    kept.images = request.images;
    kept.reading = request.reading;
    kept.editsAllowedIn = request.editsAllowedIn;
    if (project) {
        if (!acceptsChoice()) return CommitOutcome::notCommitted;
        choose(*project);
    } else if (const auto* answer = std::get_if<Answer>(&state.get())) {
        dispatch(std::nullopt, AgentAccess::readOnly,
                 answeredRouting(TurnRouting::Method::automatic, answer->reason, answer->confidence), std::nullopt);
    } else if (const auto* routed = std::get_if<Routed>(&state.get())) {
        // With projectWrite on a route to /a, editsAllowedIn of /a sends at once, while /b or none
        // asks first. Read-only access to the catch-all asks too, since allowed requires write
        // access.
        bool allowed = kept.access == AgentAccess::projectWrite && kept.editsAllowedIn == routed->project.path;
        bool asks = (kept.access == AgentAccess::projectWrite || isCatchAll(routed->project)) &&
                    routed->method != TurnRouting::Method::chosen && !allowed;
        if (asks) {
            Routed asking = *routed;
            asking.needsConfirmation = true;
            state.set(asking);
            return CommitOutcome::needsConfirmation;
        }
        Routed chosen = *routed;
        dispatch(chosen.project, kept.access, chosen.routing(), std::string(kRoutedInstruction));
    } else {
        return CommitOutcome::notCommitted;
    }
    // dispatch returns nothing, so its result is read from the state: a failure has left Failed
    // there and counts as not committed.
    return std::holds_alternative<Dispatched>(state.get()) ? CommitOutcome::dispatched : CommitOutcome::notCommitted;
}

// The reason stays empty for a project that was not among the candidates.
void ProjectRouter::choose(const AgentProject& project) {
    if (!pending_ || !acceptsChoice()) return;
    std::string reason;
    for (const auto& candidate : pending_->candidates) {
        if (candidate.project.path == project.path) {
            reason = candidate.reason;
            break;
        }
    }
    dispatch(project, pending_->request.access, chosenRouting(project, reason), std::nullopt);
}

// Grants write access for this dispatch even if the request asked for less; only the plan's access
// changes, not the request's.
void ProjectRouter::allowEdits() {
    if (const auto* routed = std::get_if<Routed>(&state.get())) {
        Routed chosen = *routed;
        dispatch(chosen.project, AgentAccess::projectWrite, chosen.routing(), std::string(kRoutedInstruction));
    }
}

void ProjectRouter::continueReadOnly() {
    if (const auto* routed = std::get_if<Routed>(&state.get())) {
        Routed chosen = *routed;
        dispatch(chosen.project, AgentAccess::readOnly, chosen.routing(), std::string(kRoutedInstruction));
    }
}

// Takes back the question commit raised, leaving the held route ready for another commit.
void ProjectRouter::withdrawConfirmation() {
    const auto* routed = std::get_if<Routed>(&state.get());
    if (!routed || !routed->needsConfirmation || !pending_ || !pending_->holds) return;
    Routed plain = *routed;
    plain.needsConfirmation = false;
    state.set(plain);
}

// The list starts with the project just routed to, because apply put it there.
void ProjectRouter::showChoices() {
    if (!std::holds_alternative<Routed>(state.get())) return;
    stopTask();
    offerChoice(std::string(kChooseWhere), false);
}

// Copies the last request, so lastDispatch_ remains. The thread already started is not touched; a
// new choice starts another.
void ProjectRouter::changeDestination() {
    if (!std::holds_alternative<Dispatched>(state.get()) || !lastDispatch_) return;
    stopTask();
    pending_ = lastDispatch_;
    offerChoice(std::string(kChooseWhere), false);
}

// lastDispatch_ survives, but changeDestination cannot use it from Idle.
void ProjectRouter::cancel() {
    stopTask();
    pending_.reset();
    state.set(Idle{});
}

// Works beside the state machine: pending_, lastDispatch_ and state stay as they are, and the
// dispatcher's exceptions reach the caller.
std::string ProjectRouter::dispatchHeld(const Request& request, const std::optional<PageContext>& page,
                                        const AgentProject& project) {
    if (!dispatcher) throw RoutingError("Vesk could not start the task. Try again.");
    return dispatcher->dispatch(
        DispatchPlan{request, page, project, request.access, std::nullopt, chosenRouting(project, ""), std::nullopt});
}

}  // namespace vesk
