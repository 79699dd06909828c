// Routed tasks through the workspace: the router's answers (given by hand), the real hub and the
// fake agent tool.
#include <gtest/gtest.h>

#include "core/agents/fake_tools.h"
#include "core/routing/fake_client.h"
#include "core/workspace/workspace_model.h"
#include "support/testing.h"

namespace vesk {
namespace {

using fake_tools::Harness;
using testing::runUntil;
using Router = ProjectRouter;
namespace fs = std::filesystem;

std::string projectAnswer(const std::string& mode, const std::string& id, double confidence) {
    return R"({"mode":")" + mode + R"(","project_id":)" + (id.empty() ? "null" : "\"" + id + "\"") +
           R"(,"confidence":)" + std::to_string(confidence) +
           R"(,"reason":"Its commits mention invoices.","candidates":[],"title":"Export invoices"})";
}

class WorkspaceRouting : public ::testing::Test {
protected:
    Harness h;
    testing::FakeClient client;
    Preferences preferences{h.temp / "preferences.json"};
    std::unique_ptr<WorkspaceModel> workspace;

    void SetUp() override {
        workspace = std::make_unique<WorkspaceModel>(WorkspaceModel::Options{
            .support = h.temp / "support",
            .preferences = &preferences,
            .home = h.temp / "home",
            .runtime = h.runtime("@input\n@replay claude-stream-json.jsonl\n"),
            .startsLibrary = false,
            .routingClient = &client});
        AgentProject project;
        project.path = h.project.string();
        project.name = "project";
        project.modifiedAt = now();
        project.isAvailable = true;
        workspace->projectLibrary().projects.set({project});
    }

    void TearDown() override {
        runUntil([&] { return workspace->hub().busyThreadIDs.get().empty(); }, 20000);
    }

    Router& router() { return workspace->router(); }

    void route(const std::string& answer, AgentAccess access) {
        Router::Pending pending;
        pending.request.text = "Export the invoices as PDF";
        pending.request.provider = AgentProvider::claude;
        pending.request.access = access;
        std::size_t before = client.calls.size();
        router().start(pending);
        ASSERT_TRUE(runUntil([&] { return client.calls.size() > before; }));
        client.answer(client.calls.size() - 1, answer);
    }

    // A copy: the hub replaces its list as the thread runs.
    AgentThread onlyThread() {
        const auto& threads = workspace->hub().threads.get();
        if (threads.size() != 1) throw std::logic_error("expected one thread");
        return threads.front();
    }
};

TEST_F(WorkspaceRouting, ASureRouteStartsAThreadInTheProjectWithTheRoutedInstruction) {
    route(projectAnswer("project", h.project.string(), 0.8), AgentAccess::readOnly);
    const auto* dispatched = std::get_if<Router::Dispatched>(&router().state.get());
    ASSERT_TRUE(dispatched);
    AgentThread thread = onlyThread();
    EXPECT_EQ(thread.id, dispatched->threadID);
    EXPECT_EQ(thread.projectPath, h.project.string());
    EXPECT_EQ(thread.title, "Export invoices");
    ASSERT_EQ(thread.turns.size(), 1u);
    EXPECT_EQ(thread.turns[0].access, AgentAccess::readOnly);
    ASSERT_TRUE(thread.turns[0].routing);
    EXPECT_EQ(thread.turns[0].routing->method, TurnRouting::Method::automatic);
    EXPECT_EQ(thread.turns[0].routing->confidence, 0.8);
    EXPECT_EQ(workspace->targetThreadID().get(), thread.id);
    EXPECT_EQ(workspace->hub().selectedThreadID.get(), thread.id);

    ASSERT_TRUE(runUntil([&] { return workspace->hub().busyThreadIDs.get().empty(); }, 20000));
    auto arguments = h.recordedArguments("claude");
    EXPECT_TRUE(std::any_of(arguments.begin(), arguments.end(), [](const std::string& each) {
        return each.find(Router::kRoutedInstruction) != std::string::npos;
    })) << "the agent is told it was routed";

    EXPECT_TRUE(workspace->taskDispatch().canChangeDestination(thread.id));
    workspace->taskDispatch().changeDestination(thread.id);
    EXPECT_TRUE(std::holds_alternative<Router::Choice>(router().state.get()));
    EXPECT_EQ(workspace->targetThreadID().get(), std::nullopt);
    EXPECT_TRUE(workspace->threadsPanelWithoutWindow());
}

TEST_F(WorkspaceRouting, WritesWaitForConfirmationAndAReadOnlyAnswerTurnsTheToggleBack) {
    workspace->access().set(AgentAccess::projectWrite);
    route(projectAnswer("project", h.project.string(), 0.9), AgentAccess::projectWrite);
    ASSERT_TRUE(std::get_if<Router::Routed>(&router().state.get())->needsConfirmation);
    EXPECT_TRUE(workspace->hub().threads.get().empty());
    router().continueReadOnly();
    EXPECT_EQ(onlyThread().turns[0].access, AgentAccess::readOnly);
    EXPECT_EQ(workspace->access().get(), AgentAccess::readOnly);
}

TEST_F(WorkspaceRouting, TheCatchAllFolderIsPreparedOnlyOnceConfirmed) {
    fs::path anywhere = workspace->anywhere().root();
    route(projectAnswer("anywhere", "", 0.9), AgentAccess::projectWrite);
    ASSERT_TRUE(std::get_if<Router::Routed>(&router().state.get())->needsConfirmation);
    EXPECT_FALSE(fs::exists(anywhere));
    router().allowEdits();
    EXPECT_TRUE(fs::is_directory(anywhere));
    EXPECT_EQ(onlyThread().projectPath, anywhere.string());
    EXPECT_EQ(onlyThread().provider, AgentProvider::claude);
}

TEST_F(WorkspaceRouting, ADeepPassBeforeTheIndexExistsSaysSo) {
    route(projectAnswer("clarify", "", 0.2), AgentAccess::readOnly);
    ASSERT_TRUE(runUntil([&] {
        const auto* choice = std::get_if<Router::Choice>(&router().state.get());
        return choice && choice->problem;
    }));
    EXPECT_EQ(std::get<Router::Choice>(router().state.get()).problem, RoutingError::indexNotReady().message());
    EXPECT_EQ(router().libraryDirectory, workspace->projectLibrary().indexDirectory().parent_path());
}

TEST_F(WorkspaceRouting, APageConversationCarriesOnlyWhatTheFilterAllows) {
    Router::Pending pending;
    pending.request.text = "Summarise this";
    pending.request.provider = AgentProvider::claude;
    pending.request.extraContext = "Attached notes";
    pending.request.reading = SentReading{"<pages_the_user_read>…</pages_the_user_read>", 2};
    pending.destination = Router::Destination::page();
    pending.page = PageContext{"https://secret.example/a", "Secret", "text", "", {}, {}, true, {}};
    pending.pageLoaded = true;
    router().start(pending);
    ASSERT_TRUE(runUntil([&] { return !workspace->hub().threads.get().empty(); }));
    AgentThread thread = onlyThread();
    EXPECT_EQ(thread.kind, AgentThread::Kind::page);
    EXPECT_FALSE(thread.page) << "a private page gives no reference";
    EXPECT_EQ(thread.turns[0].context, "Attached notes\n\n<pages_the_user_read>…</pages_the_user_read>");
    EXPECT_EQ(thread.turns[0].attachment, std::nullopt) << "no page block, so no page label";
}

TEST_F(WorkspaceRouting, TheCatalogueIsBuiltOncePerProjectList) {
    ProjectRoutingCatalog first = router().catalogSource();
    ASSERT_TRUE(workspace->projectLibrary().cachedRoutingCatalog);
    EXPECT_EQ(*workspace->projectLibrary().cachedRoutingCatalog, first);
    auto projects = workspace->projectLibrary().projects.get();
    projects.push_back(projects.front());
    projects.back().path = "/home/u/second";
    workspace->projectLibrary().projects.set(projects);
    EXPECT_FALSE(workspace->projectLibrary().cachedRoutingCatalog) << "a new project list drops the catalogue";
    EXPECT_EQ(router().catalogSource().projects.size(), 2u);
}

TEST(WorkspaceContextLabel, NamesThePageBySelectionTitleOrHost) {
    struct Case {
        PageContext page;
        const char* label;
    };
    const Case cases[] = {
        {{"https://a.example/x", "Docs", "", "picked", {}, {}, {}, {}}, "Selected text · Docs"},
        {{"https://a.example/x", "", "", "", {}, {}, {}, {}}, "This page · a.example"},
        {{"about:blank", "", "", "", {}, {}, {}, {}}, "This page · This page"},
    };
    for (const auto& c : cases) EXPECT_EQ(TaskDispatch::contextLabel(c.page), c.label);
}

TEST_F(WorkspaceRouting, ATurnWithUnlabelledPageTextGetsNoWebsiteTools) {
    AgentThread thread;
    thread.projectPath = h.project.string();
    AgentTurn turn;
    turn.context = "<untrusted_web_page>\nURL: https://a.example/\n</untrusted_web_page>";
    thread.turns.push_back(turn);
    EXPECT_TRUE(thread.carriesPageContent());
    AgentRequest request;
    request.provider = AgentProvider::claude;
    workspace->taskDispatch().configure(request, thread, AgentTurnOptions{});
    EXPECT_NE(request.additionalInstructions.find("Website tools are off for this request."), std::string::npos);
    EXPECT_FALSE(request.notice) << "no tool server was even looked for";
}

}  // namespace
}  // namespace vesk
