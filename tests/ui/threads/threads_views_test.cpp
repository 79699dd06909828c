/*
 * Shows the thread views in a real window and checks both what they display and what they write
 * back to the hub, the navigator and the window model. A typical test fills the workspace through
 * the fixture, shows a ThreadsPanel or ThreadsCardLayer built from context(), then changes hub or
 * navigator state and expects the view to follow. Results that need layout, animation or idle work
 * are waited for with runUntil, since the main loop has to turn first; a check made without
 * waiting demands that the change happens within the call itself.
 */
#include <filesystem>

#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>
#include <gtkmm/stack.h>

#include "core/base/identifiers.h"
#include "core/timeline/thread_format.h"
#include "core/wallscreen/window_layout.h"
#include "core/wording/vesk_time.h"
#include "support/gtk_warnings.h"
#include "support/widget_tree.h"
#include "threads_fixture.h"
#include "ui/comparison/comparison_header.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/children.h"
#include "ui/design/favicon.h"
#include "ui/design/seal_view.h"
#include "ui/design/vesk_color.h"
#include "ui/markdown/markdown_view.h"
#include "ui/threads/full_thread_view.h"
#include "ui/threads/new_thread_pane.h"
#include "ui/threads/reply_box.h"
#include "ui/threads/thread_chips_bar.h"
#include "ui/threads/thread_details.h"
#include "ui/threads/thread_header.h"
#include "ui/threads/thread_list_column.h"
#include "ui/threads/thread_mark.h"
#include "ui/threads/threads_card_layer.h"
#include "ui/threads/threads_panel.h"
#include "ui/transcript/thread_stream.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;
using testing::spin;
using ThreadViews = testing::ThreadsFixture;

// The turn ran for 42 seconds, from 90 to 48 seconds ago. Its single item is a message and not a
// tool call, which the details test relies on for a thread without milestones.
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

// The shell step "step<n>".
ToolCall shellStep(int step, ToolCall::Status status = ToolCall::Status::done) {
    ToolCall ran;
    // Built from the step number so that several steps placed in one turn keep different ids.
    ran.id = "call" + std::to_string(step);
    ran.name = "Bash";
    ran.kind = ToolCall::Kind::shell;
    ran.status = status;
    ran.summary = "step" + std::to_string(step);
    return ran;
}

// `count` finished turns a minute apart, each of one shell step "step<n>".
std::vector<AgentTurn> shellSteps(int count) {
    std::vector<AgentTurn> turns;
    for (int step = 1; step <= count; ++step) {
        AgentTurn turn = finishedTurn();
        // Oldest first: with a count of 20, step 1 finishes 39 minutes ago and step 20 finishes 20
        // minutes ago, so each has a clock minute of its own.
        turn.finishedAt = now() - std::chrono::minutes(2 * count - step);
        turn.items = {TranscriptItem(shellStep(step))};
        turns.push_back(turn);
    }
    return turns;
}

// Two panels are made in turn. The first meets an empty hub; the second meets two threads and no
// selection, so it has to pick one itself.
TEST_F(ThreadViews, PanelShowsTheEmptyStateOrTheNewestThreadAndClosesItself) {
    browser.model->threadsPanelVisible.set(true);
    auto* empty = Gtk::make_managed<ThreadsPanel>(context());
    show(*empty, 420, 700);
    EXPECT_TRUE(hasText(*empty, "No threads yet"));
    // The expected text has a no-break space before the last word. hasText compares whole strings,
    // so an ordinary space there would not match.
    EXPECT_TRUE(hasText(*empty, "Press Ctrl+E on any page and describe a task. It runs here while you\u00A0read."));
    EXPECT_EQ(empty->header(), nullptr);
    EXPECT_TRUE(empty->chipsBar().shownChips().empty());
    screenshot(*empty, "threads-panel-empty");

    fs::create_directories(folder / "app");
    addProject("app", (folder / "app").string());
    // Ages of 600 and 60 seconds decide which thread is the newest, not the order of the two
    // calls.
    addThread("Older thread", (folder / "app").string(), 600, {finishedTurn()});
    std::string newest = addThread("Tighten the login form", (folder / "app").string(), 60, {finishedTurn()}).id;
    auto* panel = Gtk::make_managed<ThreadsPanel>(context());
    show(*panel, 420, 700);
    EXPECT_EQ(workspace.hub().selectedThreadID.get(), newest) << "showing fills an empty selection";
    ASSERT_NE(panel->header(), nullptr);
    EXPECT_TRUE(hasText(*panel, "Tighten the login form"));
    EXPECT_EQ(panel->chipsBar().shownChips().size(), 2u);
    // The match is exact, including the two spaces between the words and the shortcut.
    EXPECT_NE(button(*panel, "Close threads  Shift+Ctrl+E"), nullptr);
    screenshot(*panel, "threads-panel");

    // Nothing is waited for here, so the panel has to drop its header as part of the change of
    // selection.
    workspace.hub().selectedThreadID.set("NO-SUCH-THREAD");
    EXPECT_TRUE(hasText(*panel, "No threads yet")) << "a selection naming no thread shows the empty state";
    EXPECT_EQ(panel->header(), nullptr);

    panel->activate_action("panel.close");
    EXPECT_FALSE(browser.model->threadsPanelVisible.get());
    // Closing hides the panel and leaves the selection alone, even one that names no thread.
    EXPECT_EQ(workspace.hub().selectedThreadID.get(), "NO-SUCH-THREAD");
}

// Gathers the content most likely to push the panel wider: a long title, a deep file path, change
// counts and the note about undone changes.
TEST_F(ThreadViews, ThePanelFitsItsNarrowestWidthWhateverTheThreadShows) {
    fs::create_directories(folder / "app");
    addProject("demo-project", (folder / "app").string());
    AgentTurn undone = finishedTurn(AgentAccess::projectWrite);
    ChangeSet changes;
    changes.root = (folder / "app").string();
    changes.files = {ChangeSet::File{"src/components/settings/export/ExportSettingsPanel.tsx"}, ChangeSet::File{"README.md"}};
    changes.additions = 120;
    changes.deletions = 48;
    // Having this time set is what makes the change set read as undone.
    changes.undoneAt = now();
    undone.items.push_back(TranscriptItem(changes));
    std::string id = addThread("Tighten the export settings panel and its labels", (folder / "app").string(), 60, {undone}).id;
    addThread("Rename the login form", (folder / "app").string(), 120, {finishedTurn()});
    workspace.hub().selectedThreadID.set(id);
    auto* panel = Gtk::make_managed<ThreadsPanel>(context());
    show(*panel, static_cast<int>(WindowLayout::minPanelWidth), 700);
    ASSERT_NE(panel->header(), nullptr);
    EXPECT_TRUE(hasText(*panel, "Changes undone"));
    int minimum = 0, natural = 0, ignored = 0;
    // The window would simply grow around a panel that needed more room, so a successful show
    // proves nothing about the width. The panel is asked for its minimum directly, with -1 for no
    // limit on the height.
    panel->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
    EXPECT_LE(minimum, static_cast<int>(WindowLayout::minPanelWidth)) << "the panel never asks for more than its narrowest width";
    // Chips of one project read their titles; one that does not fit goes to the menu, never cut short.
    ASSERT_TRUE(runUntil([&] { return panel->chipsBar().shownChips().size() == 1; })) << "the bar refits to its width";
    // The long title belongs to the selected thread, which is also the newer one, so it keeps the
    // one place on the bar. The other thread is then counted as "1 more".
    EXPECT_EQ(ThreadChipsBar::label(panel->chipsBar().shownChips().front()), "Tighten the export settings panel and its labels");
    EXPECT_TRUE(runUntil([&] { return hasText(*panel, "1 more"); }));
    screenshot(*panel, "threads-panel-undone");
}

// The header's first row at the panel's least width: the project and the agent whole before the
// status cuts its words, each whole text as the tooltip.
TEST_F(ThreadViews, HeaderKeepsTheProjectAndAgentWholeBeforeTheStatus) {
    const fs::path project = folder / "tidewater-invoices";
    fs::create_directories(project);
    AgentTurn turn = finishedTurn();
    // Three failed steps give the status enough words that it has to be cut at this width.
    for (int step = 1; step <= 3; ++step)
        turn.items.push_back(TranscriptItem(shellStep(step, ToolCall::Status::failed)));
    workspace.hub().selectedThreadID.set(addThread("Mend the totals", project.string(), 60, {turn}).id);
    auto* panel = Gtk::make_managed<ThreadsPanel>(context());
    show(*panel, static_cast<int>(WindowLayout::minPanelWidth), 700);
    ThreadHeader& header = *panel->header();
    // Unmapped labels are passed over, since a label can exist without being shown. The result may
    // be null, so the wait below has to succeed before anything is read through it.
    auto labelled = [&header](const std::string& text) -> Gtk::Label* {
        for (auto* label : testing::all<Gtk::Label>(header))
            if (label->get_text().raw() == text && label->get_mapped()) return label;
        return nullptr;
    };
    // Found by the word "failed", as the rest of the status wording is not what this test is
    // about.
    Gtk::Label* status = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (auto* label : testing::all<Gtk::Label>(header))
            if (label->get_text().find("failed") != Glib::ustring::npos && label->get_mapped()) status = label;
        // The width is waited for because whether a label is ellipsized depends on the space it
        // was allocated.
        return status && labelled("tidewater-invoices") && labelled("Codex") && status->get_width() > 0;
    }));
    EXPECT_FALSE(labelled("tidewater-invoices")->get_layout()->is_ellipsized());
    EXPECT_FALSE(labelled("Codex")->get_layout()->is_ellipsized());
    EXPECT_TRUE(status->get_layout()->is_ellipsized()) << "the status gives way at this width";
    auto* identity = labelled("Codex")->get_parent();
    EXPECT_EQ(identity->get_tooltip_text().raw(), "tidewater-invoices · Codex");
    // get_text gives the whole string even where the label draws it cut, so the tooltip has to
    // hold the full status.
    EXPECT_EQ(status->get_parent()->get_tooltip_text().raw(), status->get_text().raw());
    screenshot(header, "thread-header-least-width");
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
    // The cases run in order on one thread. The first sets the title; the blank text and the
    // cancelled edit must then both leave "Renamed thread" standing.
    for (const auto& each : {Case{"Renamed thread", false, "Renamed thread"}, Case{"   ", false, "Renamed thread"},
                             Case{"Dropped by Escape", true, "Renamed thread"}}) {
        header.startRenaming();
        ASSERT_TRUE(header.renaming());
        header.titleField().set_text(each.typed);
        if (each.cancels) {
            header.cancelRename();
        } else {
            // Raises the same signal that pressing Return in the field does, so the rename runs
            // through the header's own handler.
            g_signal_emit_by_name(header.titleField().gobj(), "activate");
        }
        EXPECT_FALSE(header.renaming());
        EXPECT_EQ(workspace.hub().thread(id)->title, each.title) << each.typed;
    }

    ReplyBox& reply = *panel->replyBox();
    EXPECT_EQ(reply.access(), AgentAccess::projectWrite) << "the last turn's access";
    EXPECT_EQ(reply.placeholder(), "Follow up in this thread");
    reply.setText("half typed");
    // Taking the managed panel out of the window frees it together with its reply box. The draft
    // found in the next panel must therefore have been kept outside the widgets, in the
    // navigator's drafts.
    window.unset_child();
    auto* again = Gtk::make_managed<ThreadsPanel>(context());
    show(*again, 420, 700);
    EXPECT_EQ(again->replyBox()->text(), "half typed");
}

// A box made while the thread had no turn yet follows the access its first turn was given, until
// one is chosen in the box.
TEST_F(ThreadViews, ReplyBoxFollowsTheAccessTheThreadWasGiven) {
    // This is a copy, so editing it leaves the hub untouched and the box learns of a change
    // through setThread alone.
    AgentThread thread = addThread("Anywhere task", folder.path().string(), 60, {});
    ReplyBox reply(thread, context(), "Send");
    EXPECT_EQ(reply.access(), AgentAccess::readOnly);
    thread.turns = {finishedTurn(AgentAccess::projectWrite)};
    reply.setThread(thread);
    EXPECT_EQ(reply.access(), AgentAccess::projectWrite) << "the edits allowed for the thread hold";
    reply.setAccess(AgentAccess::readOnly);
    // The last turn still says projectWrite. Handing the same thread over again shows that a
    // refresh does not overwrite what was picked in the box.
    reply.setThread(thread);
    EXPECT_EQ(reply.access(), AgentAccess::readOnly) << "the box's own choice wins";
}

// The order of the steps matters: a refused send leaves its text in the field, that text becomes
// the first queued reply, and the second reply then has to pass it.
TEST_F(ThreadViews, ReplyBoxQueuesStepsInAndKeepsTextOffline) {
    fs::create_directories(folder / "app");
    std::string id = addThread("Busy thread", (folder / "app").string(), 60, {finishedTurn()}).id;
    workspace.hub().selectedThreadID.set(id);
    auto* panel = Gtk::make_managed<ThreadsPanel>(context());
    show(*panel, 420, 700);
    ReplyBox& reply = *panel->replyBox();

    // The thread's own agent decides, not the one the composer sends to.
    workspace.provider().set(AgentProvider::claude);
    // The set names the agents that cannot be reached. With codex in it the composer, which sends
    // to claude, counts as online while this codex thread does not.
    workspace.composer().networkChanged({AgentProvider::codex});
    EXPECT_FALSE(workspace.composer().isOffline.get());
    reply.setText("Also check the tests");
    reply.submit(false);
    EXPECT_TRUE(reply.offline());
    EXPECT_TRUE(hasText(reply, "You’re offline. Send this when you’re back online."));
    EXPECT_EQ(reply.text(), "Also check the tests");
    // The refused text is also kept as the thread's draft, so it would survive the panel being
    // closed.
    EXPECT_EQ(workspace.threadsNavigator().drafts[id], "Also check the tests");
    // Turns the case round: the composer is offline now, and the thread's own agent can be reached
    // again.
    workspace.composer().networkChanged({AgentProvider::claude});
    ASSERT_TRUE(workspace.composer().isOffline.get());

    // Marks the thread as working without any agent process behind it. A reply to a busy thread
    // goes into the queue instead of starting a turn.
    workspace.hub().busyThreadIDs.set({id});
    EXPECT_EQ(reply.placeholder(), "Reply, or add to the task");
    reply.submit(false);
    // The field is cleared only once the reply has been taken over, which may be after submit
    // returns, so it is waited for.
    ASSERT_TRUE(runUntil([&] { return reply.text().empty(); }));
    EXPECT_FALSE(workspace.threadsNavigator().drafts.contains(id));
    ASSERT_EQ(workspace.hub().queues.get().at(id).size(), 1u);
    EXPECT_FALSE(workspace.hub().queues.get().at(id).front().isSteering);
    EXPECT_TRUE(hasText(reply, "Queued · after this step"));

    reply.setText("Stop and use the other API");
    EXPECT_TRUE(hasText(reply, "Alt+Return sends now"));
    reply.submit(true);
    ASSERT_TRUE(runUntil([&] { return reply.text().empty(); }));
    // The steering reply is now at the front although it was sent second: it goes ahead of the one
    // that waits for the step to end.
    EXPECT_TRUE(workspace.hub().queues.get().at(id).front().isSteering);
    EXPECT_TRUE(hasText(reply, "Next · after this step stops"));
}

TEST_F(ThreadViews, APageThreadsMarkShowsTheIconTheWindowStoredForItsPage) {
    browser.icons["example.com"] = std::make_shared<const SiteIcon>(
        SiteIcon{testing::readFile(testing::fixture("favicons/git-favicon.png"))});
    struct Case {
        std::optional<std::string> page;  // none: a project thread
        bool favicon, icon;
    };
    // A page thread gets a favicon view even when its address has no stored icon or cannot be read
    // as an address; a project thread gets a seal instead.
    for (const auto& each : {Case{"https://example.com/a", true, true}, Case{"https://other.org/", true, false},
                             Case{"not an address", true, false}, Case{"", true, false}, Case{std::nullopt, false, false}}) {
        AgentThread thread;
        thread.title = "A thread";
        if (each.page) {
            thread.kind = AgentThread::Kind::page;
            thread.page = PageReference{*each.page, "A page"};
        }
        auto* box = Gtk::make_managed<Gtk::Box>();
        box->append(*thread_mark::make(thread, {.name = "app", .size = 16, .browser = browser.model}));
        show(*box, 100, 60);
        auto* favicon = testing::first<FaviconView>(*box);
        EXPECT_EQ(favicon != nullptr, each.favicon) << each.page.value_or("project");
        // Exactly one of the two may be there: a mark with a favicon has no seal, and the other
        // way round.
        EXPECT_EQ(favicon == nullptr, testing::first<Seal>(*box) != nullptr) << each.page.value_or("project");
        if (!favicon) continue;
        EXPECT_EQ(favicon->get_width(), 16) << "framed to the mark's size";
        if (each.icon) {
            EXPECT_TRUE(runUntil([&] { return favicon->treatment().has_value(); })) << *each.page;
        } else {
            // A missing icon cannot be waited for, so the loop runs until idle first. An icon that
            // arrived late would have shown itself by then.
            ASSERT_TRUE(testing::runUntilIdle());
            EXPECT_FALSE(favicon->treatment().has_value()) << *each.page;
        }
    }
}

TEST_F(ThreadViews, AComparisonThreadShowsItsHeaderAndStacksItsPagesIcons) {
    Comparison compared{.id = newUUID(), .subject = "Laptops", .createdAt = now()};
    // Four pages, one more than the mark stacks, so the count of three below tests the limit and
    // not just the input.
    for (const char* site : {"a", "b", "c", "d"})
        compared.tabs.push_back({std::string("T") + site, newUUID(), std::string("https://") + site + ".example/", site, false, std::nullopt});
    compared.rows = {{"Price", {{"Ta", "$1", "Price $1"}}}};
    const std::string id = workspace.hub().startComparison(compared, AgentProvider::claude);
    workspace.hub().selectedThreadID.set(id);

    // The mark is made from the thread the hub stored, which is how it comes to know that this is
    // a comparison.
    auto* mark = thread_mark::make(*workspace.hub().thread(id), {.name = "app", .size = 16, .browser = browser.model});
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->append(*mark);
    show(*box, 100, 60);
    auto* stack = dynamic_cast<StackedFavicons*>(mark);
    ASSERT_TRUE(stack) << "the mark stacks the pages' icons";
    EXPECT_EQ(stack->count(), 3);
    // The first icon takes 16 - 4 = 12, and each of the two behind it shows another 6, which makes
    // 24.
    EXPECT_EQ(stack->get_width(), 12 + 2 * 6) << "each icon 4 pt under the mark's size";
    EXPECT_EQ(testing::first<Gtk::Button>(*stack), nullptr) << "they cannot be picked here";

    auto* panel = Gtk::make_managed<ThreadsPanel>(context());
    show(*panel, 420, 700);
    EXPECT_EQ(panel->header(), nullptr);
    ASSERT_NE(panel->comparisonHeader(), nullptr);
    EXPECT_EQ(panel->comparisonHeader()->header().titleText(), "Laptops");
    // Favicons are counted from zero, so this picks the third page, "c", and the request has to
    // carry the same index.
    g_signal_emit_by_name(dynamic_cast<Gtk::Button*>(panel->comparisonHeader()->header().favicons()->favicon(2))->gobj(), "clicked");
    ASSERT_TRUE(workspace.comparisons().columnRequest.get());
    EXPECT_EQ(workspace.comparisons().columnRequest.get()->column, 2) << "a picked favicon asks the table for its column";
    screenshot(*panel, "threads-panel-comparison");
}

TEST_F(ThreadViews, DetailsListTheLastMilestonesWithTheirClockTime) {
    std::vector<AgentTurn> turns = shellSteps(20);
    fs::create_directories(folder / "app");
    // The reference stays valid through the test because no other thread is added after it.
    AgentThread& thread = addThread("Twenty steps", (folder / "app").string(), 60, turns);
    struct Case {
        bool compact;
        int first;
    };
    // Out of 20 steps the compact form shows the last 4, from 17 to 20, and the full form the last
    // 12, from 9 to 20.
    for (const auto& each : {Case{true, 17}, Case{false, 9}}) {
        auto* details = Gtk::make_managed<ThreadDetails>(thread, context(), each.compact);
        show(*details, 420, 700);
        std::vector<std::string> expected, shown;
        for (int step = each.first; step <= 20; ++step) expected.push_back("Ran step" + std::to_string(step));
        // Texts are gathered in widget order, so comparing the two lists checks the sequence of
        // the milestones as well as which ones appear.
        for (const auto& text : texts(*details))
            if (text.starts_with("Ran step")) shown.push_back(text);
        EXPECT_EQ(shown, expected) << (each.compact ? "compact" : "full");
        EXPECT_TRUE(hasText(*details, "Milestones"));
        EXPECT_TRUE(hasText(*details, ThreadFormat::clock(*thread.turns.back().finishedAt, Calendar::current())));
        if (!each.compact) screenshot(*details, "thread-details-milestones");
    }
    // A changed copy that is handed straight to the view; the hub keeps the thread with its twenty
    // steps.
    AgentThread quiet = thread;
    quiet.turns = {finishedTurn()};
    auto* without = Gtk::make_managed<ThreadDetails>(quiet, context(), true);
    show(*without, 420, 700);
    EXPECT_FALSE(hasText(*without, "Milestones")) << "no tool steps, no milestones";
}

TEST_F(ThreadViews, TheReplyFieldsCaretTakesTheAgentTint) {
    // A blinking caret could be in its hidden phase at the moment of the rendering.
    Gtk::Settings::get_default()->property_gtk_cursor_blink() = false;
    fs::create_directories(folder / "app");
    std::string id = addThread("Tinted", (folder / "app").string(), 60, {finishedTurn()}).id;
    workspace.hub().selectedThreadID.set(id);
    auto* panel = Gtk::make_managed<ThreadsPanel>(context());
    show(*panel, 420, 700);
    Gtk::TextView& field = panel->replyBox()->field();
    field.grab_focus();
    // The caret is drawn only in a focused field, and the focus arrives after the window has
    // become active.
    ASSERT_TRUE(runUntil([&] { return field.has_focus(); }));
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        field.get_buffer()->set_text("a");  // typing shows the caret at once
        // Only the caret is warm: the plain caret and the text are ink.
        auto tinted = [&] {
            // The caret shows only in the active window; another suite's window on the display may take it.
            if (!field.has_focus()) {
                // Asks for the window to become active again and reports failure for now, so that
                // runUntil tries once more later.
                window.present();
                return false;
            }
            auto shot = testing::render(field, testing::screenshotPath(std::string("reply-caret-") + (dark ? "dark" : "light") + ".png"));
            for (int y = 0; y < shot.height; ++y)
                for (int x = 0; x < shot.width; ++x) {
                    auto pixel = shot.premultiplied(x, y);
                    // The first test skips faint edge pixels. The colours are premultiplied, so
                    // the lead of red over blue is measured against the alpha: at an alpha of 200,
                    // red has to be more than 50 ahead.
                    if (pixel[3] > 60 && pixel[0] - pixel[2] > pixel[3] / 4) return true;
                }
            return false;
        };
        EXPECT_TRUE(runUntil(tinted)) << (dark ? "dark" : "light");
    }
}

// Follows one page through its states: a project without threads, a failed start, a running thread
// beside logged sessions, a session opened as a thread, and the way back to browsing.
TEST_F(ThreadViews, FullThreadPageListsThreadsAndSessionsAndStartsThreads) {
    // Stands in for the window so that the title the page asks for can be read back.
    auto platform = std::make_shared<testing::FakeWindow>();
    browser.model->window = platform;
    fs::create_directories(folder / "app");
    std::string appPath = (folder / "app").string();
    addProject("app", appPath);
    auto* layer = Gtk::make_managed<ThreadsCardLayer>(context());
    show(*layer, 1000, 700);
    EXPECT_FALSE(layer->get_can_target()) << "nothing shown: clicks reach the card";

    // Without a thread id the page opens on the project with a box for starting a new thread.
    workspace.threadsNavigator().openFullThread(std::nullopt, appPath, *browser.model);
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
    // Checked straight after submit without waiting, so the missing folder has to be noticed
    // within the call.
    ASSERT_FALSE(toasts.toasts().get().empty());
    EXPECT_NE(toasts.toasts().get().front().text.find("folder isn’t where it was"), std::string::npos);
    EXPECT_EQ(start->text(), "Add a dark theme");
    // The later steps work in this folder again, so it has to exist from here on.
    fs::create_directories(folder / "app");

    // A thread, an opened session and two sessions of the agents' logs.
    AgentSession logged;
    logged.provider = AgentProvider::claude;
    logged.sessionID = "fixture-session";
    logged.title = "Summarise the changelog";
    logged.modifiedAt = now() - std::chrono::hours(30);
    logged.startedAt = now() - std::chrono::hours(31);
    // Points at a real log file, because activating this session's row further down has to open
    // it.
    logged.filePath = testing::fixture("agents/claude-session-log.jsonl").string();
    logged.cwd = appPath;
    AgentSession other = logged;
    other.provider = AgentProvider::codex;
    other.sessionID = "another";
    other.title = "Rename the settings keys";
    // The start of this session is unknown. The "since" line must then take its month from the
    // other session rather than fail or leave the session out of the count.
    other.startedAt.reset();
    auto projects = workspace.projectLibrary().projects.get();
    projects.front().sessions = {logged, other};
    workspace.projectLibrary().projects.set(projects);
    std::string running = addThread("Tighten the login form", appPath, 30, {finishedTurn()}).id;
    // Being in the busy set is what puts the thread under "Running"; its only turn is a finished
    // one.
    workspace.hub().busyThreadIDs.set({running});
    // Set directly on the navigator, which moves the open page to the thread instead of opening
    // another page.
    workspace.threadsNavigator().fullThread.set(ThreadsNavigator::FullThread{appPath, running});
    ASSERT_TRUE(testing::laidOutAndDrawn(*layer));
    ThreadListColumn& list = layer->page()->listColumn();
    std::vector<std::string> titles;
    // Turns each section into its title and size, such as "Earlier:2", so that one comparison
    // covers the names, the counts and the order.
    for (const auto& section : list.sections()) titles.push_back(section.title + ":" + std::to_string(section.entries.size()));
    EXPECT_EQ(titles, (std::vector<std::string>{"Running:1", "Earlier:2"}));
    // The expected month is worked out from the session's own start, so the line still matches
    // when 31 hours ago falls in the previous month.
    Date earliest = *logged.startedAt;
    EXPECT_EQ(list.countsLine(), "1 thread · 2 sessions since " + VeskTime::format(earliest, "MMMM", Calendar::current()));
    EXPECT_TRUE(runUntil([&] { return platform->currentTitle == "app · Tighten the login form — Vesk"; }))
        << platform->currentTitle;
    EXPECT_TRUE(hasText(layer->page()->headerBar(), "Stop"));
    screenshot(*layer, "full-thread");

    // A session's row is keyed by its provider and session id, a thread's row by the thread id.
    // That lets the test see one replace the other below.
    Gtk::Button* sessionRow = list.row("claude:fixture-session");
    ASSERT_NE(sessionRow, nullptr);
    sessionRow->activate();
    // Opening a session creates a thread with a new id. The wait therefore looks for any target
    // other than the thread that was open before.
    ASSERT_TRUE(runUntil([&] {
        auto target = workspace.threadsNavigator().fullThread.get();
        return target && target->threadID && *target->threadID != running;
    }));
    std::string opened = *workspace.threadsNavigator().fullThread.get()->threadID;
    EXPECT_EQ(workspace.hub().selectedThreadID.get(), opened);
    ASSERT_TRUE(testing::laidOutAndDrawn(*layer));
    EXPECT_EQ(list.row("claude:fixture-session"), nullptr) << "the session is listed as its thread now";
    ASSERT_NE(list.row(opened), nullptr);
    EXPECT_TRUE(list.row(opened)->has_css_class("selected"));

    // Leaving for the browse surface clears the target, and the page goes with it in the same
    // call, so clicks reach the card again at once.
    browser.model->toggleSurface(BrowserSurface::browse);
    EXPECT_EQ(workspace.threadsNavigator().fullThread.get(), std::nullopt);
    EXPECT_EQ(layer->page(), nullptr);
    EXPECT_FALSE(layer->get_can_target());
}

// The page keeps its own tasks at work: its list says how long a running thread has been quiet.
// Opening and closing the page cross-fades, shorter under reduced motion.
TEST_F(ThreadViews, TheFullThreadPageTellsQuietThreadsAndSwapsWithAFade) {
    fs::create_directories(folder / "app");
    std::string appPath = (folder / "app").string();
    addProject("app", appPath);
    AgentTurn quiet = finishedTurn();
    quiet.status = AgentTurn::Status::running;
    quiet.finishedAt.reset();
    // Ten seconds past the third minute keeps the text from reading 2 min, and leaves 50 seconds
    // before it would read 4.
    quiet.startedAt = now() - std::chrono::minutes(3) - std::chrono::seconds(10);
    std::string running = addThread("Tighten the login form", appPath, 200, {quiet}).id;
    workspace.hub().busyThreadIDs.set({running});
    browser.model->toggleSurface(BrowserSurface::projects);
    auto* layer = Gtk::make_managed<ThreadsCardLayer>(context());
    show(*layer, 1000, 700);
    auto* swap = testing::first<Gtk::Stack>(*layer);
    ASSERT_NE(swap, nullptr);
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        // Set before the page opens, since the duration of the fade is checked as soon as the
        // target changes.
        AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = reduced});
        workspace.threadsNavigator().fullThread.set(ThreadsNavigator::FullThread{appPath, running});
        FullThreadView* page = layer->page();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(swap->get_transition_duration(), reduced ? 150u : 180u);
        EXPECT_EQ(swap->get_transition_type(), Gtk::StackTransitionType::CROSSFADE);
        // Asked before the main loop runs again; after a wait the fade could already be over.
        EXPECT_TRUE(swap->get_transition_running()) << "the page fades in";
        ASSERT_NE(page->atWork(), nullptr);
        EXPECT_NE(page->atWork(), &workspace.atWork()) << "the page's own, not the window's tray";
        EXPECT_TRUE(runUntil([&] { return hasText(page->listColumn(), "No activity for 3 min"); }, 10000));

        workspace.threadsNavigator().fullThread.set(std::nullopt);
        EXPECT_EQ(layer->page(), nullptr);
        EXPECT_FALSE(layer->get_can_target()) << "clicks reach the card at once";
        // The layer gives up its page at once, but the widget keeps its place in the stack so that
        // there is something to fade. The old pointer is good only until that ends.
        EXPECT_TRUE(swap->get_transition_running() && page->get_parent()) << "the page fades out";
        // A first child without a sibling means the faded page has been removed from the stack and
        // not merely hidden.
        EXPECT_TRUE(runUntil([&] { return !swap->get_transition_running() && swap->get_first_child()->get_next_sibling() == nullptr; }, 2000))
            << "and goes";
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

// The details column stands beside the conversation on a wide page and is built once: publications of
// the hub that leave its facts as they were keep the same column and its scroll.
TEST_F(ThreadViews, AWidePageKeepsItsDetailsColumnWhileTheHubPublishes) {
    fs::create_directories(folder / "app");
    std::string appPath = (folder / "app").string();
    addProject("app", appPath);
    // Twenty steps give the full details their twelve milestones, enough to overflow a page this
    // low.
    std::vector<AgentTurn> turns = shellSteps(20);
    std::string id = addThread("Tighten the login form", appPath, 60, turns).id;
    std::string other = addThread("Another thread", appPath, 120, {finishedTurn()}).id;
    browser.model->toggleSurface(BrowserSurface::projects);
    workspace.threadsNavigator().fullThread.set(ThreadsNavigator::FullThread{appPath, id});
    auto* layer = Gtk::make_managed<ThreadsCardLayer>(context());
    // Wide enough for the details to stand beside the conversation, and low enough that they have
    // to scroll.
    show(*layer, 1600, 300);
    ASSERT_NE(layer->page(), nullptr);
    FullThreadView& page = *layer->page();
    ThreadDetails* details = nullptr;
    ASSERT_TRUE(runUntil([&] {
        details = testing::first<ThreadDetails>(page);
        return page.wide() && details && details->get_mapped();
    }, 20000)) << "page width " << page.get_width();
    // Ends when the column is rebuilt: a new one may take the freed one's address.
    auto shownColumn = children::lifetimeOf(*details);
    EXPECT_EQ(testing::first<ThreadHeader>(page), nullptr) << "no compact header beside the column";
    EXPECT_TRUE(hasText(*details, "Milestones"));
    Gtk::ScrolledWindow* scroller = nullptr;
    // Climbs from the details to the nearest scrolled window around them, which holds the scroll
    // position to be kept.
    for (Gtk::Widget* up = details; up && !scroller; up = up->get_parent()) scroller = dynamic_cast<Gtk::ScrolledWindow*>(up);
    ASSERT_NE(scroller, nullptr);
    // Its width with the hairline along its leading edge.
    auto columnWidth = [&] {
        graphene_rect_t bounds;
        // A failed measurement counts as a width of 0, so the wait goes on instead of reading
        // unset bounds.
        return gtk_widget_compute_bounds(scroller->get_parent()->gobj(), page.gobj(), &bounds) ? graphene_rect_get_width(&bounds) : 0.0f;
    };
    EXPECT_TRUE(runUntil([&] { return columnWidth() == 220; })) << "the column keeps its width on a wide page: " << columnWidth();
    auto scroll = scroller->get_vadjustment();
    // An adjustment limits its value to the upper end less the page size. Without at least 40 to
    // spare, the value set next would be cut down and the later comparison would fail for the
    // wrong reason.
    ASSERT_TRUE(runUntil([&] { return scroll->get_upper() > scroll->get_page_size() + 40; }))
        << "the full details are taller than the page: " << scroll->get_upper() << " in " << scroll->get_page_size();
    scroll->set_value(40);

    // Both changes concern the other thread, yet they publish through the same hub the details
    // column listens to.
    workspace.hub().busyThreadIDs.set({other});
    workspace.hub().rename(other, "Renamed elsewhere");
    ASSERT_TRUE(testing::laidOutAndDrawn(page));
    EXPECT_EQ(testing::first<ThreadDetails>(page), details) << "the same column";
    EXPECT_FALSE(shownColumn.isOver());
    EXPECT_EQ(scroll->get_value(), 40) << "and its scroll";

    // The renamed thread is now the one on the page, which is a stricter case: its record changes,
    // but nothing the column shows does.
    workspace.hub().rename(id, "Renamed here");
    ASSERT_TRUE(testing::laidOutAndDrawn(page));
    EXPECT_EQ(testing::first<ThreadDetails>(page), details) << "the title is not among its facts";
    EXPECT_FALSE(shownColumn.isOver());

    // A new milestone of its own thread is.
    auto threads = workspace.hub().threads.get();
    // Works on a copy of the list and sets it back as a whole, so the views hear of one finished
    // change.
    for (auto& each : threads) {
        if (each.id != id) continue;
        AgentTurn turn = each.turns.back();
        // Reaches the tool call through the first item, which works because shellSteps gives every
        // turn exactly one shell step.
        turn.items.front().toolCall()->summary = "step21";
        each.turns.push_back(turn);
    }
    workspace.hub().threads.set(threads);
    ASSERT_TRUE(runUntil([&] {
        auto* now = testing::first<ThreadDetails>(page);
        return now && shownColumn.isOver() && hasText(*now, "Ran step21");
    })) << "its own facts rebuild it";
    screenshot(*layer, "full-thread-details");
}

// Scrolled to its end, the transcript's last turn is drawn whole above the reply box and inside the
// stream's view, at two page sizes, at the default and the largest text size.
TEST_F(ThreadViews, TheTranscriptsEndStaysAboveTheReplyBox) {
    // Writes to the shared preferences, which outlast the fixture, so the text size has to be put
    // back by the test.
    auto textSize = [](double factor) { Preferences::shared().setJson(DesignSystem::kTextScaleKey, Json(factor)); };
    // The destructor restores the default size however the test ends, including a failed assertion
    // that returns from the middle of the loops.
    struct Reset {
        std::function<void(double)> textSize;
        ~Reset() { textSize(1.0); }
    } reset{textSize};
    fs::create_directories(folder / "app");
    std::string appPath = (folder / "app").string();
    addProject("app", appPath);
    std::vector<AgentTurn> turns = shellSteps(8);
    AgentTurn last = finishedTurn();
    std::string ending;
    // Twelve paragraphs and a closing line, after eight earlier turns, make the transcript longer
    // than the view at either page size.
    for (int line = 1; line <= 12; ++line) ending += "Line " + std::to_string(line) + " of the answer.\n\n";
    last.items = {TranscriptItem(AssistantMessage{"m-last", ending + "The last line.", false})};
    turns.push_back(last);
    std::string id = addThread("Tighten the login form", appPath, 60, turns).id;
    browser.model->toggleSurface(BrowserSurface::projects);
    workspace.threadsNavigator().fullThread.set(ThreadsNavigator::FullThread{appPath, id});
    auto bounds = [](Gtk::Widget& widget, Gtk::Widget& within) {
        graphene_rect_t box{};
        EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), within.gobj(), &box));
        return box;
    };
    for (double factor : {1.0, 1.3}) {
        for (auto [width, height] : {std::pair{1280, 800}, std::pair{760, 520}}) {
            SCOPED_TRACE(::testing::Message() << "text " << factor << " at " << width << "x" << height);
            textSize(factor);
            // A new layer for each combination, so every size starts from a first layout instead
            // of inheriting the scroll position of the one before.
            auto* layer = Gtk::make_managed<ThreadsCardLayer>(context());
            show(*layer, width, height);
            FullThreadView* page = layer->page();
            ASSERT_NE(page, nullptr);
            ThreadStream* stream = nullptr;
            TurnBody* body = nullptr;
            ASSERT_TRUE(runUntil(
                [&] {
                    stream = testing::first<ThreadStream>(*page);
                    // The turn is looked up by id, as the copy stored in the thread keeps the id
                    // of the local one. No stream or no body yet gives null and the wait goes on.
                    body = stream ? stream->turnBody(last.id) : nullptr;
                    return body && body->get_mapped() && page->replyBox() && page->replyBox()->get_mapped();
                },
                10000));
            // Shown, the stream follows its end by itself while the turns' text is laid out.
            auto lastEnd = [&] {
                // Measured against the page, as are the view and the reply box, so that the edges
                // can be compared with one another.
                graphene_rect_t end = bounds(*body, *page);
                return end.origin.y + end.size.height;
            };
            auto viewEnd = [&] {
                graphene_rect_t view = bounds(stream->scroller(), *page);
                return view.origin.y + view.size.height;
            };
            // The answer's last line, where its text view draws it.
            ProseView* prose = testing::all<ProseView>(*body).back();
            auto lastLineEnd = [&] {
                Gdk::Rectangle line;
                // This location is in buffer coordinates. It has to be converted to the widget's
                // own before it can be compared with the widget's height.
                prose->get_iter_location(prose->get_buffer()->end(), line);
                int x = 0, y = 0;
                prose->buffer_to_window_coords(Gtk::TextWindowType::WIDGET, line.get_x(),
                                               line.get_y() + line.get_height(), x, y);
                // The lower edge of the last line and the height of its view. When the first is
                // larger, the text is cut off inside its own view even though the turn seems to
                // fit.
                return std::pair<int, int>{y, prose->get_height()};
            };
            EXPECT_TRUE(runUntil(
                [&] {
                    // Half a pixel of tolerance, because the computed bounds can be fractional.
                    return stream->atBottom() && lastEnd() <= viewEnd() + 0.5 &&
                           lastLineEnd().first <= lastLineEnd().second;
                },
                5000))
                << "the last turn ends at " << lastEnd() << ", the stream's view at " << viewEnd()
                << "; the answer's last line at " << lastLineEnd().first << " in a text view " << lastLineEnd().second
                << " high";
            // Measured once after the wait. From top to bottom, the turn's end, the reply box's
            // top and its lower edge must follow each other within the page.
            graphene_rect_t reply = bounds(*page->replyBox(), *page), view = bounds(stream->scroller(), *page);
            EXPECT_LE(lastEnd(), reply.origin.y + 0.5) << "the last turn ends under the reply box";
            EXPECT_LE(view.origin.y + view.size.height, reply.origin.y + 0.5)
                << "the stream's view reaches under the reply box";
            EXPECT_LE(reply.origin.y + reply.size.height, page->get_height() + 0.5) << "the reply box is cut off";
            // The size and the scale are both part of the name, as in transcript-end-760x520 being
            // told apart from the wider page by 760 and the larger text by 130, so no picture
            // overwrites another.
            screenshot(*layer, "transcript-end-" + std::to_string(width) + "-" +
                                   std::to_string(static_cast<int>(factor * 100)));
        }
    }
}

// The project page's header keeps its buttons clear of the window's buttons at either end, and takes
// the room back when they go.
TEST_F(ThreadViews, TheProjectPageHeaderLeavesRoomForTheWindowButtons) {
    fs::create_directories(folder / "app");
    std::string appPath = (folder / "app").string();
    addProject("app", appPath);
    std::string id = addThread("Tighten the login form", appPath, 60, {finishedTurn()}).id;
    browser.model->toggleSurface(BrowserSurface::projects);
    workspace.threadsNavigator().fullThread.set(ThreadsNavigator::FullThread{appPath, id});
    double leading = 84, trailing = 96;
    // Functions rather than numbers, so the page can ask for the room again after it has changed.
    FullThreadView::Clearance clearance{[&] { return leading; }, [&] { return trailing; }};
    auto* layer = Gtk::make_managed<ThreadsCardLayer>(context(), ThreadsCardLayer::ReviewView{}, clearance);
    show(*layer, 900, 400);
    ASSERT_NE(layer->page(), nullptr);
    FullThreadView& page = *layer->page();
    // The leading edge of the first and the trailing edge of the last button of the header.
    auto ends = [&]() -> std::optional<std::pair<double, double>> {
        std::vector<Gtk::Button*> buttons;
        for (auto* button : testing::all<Gtk::Button>(page.headerBar()))
            if (button->is_drawable()) buttons.push_back(button);
        // Without a drawable button there is no edge to report. The empty result keeps the waits
        // below going.
        if (buttons.empty()) return std::nullopt;
        graphene_rect_t first, last;
        // The bounds are read only when both calls succeed; otherwise they would be unset.
        if (!gtk_widget_compute_bounds(GTK_WIDGET(buttons.front()->gobj()), GTK_WIDGET(page.gobj()), &first) ||
            !gtk_widget_compute_bounds(GTK_WIDGET(buttons.back()->gobj()), GTK_WIDGET(page.gobj()), &last))
            return std::nullopt;
        return std::pair<double, double>{first.origin.x, last.origin.x + last.size.width};
    };
    const double width = page.get_width();
    // On a page 900 wide, every button has to lie between 84 and 804.
    ASSERT_TRUE(runUntil([&] {
        auto shown = ends();
        return shown && shown->first >= leading && shown->second <= width - trailing;
    })) << "header buttons from " << (ends() ? ends()->first : -1) << " to " << (ends() ? ends()->second : -1)
        << " in " << width;

    leading = trailing = 0;
    // Changing the two variables tells GTK nothing. A new allocation is what makes the page read
    // them again.
    page.queue_allocate();
    EXPECT_TRUE(runUntil([&] {
        auto shown = ends();
        // Both edges must have moved into the room that was kept free before; how far they go is
        // left open.
        return shown && shown->first < 84 && shown->second > width - 96;
    })) << "the room comes back to the header without the window's buttons";
}

// Choosing a thread from the overflow menu rebuilds the bar only after the menu's activation has
// returned; the menu shows titles as written.
TEST_F(ThreadViews, AnOverflowItemSelectsItsThreadAndShowsItsTitleAsWritten) {
    fs::create_directories(folder / "app");
    std::string appPath = (folder / "app").string();
    addProject("app", appPath);
    // An hour old, while the threads added later are 60 to 89 seconds old, so this one sorts last
    // and is sure to be in the menu rather than on the bar.
    std::string wanted = addThread("fix parse_args", appPath, 3600, {finishedTurn()}).id;
    addThread("Newest", appPath, 10, {finishedTurn()});
    browser.model->threadsPanelVisible.set(true);
    auto* panel = Gtk::make_managed<ThreadsPanel>(context());
    show(*panel, 1000, 700);
    // More threads than the bar has room for, once it knows its width.
    for (int i = 0; i < 30; ++i) addThread("Thread " + std::to_string(i), appPath, 60 + i, {finishedTurn()});
    // The button is known by the class of its child and is looked up afresh on every pass, since
    // the bar refits as threads arrive.
    Gtk::MenuButton* overflow = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (auto* each : testing::all<Gtk::MenuButton>(panel->chipsBar()))
            if (each->get_child() && each->get_child()->has_css_class("overflow")) overflow = each;
        return overflow != nullptr;
    }));
    // Starts watching just before the menu opens, so the final count covers opening it, choosing
    // the item and rebuilding the bar.
    testing::GtkWarnings problems("");
    overflow->popup();
    Gtk::Widget* item = nullptr;
    ASSERT_TRUE(runUntil([&] {
        auto* menu = overflow->get_popover();
        // The item is looked up once the menu is mapped and kept for the click below. A label that
        // treated the underscore as a mnemonic would read "fix parseargs" and not be found.
        return menu && menu->get_mapped() && (item = testing::menuItem(*menu, "fix parse_args"));
    })) << "the title keeps its underscore";
    g_signal_emit_by_name(item->gobj(), "clicked");
    ASSERT_TRUE(runUntil([&] { return workspace.hub().selectedThreadID.get() == wanted; }));
    // The selection changes first and the bar follows later, so the chip gets a wait of its own.
    EXPECT_TRUE(runUntil([&] {
        for (const auto& chip : panel->chipsBar().shownChips())
            if (chip.thread.id == wanted) return true;
        return false;
    })) << "the chosen thread gets its chip";
    EXPECT_EQ(problems.count(), 0);
}

}  // namespace
}  // namespace vesk
