/*
 * Drives `ProjectRouter` through its states with a hand-answered client and a recording
 * dispatcher. A test starts a pending request, waits until the quick pass has asked the client,
 * gives an answer and then looks at the router's state and at the plans sent out. Calls pile up in
 * the client during a test, so answer indexes keep counting across several starts. Whether a
 * request is held decides if the router may send it by itself or must wait for `commit`.
 */
#include "core/routing/project_router.h"

#include <gtest/gtest.h>

#include "core/agents/agent_run.h"
#include "fake_client.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::FakeClient;
using Router = ProjectRouter;

// `age` is in seconds before a fixed moment, so a larger value is older: `alpha` with 10 is newer
// than `beta` with 20.
AgentProject project(const std::string& name, double age) {
    AgentProject p;
    p.path = "/home/u/" + name;
    p.name = name;
    p.modifiedAt = dateFromUnixSeconds(1.7e9 - age);
    p.isAvailable = true;
    return p;
}

// Joins the JSON by hand. An empty `id` becomes `null`, and `candidates` goes in unquoted, so it
// must itself be a JSON array.
std::string answer(const std::string& mode, const std::string& id, double confidence,
                   const std::string& candidates = "[]") {
    return R"({"mode":")" + mode + R"(","project_id":)" + (id.empty() ? "null" : "\"" + id + "\"") +
           R"(,"confidence":)" + std::to_string(confidence) + R"(,"reason":"Because.","candidates":)" + candidates +
           R"(,"title":"Export invoices"})";
}

// Keeps each plan and answers "THREAD-1", "THREAD-2", …; throws `failure` instead once that is set.
class RecordingDispatcher : public Router::Dispatcher {
public:
    std::vector<Router::DispatchPlan> plans;
    std::optional<std::string> failure;

    // Throws before storing, so a failed dispatch leaves `plans` unchanged. The number comes from
    // the size of `plans`; clearing that list starts again at "THREAD-1".
    std::string dispatch(const Router::DispatchPlan& plan) override {
        if (failure) throw AgentRuntimeError(*failure);
        plans.push_back(plan);
        return "THREAD-" + std::to_string(plans.size());
    }
};

class RouterTest : public ::testing::Test {
protected:
    testing::TempFolder library;
    FakeClient client;
    SensitivePageDetector detector;
    ModelInputFilter filter{detector};
    std::vector<AgentProject> projects{project("alpha", 10), project("beta", 20)};
    // The lambda reads `projects` whenever the router asks for a catalog, so a test can change the
    // list before it calls `start`.
    Router router{client, library.path(), [this] { return ProjectRoutingCatalog(projects, 200); }};
    RecordingDispatcher dispatcher;
    std::vector<Router::DispatchPlan>& plans = dispatcher.plans;

    // The router is given plain pointers to members of this fixture, which keeps ownership of
    // them.
    void SetUp() override {
        router.inputFilter = &filter;
        router.anywhere = Router::catchAllProject(library / "Anywhere");
        router.dispatcher = &dispatcher;
    }

    // With `holds` false the router may dispatch as soon as it is sure; with true it stops at its
    // finding until the test commits or chooses.
    Router::Pending pending(bool holds, AgentAccess access = AgentAccess::readOnly,
                            Router::Destination destination = Router::Destination::automatic()) {
        Router::Pending p;
        p.request.text = "Export the invoices as PDF";
        p.request.access = access;
        p.destination = std::move(destination);
        p.holds = holds;
        return p;
    }

    // Starts a routing and waits for its quick pass to ask.
    void startAndAsk(Router::Pending p) {
        // The quick pass asks some time after `start` returns, so the test has to wait. It
        // compares with the earlier count because calls from previous starts are still in the
        // list.
        std::size_t before = client.calls.size();
        router.start(std::move(p));
        ASSERT_TRUE(testing::runUntil([&] { return client.calls.size() > before; }));
    }

    // Throws if the router is in another state, which fails the test with a message instead of
    // reading through a null pointer. The reference points into the router's current state, so
    // fetch it anew after each step that may change it.
    template <class T>
    const T& state() {
        const T* value = std::get_if<T>(&router.state.get());
        if (!value) throw std::logic_error("unexpected router state");
        return *value;
    }
};

TEST_F(RouterTest, AppliesQuickAnswersByModeConfidenceAccessAndHolding) {
    enum class Outcome { dispatched, routed, choice, answer };
    struct Case {
        const char* name;
        std::string text;
        bool holds;
        AgentAccess access;
        Outcome outcome;
        bool needsConfirmation = false;
        std::optional<std::string> projectID = std::nullopt;
    };
    const std::string alpha = "/home/u/alpha";
    const std::string anywhere = (library / "Anywhere").string();
    // The pairs show what decides. Confidence 0.6 is sent and 0.59 gives a choice. With 0.9, write
    // access leads to a confirmation, but not while the request is held. The catch-all folder
    // needs one even for read-only access.
    const Case cases[] = {
        {"sure read-only route goes at once", answer("project", alpha, 0.8), false, AgentAccess::readOnly,
         Outcome::dispatched, false, alpha},
        {"0.6 is taken", answer("project", alpha, 0.6), false, AgentAccess::readOnly, Outcome::dispatched, false, alpha},
        {"0.59 offers the choice", answer("project", alpha, 0.59), true, AgentAccess::readOnly, Outcome::choice},
        {"write access waits for confirmation", answer("project", alpha, 0.9), false, AgentAccess::projectWrite,
         Outcome::routed, true, alpha},
        {"a held route asks nothing yet", answer("project", alpha, 0.9), true, AgentAccess::projectWrite,
         Outcome::routed, false, alpha},
        {"anywhere is never sent by itself", answer("anywhere", "", 0.9), false, AgentAccess::readOnly,
         Outcome::routed, true, anywhere},
        {"held anywhere waits without asking", answer("anywhere", "", 0.9), true, AgentAccess::readOnly,
         Outcome::routed, false, anywhere},
        {"an answer becomes a read-only page conversation", answer("answer", "", 0.7), false,
         AgentAccess::projectWrite, Outcome::dispatched},
        {"a held answer waits", answer("answer", "", 0.7), true, AgentAccess::readOnly, Outcome::answer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One router and dispatcher serve all the cases; clearing makes each dispatched case see
        // one plan and "THREAD-1" again.
        plans.clear();
        startAndAsk(pending(c.holds, c.access));
        // Each case adds one call, so the newest is the one to answer. The answer is handled
        // before this returns, and the state can be checked at once.
        client.answer(client.calls.size() - 1, c.text);
        switch (c.outcome) {
            case Outcome::dispatched: {
                ASSERT_EQ(plans.size(), 1u);
                const auto& plan = plans[0];
                // No project ID marks the page conversation: it has no project and no
                // instructions, and it is read-only although that case asked for `projectWrite`.
                EXPECT_EQ(plan.project ? std::optional(plan.project->path) : std::nullopt, c.projectID);
                EXPECT_EQ(plan.access, c.projectID ? c.access : AgentAccess::readOnly);
                EXPECT_EQ(plan.instructions.has_value(), c.projectID.has_value());
                if (plan.instructions) {
                    EXPECT_EQ(*plan.instructions, Router::kRoutedInstruction);
                }
                EXPECT_EQ(plan.routing.method, TurnRouting::Method::automatic);
                EXPECT_EQ(plan.title, "Export invoices");
                EXPECT_EQ(state<Router::Dispatched>().threadID, "THREAD-1");
                break;
            }
            case Outcome::routed:
                EXPECT_TRUE(plans.empty());
                EXPECT_EQ(state<Router::Routed>().project.path, *c.projectID);
                EXPECT_EQ(state<Router::Routed>().needsConfirmation, c.needsConfirmation);
                break;
            case Outcome::choice:
                EXPECT_EQ(state<Router::Choice>().message, "Choose where to send this request.");
                ASSERT_FALSE(state<Router::Choice>().candidates.empty());
                // The answer's own candidate list is empty here, so `alpha` comes from its
                // `project_id`: a guess that is too unsure to use is still offered.
                EXPECT_EQ(state<Router::Choice>().candidates[0].id(), alpha);
                EXPECT_TRUE(state<Router::Choice>().canSearchDeeper);
                break;
            case Outcome::answer:
                EXPECT_EQ(state<Router::Answer>(), (Router::Answer{"Because.", 0.7}));
                break;
        }
    }
}

TEST_F(RouterTest, CommitAsksForConfirmationOfWritesAndTheCatchAllFolder) {
    startAndAsk(pending(true));
    client.answer(0, answer("project", "/home/u/alpha", 0.9));
    // A copy with raised access. `commit` judges the request it is given, not the one the routing
    // started with, so a route found as read-only now needs confirmation.
    Router::Request latest = router.pending()->request;
    latest.access = AgentAccess::projectWrite;
    EXPECT_EQ(router.commit(latest, std::nullopt), Router::CommitOutcome::needsConfirmation);
    EXPECT_TRUE(state<Router::Routed>().needsConfirmation);
    // Takes back the question but keeps the route, so `allowEdits` can still send it.
    router.withdrawConfirmation();
    EXPECT_FALSE(state<Router::Routed>().needsConfirmation);
    router.allowEdits();
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].access, AgentAccess::projectWrite);
    // The confidence of the quick answer travels with the plan through the confirmation.
    EXPECT_EQ(plans[0].routing.confidence, 0.9);

    startAndAsk(pending(true));
    client.answer(1, answer("anywhere", "", 0.9));
    EXPECT_EQ(router.commit(router.pending()->request, std::nullopt), Router::CommitOutcome::needsConfirmation)
        << "the catch-all folder is confirmed whatever the access";
    router.continueReadOnly();
    EXPECT_EQ(plans.back().project->name, "Anywhere");

    // This request is not held and its quick pass is still unanswered, so `commit` must refuse
    // even with a project named.
    startAndAsk(pending(false));
    EXPECT_EQ(router.commit(router.pending()->request, projects[1]), Router::CommitOutcome::notCommitted)
        << "only held requests are committed";
}

TEST_F(RouterTest, LateAnswersOfReplacedWorkAreDropped) {
    startAndAsk(pending(false));
    router.cancel();
    // The fake client keeps the callback after a cancellation, so this plays an answer that was
    // already on its way.
    client.answer(0, answer("project", "/home/u/alpha", 0.9));
    EXPECT_EQ(router.state.get(), Router::State{Router::Idle{}});
    EXPECT_TRUE(client.calls[0]->cancelled);

    // These two starts make calls 1 and 2. The second replaces the first, so answer 1 must not
    // move the state out of `Routing`.
    startAndAsk(pending(true));
    startAndAsk(pending(true));
    client.answer(1, answer("project", "/home/u/alpha", 0.9));
    EXPECT_TRUE(std::holds_alternative<Router::Routing>(router.state.get())) << "the second start owns the state";

    // The held request rests at a choice that lists `beta` alone. Choosing `alpha` is still
    // allowed, but there is no reason from the model to pass on.
    client.answer(2, answer("clarify", "", 0.3, R"([{"project_id":"/home/u/beta","reason":"B"}])"));
    router.choose(projects[0]);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(plans[0].routing, Router::chosenRouting(projects[0], ""))
        << "a project outside the candidates is sent with an empty reason";
    // A repeated answer to a request that was already sent must not send it twice.
    client.answer(2, answer("project", "/home/u/beta", 0.9));
    EXPECT_EQ(plans.size(), 1u);
}

TEST_F(RouterTest, FailuresShowTheirSentence) {
    startAndAsk(pending(false));
    client.fail(0, std::make_exception_ptr(AgentRuntimeError("claude did not answer within 120 seconds. Try again.")));
    EXPECT_EQ(state<Router::Failed>().message, "claude did not answer within 120 seconds. Try again.");

    startAndAsk(pending(false));
    client.answer(1, "I think alpha.");
    EXPECT_EQ(state<Router::Failed>().message, RoutingError::unreadable().message());

    startAndAsk(pending(false));
    // A cancellation is no failure to report, so the router goes back to `Idle` without a
    // sentence.
    client.fail(2, std::make_exception_ptr(AgentCancelledError()));
    EXPECT_EQ(router.state.get(), Router::State{Router::Idle{}});

    startAndAsk(pending(true));
    client.answer(3, answer("project", "/home/u/alpha", 0.9));
    // Set after the route was found, so the error arises inside `commit`.
    dispatcher.failure = "Disk full.";
    EXPECT_EQ(router.commit(router.pending()->request, std::nullopt), Router::CommitOutcome::notCommitted);
    EXPECT_EQ(state<Router::Failed>().message, "Disk full.");
    ASSERT_TRUE(router.pending()) << "the request stays to be sent elsewhere";
    // Without a dispatcher the two ways of sending fail differently: `choose` puts its sentence
    // into the `Failed` state, while `dispatchHeld` throws to its caller.
    router.dispatcher = nullptr;
    router.choose(projects[1]);
    EXPECT_EQ(state<Router::Failed>().message, "Vesk could not start the conversation. Try again.");
    try {
        router.dispatchHeld(router.pending()->request, std::nullopt, projects[1]);
        FAIL() << "no dispatcher";
    } catch (const RoutingError& error) {
        EXPECT_EQ(error.message(), "Vesk could not start the task. Try again.");
    }
}

TEST_F(RouterTest, NoProjectsOffersAFolderAnywhereOrThePage) {
    projects.clear();
    // Not `startAndAsk`, which would wait for a call that does not come: with an empty catalog the
    // client is not asked.
    router.start(pending(false));
    ASSERT_TRUE(testing::runUntil([&] { return std::holds_alternative<Router::Choice>(router.state.get()); }));
    EXPECT_EQ(state<Router::Choice>(),
              (Router::Choice{"No projects yet. Add a folder, send it to Anywhere, or ask about this page.", {}, false,
                              false, std::nullopt}));
    router.searchDeeper();
    EXPECT_TRUE(client.calls.empty());
}

TEST_F(RouterTest, AnUnclearQuickPassSearchesTheIndexWhenItExists) {
    startAndAsk(pending(false));
    client.answer(0, answer("clarify", "", 0.3, R"([{"project_id":"/home/u/beta","reason":"B"}])"));
    // The state changes while the answer is handled, but the missing index is noticed later, hence
    // the wait that follows.
    ASSERT_TRUE(state<Router::Choice>().isSearchingDeeper) << "not held: the deep pass starts by itself";
    ASSERT_TRUE(testing::runUntil([&] { return !state<Router::Choice>().isSearchingDeeper; }));
    EXPECT_EQ(state<Router::Choice>().problem, RoutingError::indexNotReady().message());
    EXPECT_TRUE(state<Router::Choice>().canSearchDeeper);
    // The index is looked for before the client is asked, so the failed deep pass cost no call and
    // can be tried again.
    EXPECT_EQ(client.calls.size(), 1u);

    // This file under the library folder is what the deep pass looks for; once it exists, the same
    // search goes through.
    testing::writeFile(library / "projects" / "INDEX.md", "# Local projects\n");
    router.searchDeeper();
    ASSERT_TRUE(testing::runUntil([&] { return client.calls.size() == 2; }));
    EXPECT_EQ(client.calls[1]->directory, library.path());
    EXPECT_EQ(client.calls[1]->operation, IntelligenceOperation::deepRouting);
    EXPECT_EQ(client.calls[1]->schema, RouteDecision::kSchema);
    // The reason "B" from the quick pass reappears with a full stop added, both in this prompt and
    // in the routing of the plan below.
    EXPECT_NE(client.calls[1]->prompt.find("- /home/u/beta (beta): B."), std::string::npos);
    // "/elsewhere" is not a listed project, so the deep pass brings nothing usable. `beta` stays
    // as the one candidate, and a finished deep pass is not offered again.
    client.answer(1, answer("clarify", "", 0.3, R"([{"project_id":"/elsewhere","reason":"?"}])"));
    EXPECT_EQ(state<Router::Choice>().candidates.size(), 1u) << "the quick pass's candidates stay";
    EXPECT_FALSE(state<Router::Choice>().canSearchDeeper);

    router.choose(projects[1]);
    EXPECT_EQ(plans.back().routing.reason, "B.");
    // Works after the request was sent: the choice returns and the request is still there to go
    // elsewhere.
    router.changeDestination();
    EXPECT_EQ(state<Router::Choice>().message, "Choose where to send this request.");
    EXPECT_EQ(router.pending()->request.text, "Export the invoices as PDF");
}

TEST_F(RouterTest, GivenDestinationsSkipThePassesAndLoadThePageOnce) {
    int loads = 0;
    auto request = pending(false, AgentAccess::projectWrite, Router::Destination::page());
    // Calls `done` directly, so the plan is ready when `start` returns. The project destination
    // further down has to be waited for.
    request.request.loadPage = [&](std::function<void(std::optional<PageContext>)> done) {
        ++loads;
        done(PageContext{"https://a.example/", "A", "text", "", {}, {}, {}, {}});
    };
    router.start(request);
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_EQ(loads, 1);
    // The request asked for `projectWrite`; a page conversation is read-only whatever was asked,
    // while the chosen project below keeps its write access.
    EXPECT_EQ(plans[0].access, AgentAccess::readOnly);
    EXPECT_EQ(plans[0].routing, Router::pageRouting());
    EXPECT_EQ(plans[0].page->url, "https://a.example/");
    EXPECT_FALSE(plans[0].instructions);

    router.start(pending(false, AgentAccess::projectWrite, Router::Destination::toProject(projects[0])));
    ASSERT_TRUE(testing::runUntil([&] { return plans.size() == 2; }));
    EXPECT_EQ(plans[1].access, AgentAccess::projectWrite);
    EXPECT_EQ(plans[1].routing.method, TurnRouting::Method::chosen);
    EXPECT_TRUE(client.calls.empty());
}

}  // namespace
}  // namespace vesk
