/*
 * Declares the router, the request and destination it takes, and the states it publishes. A caller
 * installs a dispatcher, passes a Pending to start and watches state. Choice, Answer, Failed and a
 * Routed that is held or needs confirmation wait for a further call such as choose or commit. The
 * private members keep the pending request, the running agent call and the two tokens that
 * callbacks check before touching the router.
 */
#pragma once
// Decides where a typed task goes (one of the user's projects, a conversation about the page, or
// the catch-all folder) by asking an agent, first over a short catalogue, then, when that does not
// settle it, by searching the project index; then hands the task to the installed dispatcher.
// A published state machine; main loop only. Late answers of replaced work are dropped by generation.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/agents/agent_runtime.h"
#include "core/base/async.h"
#include "core/base/dates.h"
#include "core/base/published.h"
#include "core/intelligence/intelligence_service.h"
#include "core/intelligence/model_input_filter.h"
#include "core/records/agent_types.h"
#include "core/records/page_context.h"
#include "core/routing/project_routing_catalog.h"
#include "core/routing/route_decision.h"
#include "core/sessions/records.h"
#include "core/threads/agent_thread.h"

namespace vesk {

struct RouteCandidate {
    AgentProject project;
    std::string reason;
    // Candidates are identified by folder path, which is also what choose and isCatchAll compare.
    const std::string& id() const { return project.path; }
    bool operator==(const RouteCandidate&) const = default;
};

class ProjectRouter {
public:
    // The choice messages whose wording the composer's question line tells apart.
    static constexpr const char* kChooseWhere = "Choose where to send this request.";
    static constexpr const char* kChooseProject = "Choose a project for this request, or answer it as a page conversation.";
    static constexpr const char* kNoProjects = "No projects yet. Add a folder, send it to Anywhere, or ask about this page.";

    // Hands the page (or none) to `done` on the main loop.
    using PageLoader = std::function<void(std::function<void(std::optional<PageContext>)> done)>;

    struct Request {
        std::string text;
        AgentProvider provider = AgentProvider::codex;
        AgentAccess access = AgentAccess::readOnly;
        bool allowWebsiteInteraction = false;
        std::string draft;
        // Left empty when there is no page to load; start then skips the reading stage.
        PageLoader loadPage;
        std::string extraContext;
        std::optional<std::string> contextLabel;
        std::vector<std::filesystem::path> images;
        std::vector<std::string> evidence;
        std::optional<SentReading> reading;
        std::vector<std::string> readingEvidence;
        // The project the user allowed edits in while the router showed it: a route there asks no more.
        std::optional<std::string> editsAllowedIn;
    };

    struct Destination {
        enum class Kind { project, automatic, page };
        Kind kind = Kind::automatic;
        // Must be set for Kind::project, because proceed dereferences it; the factories below keep
        // the pair consistent.
        std::optional<AgentProject> project;
        static Destination toProject(AgentProject project) { return {Kind::project, std::move(project)}; }
        static Destination automatic() { return {Kind::automatic, std::nullopt}; }
        static Destination page() { return {Kind::page, std::nullopt}; }
        bool operator==(const Destination&) const = default;
    };

    struct Pending {
        Request request;
        Destination destination;
        std::optional<PageContext> page;
        // True with an empty page means the page is known to be absent, so start does not call the
        // loader again.
        bool pageLoaded = false;
        // Empty until quickPass or searchDeeper fetches it, then kept, so later decisions resolve
        // against the same projects.
        std::optional<ProjectRoutingCatalog> catalog;
        std::vector<RouteCandidate> candidates;
        // Set from each decision that apply receives; a request with a fixed destination is
        // dispatched without one unless the caller filled it in.
        std::optional<std::string> title;
        bool searchedDeeper = false;
        // When set, an automatic route or answer is published but not sent until commit.
        bool holds = false;
    };

    struct Routing {
        std::string stage;
        bool operator==(const Routing&) const = default;
    };
    struct Routed {
        AgentProject project;
        std::string reason;
        double confidence = 0;
        TurnRouting::Method method = TurnRouting::Method::automatic;
        std::vector<RouteCandidate> alternates;
        // Set by apply for an unheld route and by commit for a held one.
        bool needsConfirmation = false;
        TurnRouting routing() const;
        bool operator==(const Routed&) const = default;
    };
    struct Dispatched {
        std::string threadID;
        std::string destination;
        // The project's path, or none for a page conversation.
        std::optional<std::string> projectID;
        TurnRouting routing;
        bool operator==(const Dispatched&) const = default;
    };
    // The two search flags are not true together: a running search cannot be started again. A
    // problem comes from a failed deep search and leaves the message unchanged.
    struct Choice {
        std::string message;
        std::vector<RouteCandidate> candidates;
        bool isSearchingDeeper = false;
        bool canSearchDeeper = false;
        std::optional<std::string> problem;
        bool operator==(const Choice&) const = default;
    };
    struct Answer {
        std::string reason;
        double confidence = 0;
        bool operator==(const Answer&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    using State = std::variant<Routing, Routed, Dispatched, Choice, Answer, Failed, Idle>;

    // access is the effective value and can differ from request.access: allowEdits raises it,
    // while continueReadOnly and page conversations lower it.
    struct DispatchPlan {
        Request request;
        std::optional<PageContext> page;
        std::optional<AgentProject> project;
        AgentAccess access = AgentAccess::readOnly;
        std::optional<std::string> title;
        TurnRouting routing;
        std::optional<std::string> instructions;
    };

    enum class CommitOutcome { dispatched, needsConfirmation, notCommitted };

    // Starts a routed task as a thread.
    class Dispatcher {
    public:
        virtual ~Dispatcher() = default;
        // Returns the new thread's id; throws with the sentence to show.
        virtual std::string dispatch(const DispatchPlan& plan) = 0;
    };
    using CatalogSource = std::function<ProjectRoutingCatalog()>;

    static constexpr const char* kRoutedInstruction =
        "Vesk chose this project for the user's request automatically. Carry out the request in the current directory.";
    static constexpr double kThreshold = 0.6;

    ProjectRouter(IntelligenceClient& client, std::filesystem::path libraryDirectory, CatalogSource catalog);
    ~ProjectRouter();
    ProjectRouter(const ProjectRouter&) = delete;
    ProjectRouter& operator=(const ProjectRouter&) = delete;

    Published<State> state{State{Idle{}}};
    // Borrowed; it must point to a live filter whenever a quick or deep pass runs.
    ModelInputFilter* inputFilter;
    std::filesystem::path libraryDirectory;
    // Borrowed, so it must stay alive while installed. While it is null, dispatch ends in Failed
    // and keeps the request.
    Dispatcher* dispatcher = nullptr;
    // Turns off only the search offerChoice starts by itself; searchDeeper can still be called
    // directly.
    bool searchesDeeperAutomatically = true;
    // May be emptied: a decision for the catch-all then becomes a choice, and no project counts as
    // the catch-all.
    std::optional<AgentProject> anywhere;
    // A replaceable clock; both prompts take their time from it.
    std::function<Date()> now = [] { return vesk::now(); };
    CatalogSource catalogSource;

    const std::optional<Pending>& pending() const { return pending_; }
    const std::optional<Pending>& lastDispatch() const { return lastDispatch_; }
    bool acceptsChoice() const;
    bool isRouting() const { return std::holds_alternative<Routing>(state.get()); }

    void start(Pending pending);
    // Works only on a request that holds. A given project overrides the route that was found.
    CommitOutcome commit(const Request& request, const std::optional<AgentProject>& project);
    void choose(const AgentProject& project);
    void dispatch(const std::optional<AgentProject>& project, AgentAccess access, const TurnRouting& routing,
                  const std::optional<std::string>& instructions);
    void allowEdits();
    void continueReadOnly();
    void withdrawConfirmation();
    void showChoices();
    void searchDeeper();
    void changeDestination();
    void cancel();
    // Sends a held task straight to its project; throws RoutingError without a dispatcher.
    std::string dispatchHeld(const Request& request, const std::optional<PageContext>& page,
                             const AgentProject& project);

    // The project the catch-all folder stands for.
    static AgentProject catchAllProject(const std::filesystem::path& folder);
    static TurnRouting chosenRouting(const AgentProject& project, const std::string& reason);
    static TurnRouting pageRouting();

private:
    void stopTask();
    // The generation is handed down the chain rather than read again at each step, which ties all
    // the work to the start that began it.
    void proceed(std::uint64_t generation);
    void quickPass(std::uint64_t generation);
    void runDeepPass(std::uint64_t generation);
    void askDeep(std::uint64_t generation);
    void apply(const RouteDecision& decision, TurnRouting::Method method);
    void applyProject(const RouteDecision& decision, const AgentProject& project, TurnRouting::Method method);
    void offerChoice(const std::optional<std::string>& message, bool searchDeeperNow);
    void settleChoice(const std::optional<std::string>& problem);
    std::string fallbackTitle() const;
    bool isCatchAll(const AgentProject& project) const { return anywhere && anywhere->path == project.path; }

    // Held by reference, so the client must outlive the router.
    IntelligenceClient& client_;
    std::optional<Pending> pending_;
    std::optional<Pending> lastDispatch_;
    // Holds a classify or explore call only. Page loading and the index check cannot be cancelled
    // through it; their late results are dropped by the generation.
    std::shared_ptr<CompletionCall> task_;
    Generation generation_;
    // The number has no meaning. Callbacks hold a weak_ptr to it, so its expiry tells them the
    // router is gone; a stored shared_ptr would defeat that.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace vesk
