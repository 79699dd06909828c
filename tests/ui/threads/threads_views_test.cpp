#include <filesystem>

#include "core/base/identifiers.h"
#include "core/wording/vesk_time.h"
#include "threads_fixture.h"
#include "ui/threads/full_thread_view.h"
#include "ui/threads/new_thread_pane.h"
#include "ui/threads/reply_box.h"
#include "ui/threads/thread_chips_bar.h"
#include "ui/threads/thread_header.h"
#include "ui/threads/thread_list_column.h"
#include "ui/threads/threads_card_layer.h"
#include "ui/threads/threads_panel.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;
using testing::spin;
using ThreadViews = testing::ThreadsFixture;

AgentTurn finishedTurn(AgentAccess access = AgentAccess::readOnly) {
    AgentTurn turn;
    turn.id = newUUID();
    turn.prompt = "Fix the build";
    turn.status = AgentTurn::Status::completed;
    turn.access = access;
    turn.startedAt = now() - std::chrono::seconds(90);
    turn.finishedAt = now() - std::chrono::seconds(48);
    turn.items = {TranscriptItem(AssistantMessage{"m1", "The build passes again.", true})};
    return turn;
}

TEST_F(ThreadViews, PanelShowsTheEmptyStateOrTheNewestThreadAndClosesItself) {
    browser.model->threadsPanelVisible.set(true);
    auto* empty = Gtk::make_managed<ThreadsPanel>(context());
    show(*empty, 420, 700);
    EXPECT_TRUE(hasText(*empty, "No threads yet"));
    EXPECT_TRUE(hasText(*empty, "Press Ctrl+E on any page and describe a task. It runs here while you\u00A0read."));
    EXPECT_EQ(empty->header(), nullptr);
    EXPECT_TRUE(empty->chipsBar().shownChips().empty());
    screenshot(*empty, "threads-panel-empty");

    fs::create_directories(folder / "app");
    addProject("app", (folder / "app").string());
    addThread("Older thread", (folder / "app").string(), 600, {finishedTurn()});
    std::string newest = addThread("Tighten the login form", (folder / "app").string(), 60, {finishedTurn()}).id;
    auto* panel = Gtk::make_managed<ThreadsPanel>(context());
    show(*panel, 420, 700);
    EXPECT_EQ(workspace.hub().selectedThreadID.get(), newest) << "showing fills an empty selection";
    ASSERT_NE(panel->header(), nullptr);
    EXPECT_TRUE(hasText(*panel, "Tighten the login form"));
    EXPECT_EQ(panel->chipsBar().shownChips().size(), 2u);
    EXPECT_NE(button(*panel, "Close threads  Shift+Ctrl+E"), nullptr);
    screenshot(*panel, "threads-panel");

    workspace.hub().selectedThreadID.set("NO-SUCH-THREAD");
    EXPECT_TRUE(hasText(*panel, "No threads yet")) << "a selection naming no thread shows the empty state";
    EXPECT_EQ(panel->header(), nullptr);

    panel->activate_action("panel.close");
    EXPECT_FALSE(browser.model->threadsPanelVisible.get());
    EXPECT_EQ(workspace.hub().selectedThreadID.get(), "NO-SUCH-THREAD");
}

TEST_F(ThreadViews, HeaderRenamesInPlaceAndTheReplyDraftOutlivesThePanel) {
    fs::create_directories(folder / "app");
    std::string id = addThread("First title", (folder / "app").string(), 60, {finishedTurn(AgentAccess::projectWrite)}).id;
    workspace.hub().selectedThreadID.set(id);
    auto* panel = Gtk::make_managed<ThreadsPanel>(context());
    show(*panel, 420, 700);
    ThreadHeader& header = *panel->header();

    struct Case {
        std::string typed;
        bool cancels;
        std::string title;
    };
    for (const auto& each : {Case{"Renamed thread", false, "Renamed thread"}, Case{"   ", false, "Renamed thread"},
                             Case{"Dropped by Escape", true, "Renamed thread"}}) {
        header.startRenaming();
        ASSERT_TRUE(header.renaming());
        header.titleField().set_text(each.typed);
        if (each.cancels) {
            header.cancelRename();
        } else {
            g_signal_emit_by_name(header.titleField().gobj(), "activate");
        }
        EXPECT_FALSE(header.renaming());
        EXPECT_EQ(workspace.hub().thread(id)->title, each.title) << each.typed;
    }

    ReplyBox& reply = *panel->replyBox();
    EXPECT_EQ(reply.access(), AgentAccess::projectWrite) << "the last turn's access";
    EXPECT_EQ(reply.placeholder(), "Follow up in this thread");
    reply.setText("half typed");
    window.unset_child();
    auto* again = Gtk::make_managed<ThreadsPanel>(context());
    show(*again, 420, 700);
    EXPECT_EQ(again->replyBox()->text(), "half typed");
}

TEST_F(ThreadViews, ReplyBoxQueuesStepsInAndKeepsTextOffline) {
    fs::create_directories(folder / "app");
    std::string id = addThread("Busy thread", (folder / "app").string(), 60, {finishedTurn()}).id;
    workspace.hub().selectedThreadID.set(id);
    auto* panel = Gtk::make_managed<ThreadsPanel>(context());
    show(*panel, 420, 700);
    ReplyBox& reply = *panel->replyBox();

    workspace.composer().isOffline.set(true);
    reply.setText("Also check the tests");
    reply.submit(false);
    EXPECT_TRUE(reply.offline());
    EXPECT_TRUE(hasText(reply, "You’re offline. Send this when you’re back online."));
    EXPECT_EQ(reply.text(), "Also check the tests");
    EXPECT_EQ(workspace.threadsUI.drafts[id], "Also check the tests");
    workspace.composer().isOffline.set(false);

    workspace.hub().busyThreadIDs.set({id});
    EXPECT_EQ(reply.placeholder(), "Reply, or add to the task");
    reply.submit(false);
    ASSERT_TRUE(runUntil([&] { return reply.text().empty(); }));
    EXPECT_FALSE(workspace.threadsUI.drafts.contains(id));
    ASSERT_EQ(workspace.hub().queues.get().at(id).size(), 1u);
    EXPECT_FALSE(workspace.hub().queues.get().at(id).front().isSteering);
    EXPECT_TRUE(hasText(reply, "Queued · after this step"));

    reply.setText("Stop and use the other API");
    EXPECT_TRUE(hasText(reply, "Alt+Return sends now"));
    reply.submit(true);
    ASSERT_TRUE(runUntil([&] { return reply.text().empty(); }));
    EXPECT_TRUE(workspace.hub().queues.get().at(id).front().isSteering);
    EXPECT_TRUE(hasText(reply, "Next · after this step stops"));
}

TEST_F(ThreadViews, FullThreadPageListsThreadsAndSessionsAndStartsThreads) {
    auto platform = std::make_shared<testing::FakeWindow>();
    browser.model->window = platform;
    fs::create_directories(folder / "app");
    std::string appPath = (folder / "app").string();
    addProject("app", appPath);
    auto* layer = Gtk::make_managed<ThreadsCardLayer>(context());
    show(*layer, 1000, 700);
    EXPECT_FALSE(layer->get_can_target()) << "nothing shown: clicks reach the card";

    workspace.threadsUI.openFullThread(std::nullopt, appPath, *browser.model);
    ASSERT_NE(layer->page(), nullptr);
    EXPECT_TRUE(layer->get_can_target());
    EXPECT_TRUE(runUntil([&] { return hasText(*layer, "No threads in app yet"); }, 20000));
    EXPECT_TRUE(runUntil([&] { return platform->currentTitle == "app — Vesk"; })) << platform->currentTitle;
    screenshot(*layer, "full-thread-new");

    // Starting where the folder no longer is: the hub's toast, and the text stays.
    fs::remove_all(folder / "app");
    ReplyBox* start = layer->page()->replyBox();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->placeholder(), "Describe the task");
    start->setText("Add a dark theme");
    start->submit(false);
    ASSERT_FALSE(toasts.toasts().get().empty());
    EXPECT_NE(toasts.toasts().get().front().text.find("folder isn’t where it was"), std::string::npos);
    EXPECT_EQ(start->text(), "Add a dark theme");
    fs::create_directories(folder / "app");

    // A thread, an opened session and two sessions of the agents' logs.
    AgentSession logged;
    logged.provider = AgentProvider::claude;
    logged.sessionID = "fixture-session";
    logged.title = "Summarise the changelog";
    logged.modifiedAt = now() - std::chrono::hours(30);
    logged.startedAt = now() - std::chrono::hours(31);
    logged.filePath = testing::fixture("agents/claude-session-log.jsonl").string();
    logged.cwd = appPath;
    AgentSession other = logged;
    other.provider = AgentProvider::codex;
    other.sessionID = "another";
    other.title = "Rename the settings keys";
    other.startedAt.reset();
    auto projects = workspace.library->projects.get();
    projects.front().sessions = {logged, other};
    workspace.library->projects.set(projects);
    std::string running = addThread("Tighten the login form", appPath, 30, {finishedTurn()}).id;
    workspace.hub().busyThreadIDs.set({running});
    workspace.threadsUI.fullThread.set(ThreadsNavigator::FullThread{appPath, running});
    spin(300);
    ThreadListColumn& list = layer->page()->listColumn();
    std::vector<std::string> titles;
    for (const auto& section : list.sections()) titles.push_back(section.title + ":" + std::to_string(section.entries.size()));
    EXPECT_EQ(titles, (std::vector<std::string>{"Running:1", "Earlier:2"}));
    Date earliest = *logged.startedAt;
    EXPECT_EQ(list.countsLine(), "1 thread · 2 sessions since " + VeskTime::format(earliest, "MMMM", Calendar::current()));
    EXPECT_TRUE(runUntil([&] { return platform->currentTitle == "app · Tighten the login form — Vesk"; }))
        << platform->currentTitle;
    EXPECT_TRUE(hasText(layer->page()->headerBar(), "Stop"));
    screenshot(*layer, "full-thread");

    Gtk::Button* sessionRow = list.row("claude:fixture-session");
    ASSERT_NE(sessionRow, nullptr);
    sessionRow->activate();
    ASSERT_TRUE(runUntil([&] {
        auto target = workspace.threadsUI.fullThread.get();
        return target && target->threadID && *target->threadID != running;
    }));
    std::string opened = *workspace.threadsUI.fullThread.get()->threadID;
    EXPECT_EQ(workspace.hub().selectedThreadID.get(), opened);
    spin(100);
    EXPECT_EQ(list.row("claude:fixture-session"), nullptr) << "the session is listed as its thread now";
    ASSERT_NE(list.row(opened), nullptr);
    EXPECT_TRUE(list.row(opened)->has_css_class("selected"));

    browser.model->toggleSurface(BrowserSurface::browse);
    EXPECT_EQ(workspace.threadsUI.fullThread.get(), std::nullopt);
    EXPECT_EQ(layer->page(), nullptr);
    EXPECT_FALSE(layer->get_can_target());
}

}  // namespace
}  // namespace vesk
