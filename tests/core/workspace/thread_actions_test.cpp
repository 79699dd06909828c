// Follow-ups and approval answers through the workspace's real hub and the fake agent tool.
#include <gtest/gtest.h>

#include "core/agents/fake_tools.h"
#include "core/approvals/project_approvals.h"
#include "core/browser/window_fixture.h"
#include "core/toasts/toast_center.h"
#include "core/workspace/thread_actions.h"
#include "core/workspace/workspace_model.h"
#include "support/testing.h"

namespace vesk {
namespace {

using fake_tools::Harness;
using testing::runUntil;
namespace fs = std::filesystem;

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

class ThreadActionsTest : public ::testing::Test {
protected:
    Harness h;
    Preferences preferences{h.temp / "preferences.json"};
    fs::path shared = h.temp / "shared";
    std::unique_ptr<WorkspaceModel> workspace;
    testing::Window window{"start"};
    ToastCenter toasts;

    void SetUp() override {
        fs::create_directories(shared);
        workspace = std::make_unique<WorkspaceModel>(WorkspaceModel::Options{
            .support = h.temp / "support",
            .preferences = &preferences,
            .home = h.temp / "home",
            .runtime = h.runtime("@input\n{\"type\":\"result\",\"subtype\":\"success\",\"result\":\"ok\"}\n"),
            .startsLibrary = false});
    }

    void TearDown() override { settle(); }

    void settle() { runUntil([&] { return workspace->hub().busyThreadIDs.get().empty(); }, 20000); }

    // A project thread of claude whose finished turn was refused a command and a file outside.
    AgentThread refusedThread(AgentThread::Kind kind = AgentThread::Kind::project) {
        AgentThread thread;
        thread.id = newUUID();
        thread.kind = kind;
        thread.provider = AgentProvider::claude;
        thread.projectPath = h.project.string();
        thread.title = "Refused";
        AgentTurn turn;
        turn.id = newUUID();
        turn.prompt = "Run the tests";
        turn.status = AgentTurn::Status::completed;
        turn.startedAt = now();
        turn.finishedAt = now();
        AgentUsage usage;
        usage.permissionDenials = 2;
        usage.denials = std::vector<PermissionDenial>{{"Bash", "t1", "npm test", "npm test"},
                                                      {"Read", "t2", "notes", (shared / "notes.md").string()}};
        turn.usage = usage;
        thread.turns = {turn};
        workspace->hub().threads.set({thread});
        return thread;
    }

    ThreadActions actions(const AgentThread& thread) {
        return ThreadActions(thread, ThreadContext{workspace.get(), window.model, &toasts, {}, {}});
    }

    const AgentThread& stored(const std::string& id) { return *workspace->hub().thread(id); }
};

TEST_F(ThreadActionsTest, AllowOnceGrantsTheFolderOutsideOnlyWhenPicked) {
    AgentThread thread = refusedThread();
    actions(thread).allowOnce(*TurnRequest::pending(thread.turns.back(), true));
    ASSERT_TRUE(runUntil([&] { return stored(thread.id).turns.size() == 2; }));
    settle();
    auto arguments = h.recordedArguments("claude");
    EXPECT_FALSE(contains(arguments, "--add-dir")) << "no folder was picked";
    EXPECT_TRUE(contains(arguments, "Bash(npm test)")) << "only the command, not the file it cannot reach";
    EXPECT_EQ(stored(thread.id).turns.back().prompt, "Go ahead: run npm test. Then continue the task.");
    EXPECT_EQ(stored(thread.id).turns.back().access, AgentAccess::readOnly) << "nothing granted edits";
    EXPECT_TRUE(stored(thread.id).turns.back().approval) << "the follow-up is Vesk's";
    EXPECT_FALSE(stored(thread.id).turns.front().approval);
}

TEST_F(ThreadActionsTest, AllowOnceRunsTheGrantOnceAndAlwaysAllowReachesEveryLaterRun) {
    AgentThread thread = refusedThread();
    auto request = TurnRequest::pending(thread.turns.back(), true);
    ASSERT_TRUE(request);
    std::string rules = "Bash(npm test),Read(/" + (shared / "notes.md").string() + ")";

    actions(thread).allowOnce(*request, {shared.string()});
    EXPECT_FALSE(TurnRequest::pending(stored(thread.id).turns.front(), true)) << "the card leaves";
    ASSERT_TRUE(runUntil([&] { return stored(thread.id).turns.size() == 2; }));
    settle();
    auto arguments = h.recordedArguments("claude");
    EXPECT_TRUE(contains(arguments, "--add-dir") && contains(arguments, shared.string()));
    EXPECT_TRUE(contains(arguments, rules));
    EXPECT_EQ(stored(thread.id).turns.back().prompt,
              "Go ahead: run npm test and the 1 other action you asked for. Then continue the task.");
    EXPECT_TRUE(ProjectApprovals(preferences).stored().empty()) << "allowing once stores nothing";

    actions(stored(thread.id)).send("And again");
    settle();
    EXPECT_FALSE(stored(thread.id).turns.back().approval) << "the user's own follow-up";
    EXPECT_FALSE(contains(h.recordedArguments("claude"), rules)) << "the once-grant went with one run only";

    AgentThread second = refusedThread();
    actions(second).alwaysAllow(*TurnRequest::pending(second.turns.back(), true), {shared.string()});
    ASSERT_TRUE(runUntil([&] { return stored(second.id).turns.size() == 2; }));
    settle();
    EXPECT_EQ(ProjectApprovals(preferences).grant(h.project.string()).rules.size(), 2u);
    actions(stored(second.id)).send("Next task");
    ASSERT_TRUE(runUntil([&] { return stored(second.id).turns.size() == 3; }));
    settle();
    EXPECT_TRUE(contains(h.recordedArguments("claude"), rules)) << "the stored grant reaches a later run";
}

TEST_F(ThreadActionsTest, DenyToastsAndUndoBringsTheCardBack) {
    AgentThread thread = refusedThread();
    auto request = *TurnRequest::pending(thread.turns.back(), true);
    actions(thread).deny(request);
    EXPECT_FALSE(TurnRequest::pending(stored(thread.id).turns.back(), true));
    ASSERT_EQ(toasts.toasts().get().size(), 1u);
    EXPECT_EQ(toasts.toasts().get().front().text, "Denied");
    EXPECT_EQ(toasts.toasts().get().front().kind, ToastCenter::Kind::undo);
    EXPECT_TRUE(toasts.undoLatest());
    EXPECT_TRUE(TurnRequest::pending(stored(thread.id).turns.back(), true)) << "the card returns";
    EXPECT_EQ(stored(thread.id).turns.size(), 1u) << "nothing went to the agent";

    request.denials.clear();
    actions(thread).deny(request);
    EXPECT_EQ(toasts.toasts().get().front().text, "Dismissed");
}

TEST_F(ThreadActionsTest, SendReportsWhetherTheHubTookTheText) {
    AgentThread thread = refusedThread();
    std::vector<bool> delivered;
    auto record = [&](bool taken) { delivered.push_back(taken); };
    actions(thread).send("   ", std::nullopt, {}, record);
    AgentThread gone = thread;
    gone.id = newUUID();
    actions(gone).send("Hello", std::nullopt, {}, record);
    EXPECT_EQ(delivered, (std::vector<bool>{false, false}));
    ASSERT_EQ(toasts.toasts().get().size(), 2u);
    EXPECT_EQ(toasts.toasts().get()[0].text, "This conversation is no longer available. Start a new one.");
    EXPECT_EQ(toasts.toasts().get()[1].text, "Enter a prompt first.");
    EXPECT_EQ(toasts.toasts().get()[0].kind, ToastCenter::Kind::error);

    actions(thread).send("Carry on", std::nullopt, {}, record);
    EXPECT_EQ(delivered.back(), true);
}

TEST_F(ThreadActionsTest, AccessOfFollowUps) {
    AgentThread thread = refusedThread();
    thread.turns.back().access = AgentAccess::projectWrite;
    auto made = actions(thread);
    EXPECT_EQ(made.access(), AgentAccess::projectWrite) << "the last turn's";
    made.context.replyAccess = [](const std::string&) { return AgentAccess::readOnly; };
    EXPECT_EQ(made.access(), AgentAccess::readOnly) << "the reply box's choice first";
    thread.turns.clear();
    EXPECT_EQ(actions(thread).access(), AgentAccess::readOnly);

    AgentThread page = refusedThread(AgentThread::Kind::page);
    actions(page).allowOnce(*TurnRequest::pending(page.turns.back(), true));
    ASSERT_TRUE(runUntil([&] { return stored(page.id).turns.size() == 2; }));
    EXPECT_EQ(stored(page.id).turns.back().access, AgentAccess::readOnly) << "a page thread stays read-only";
}

TEST_F(ThreadActionsTest, APageThreadCarriesThePageTheUserNowReads) {
    AgentThread page = refusedThread(AgentThread::Kind::page);
    page.page = PageReference{"https://start.example/", "start"};
    workspace->hub().threads.set({page});
    page = stored(page.id);
    actions(page).send("And this one?");
    ASSERT_TRUE(runUntil([&] { return stored(page.id).turns.size() == 2; }));
    EXPECT_FALSE(stored(page.id).turns.back().attachment) << "the thread's own page goes without context";
    settle();

    window.model->newTab("https://news.example/today");
    window.model->active()->title.set("Today's news");
    window.model->active()->url.set("https://news.example/today");
    settle();
    actions(stored(page.id)).send("What about this?");
    ASSERT_TRUE(runUntil([&] { return stored(page.id).turns.size() == 3; }));
    EXPECT_EQ(stored(page.id).turns.back().attachment, "This page \u00b7 Today's news");
    ASSERT_TRUE(stored(page.id).page);
    EXPECT_EQ(stored(page.id).page->url, "https://news.example/today") << "the thread follows the page";

    settle();
    window.model->toggleSurface(BrowserSurface::history);
    actions(stored(page.id)).send("And now?");
    ASSERT_TRUE(runUntil([&] { return stored(page.id).turns.size() == 4; }));
    EXPECT_FALSE(stored(page.id).turns.back().attachment) << "off the browse surface no page is read";
}

TEST_F(ThreadActionsTest, ShowAgentTabPicksThisThreadsAgentTab) {
    AgentThread thread = refusedThread();
    auto agentTab = [&](const std::string& url, const std::string& project) {
        BackgroundAgentTab made{newUUID(), "Task", url, "Agent", {}};
        made.projectPath = project;
        auto tab = std::make_shared<BrowserTab>(made);
        window.model->adopt(tab);
        return tab;
    };
    auto other = agentTab("https://docs.example/exact", "/elsewhere");
    auto near = agentTab("https://docs.example/near", h.project.string());
    auto exact = agentTab("https://docs.example/exact", h.project.string());
    window.model->select(window.tab("start"));
    std::size_t before = window.model->tabs.get().size();

    actions(thread).showAgentTab("https://docs.example/exact");
    EXPECT_EQ(window.model->active(), exact) << "the exact address first, never another project's tab";
    TabPointer firstOnHost;
    for (const auto& tab : window.model->tabs.get())
        if (!firstOnHost && (tab == near || tab == exact)) firstOnHost = tab;
    actions(thread).showAgentTab("https://docs.example/other");
    EXPECT_EQ(window.model->active(), firstOnHost) << "else the first of this project's tabs on the same host";
    actions(thread).showAgentTab("https://else.example/");
    EXPECT_EQ(window.model->tabs.get().size(), before + 1) << "else a new tab";
    (void)other;
}

TEST_F(ThreadActionsTest, ShowAgentTabOpensOnlyWebAddresses) {
    AgentThread thread = refusedThread();
    auto count = [&] { return window.model->tabs.get().size(); };
    std::size_t before = count();
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "not an address", ""}) {
        actions(thread).showAgentTab(refused);
        EXPECT_EQ(count(), before) << refused;
    }
    actions(thread).showAgentTab("https://example.org/docs");
    EXPECT_EQ(count(), before + 1);
    EXPECT_EQ(window.model->active()->requestedURL.get(), "https://example.org/docs");
}

}  // namespace
}  // namespace vesk
