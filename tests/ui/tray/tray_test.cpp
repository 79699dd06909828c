// The at-work tray and the wall dock in a real window: heights, rows and their wording, the
// overflow line, the folded line's seals, the row menu by pointer and keys and its actions, a sent task's arrival,
// and the dock's counts, tooltips and surfaces.

#include <cstdlib>
#include <unistd.h>

#include <gtest/gtest.h>

#include <gdkmm/clipboard.h>
#include <gtkmm/window.h>
#include <unicode/uloc.h>

#include "core/atwork/at_work_wording.h"
#include "core/browser/window_fixture.h"
#include "core/composer/composer_model.h"
#include "core/threads/hub_fakes.h"
#include "core/transcripts/transcript_item.h"
#include "core/workspace/workspace_model.h"
#include "support/fake_file_manager.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/tray_services.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/counting_label.h"
#include "ui/design/design_system.h"
#include "ui/design/vesk_color.h"
#include "ui/tray/at_work_tray.h"
#include "ui/tray/wall_dock.h"

namespace vesk::testing {
namespace {

using State = AtWorkRow::State;

// GTK returns null when the label matches and otherwise a newly allocated string describing the
// difference, which is copied and freed here. An empty result therefore means a match, and
// comparing with "" makes a failing test print what the label really was.
std::string accessibleLabelIs(Gtk::Widget& widget, const std::string& text) {
    char* differs = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str());
    std::string out = differs ? differs : "";
    g_free(differs);
    return out;
}

// Reads the labels of the top level in order, without entering sections or submenus. Each item is
// expected to carry a string label.
std::vector<std::string> titles(const Glib::RefPtr<Gio::MenuModel>& menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu->get_n_items(); ++i) {
        auto label = menu->get_item_attribute(i, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
        out.push_back(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get());
    }
    return out;
}

// Rows and threads are joined by id alone. setRows("A") shows a row without any thread behind it,
// and addThread("A") on the workspace's hub gives it one, so a test can check either case.
// Declaration order matters: the fakes come before the hub that uses them, and the hub before its
// model.
class TrayFixture : public ::testing::Test {
protected:
    TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    // The runtime gets an empty list of installations and an empty environment, so nothing is
    // taken from the agents set up on the machine.
    WorkspaceModel workspace{WorkspaceModel::Options{
        .support = folder.path(),
        .preferences = &preferences,
        .home = folder / "home",
        .runtime = std::make_unique<AgentRuntime>(std::vector<CLIInstallation>{}, std::nullopt, AgentRuntime::Environment{},
                                                  folder / "home"),
        .startsLibrary = false}};
    // Rows are set by hand on a model of a hub of their own; the tray reads threads from the workspace's.
    AgentThreadStore store{folder / "Threads"};
    FakeLauncher launcher;
    FakeChanges changes;
    AgentHub rowsHub{launcher, store, changes, folder / "AgentAnalysis"};
    // Names every thread's project "shop", whatever its path.
    AtWorkModel model{rowsHub, [](const AgentThread&) { return std::string("shop"); }};
    Lifetime alive;
    Window browser{"a"};
    Gtk::Window window;
    const std::string title = "tray-" + std::to_string(::getpid());  // xdotool finds the window by it
    // Owned by the window once show() has run and null before that, so naturalHeight() and
    // rowView() need show() first.
    AtWorkTray* tray = nullptr;

    // Sets up what is shared by the whole process before any widget exists, then lets the hand-fed
    // model settle so that tests start from an empty, quiet tray.
    TrayFixture() {
        DesignSystem::shared();
        window.set_title(title);
        // Must start out as zero: ICU functions return at once when handed a status that already
        // holds a failure. The locale makes 1234 read "1,234" on any machine.
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault("en_US", &status);  // the count's grouping
        rowsHub.load();
        EXPECT_TRUE(runUntil([&] { return rowsHub.isLoaded.get(); }));
        // Left pending, that refresh would run after a test had set its rows and could replace
        // them with the hub's empty list.
        EXPECT_TRUE(testing::runUntilIdle());  // the model's first refresh of the empty hub
    }
    // Takes the tray or dock down while the workspace and model it refers to are still alive,
    // since members are destroyed only after this body. The appearance override is shared by the
    // process and would otherwise carry over to the next test.
    ~TrayFixture() override {
        window.unset_child();
        window.close();
        AppearanceSettings::shared().setOverride(std::nullopt);
    }

    // Fills in a complete row from an id and a state; "A" becomes "Task A" in "shop". The default
    // start time is evaluated at each call, so a row begins now unless a test sets it back.
    static AtWorkRow row(const std::string& id, State state, Date startedAt = vesk::now()) {
        AtWorkRow out;
        out.id = id;
        out.projectName = "shop";
        out.title = "Task " + id;
        out.state = std::move(state);
        out.startedAt = startedAt;
        out.agent = AgentProvider::claude;
        return out;
    }

    // Sets the list and its count together, because the rows do not come through the model's own
    // refresh. The count covers every row, finished ones too. Running the loop until idle lets the
    // tray take in the change before the test goes on.
    void setRows(std::vector<AtWorkRow> rows) {
        model.rows.set(rows);
        model.count.rows.set(static_cast<int>(rows.size()));
        EXPECT_TRUE(testing::runUntilIdle());
    }

    // Aligned to the start, the tray keeps its own height instead of being stretched to the
    // window's 400. The width is a minimum request, with a window 40 wider around it. A second
    // call puts a new tray in place of the old one.
    void show(int width = 240, bool collapsed = false) {
        tray = Gtk::make_managed<AtWorkTray>(testing::trayServices(workspace, model, alive.watch()), *browser.model);
        tray->setCollapsed(collapsed);
        tray->set_size_request(width, -1);
        tray->set_valign(Gtk::Align::START);
        tray->set_halign(Gtk::Align::START);
        window.set_default_size(width + 40, 400);
        window.set_child(*tray);
        window.present();
        ASSERT_TRUE(runUntil([&] { return tray->get_mapped() && tray->get_width() > 0; }));
        ASSERT_TRUE(testing::laidOutAndDrawn(*tray));
    }

    // The wall's dock, 232 points wide, shown in the window.
    WallDock* showDock() {
        // The window owns the dock once it is its child, so the returned pointer holds only as
        // long as the dock stays there.
        auto* dock = Gtk::make_managed<WallDock>(&workspace.projectLibrary(), *browser.model);
        dock->setWidth(232);
        window.set_default_size(272, 100);
        window.set_child(*dock);
        window.present();
        EXPECT_TRUE(runUntil([&] { return dock->get_mapped(); }));
        return dock;
    }

    // Asks for the height with no width given (-1), so the result does not depend on the size the
    // window happened to get. The call needs all four outputs; only the natural height is used.
    int naturalHeight() {
        int minimum = 0, natural = 0, b1 = 0, b2 = 0;
        tray->measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, b1, b2);
        return natural;
    }

    // Searches the rows shown at this moment. It gives null for a row behind the overflow line or
    // in a folded tray, and the tests call it anew after each change instead of keeping the
    // pointer.
    AtWorkTrayRow* rowView(const std::string& id) {
        for (auto* view : tray->rowViews()) {
            if (view->row().id == id) return view;
        }
        return nullptr;
    }

    // The list is copied, extended and set as a whole, so that those watching the value are told
    // of the change. The reference points into the hub's list and must not be used after the list
    // is set again. An empty path stands for a thread without a project.
    AgentThread& addThread(const std::string& id, const std::string& path, std::vector<AgentTurn> turns) {
        AgentThread thread;
        thread.id = id;
        thread.title = "Task " + id;
        thread.projectPath = path;
        thread.turns = std::move(turns);
        auto list = workspace.hub().threads.get();
        list.push_back(thread);
        workspace.hub().threads.set(list);
        return const_cast<AgentThread&>(workspace.hub().threads.get().back());
    }
};

TEST_F(TrayFixture, HeightHeaderRowsAndOverflowFollowTheRows) {
    setRows({row("A", State::runningWith("Running ls"))});
    show();
    EXPECT_EQ(naturalHeight(), 78);
    EXPECT_EQ(accessibleLabelIs(*tray, "At work, 1 task"), "");
    setRows({row("A", State::runningWith("Running ls")), row("B", State::doneWith(1))});
    ASSERT_TRUE(runUntil([&] { return tray->rowViews().size() == 2; }));
    // The second row adds 44 to the 78 of a single row, which leaves 34 for everything around the
    // rows.
    EXPECT_EQ(naturalHeight(), 122);
    EXPECT_EQ(accessibleLabelIs(*tray, "At work, 1 task"), "") << "a finished task is listed, not counted";
    // Three rows but two tasks: a quiet one still counts, a stopped one does not.
    setRows({row("A", State::runningWith("Running ls")), row("B", State::quietFor(2)), row("C", State::stopped(vesk::now()))});
    ASSERT_TRUE(runUntil([&] { return tray->rowViews().size() == 3; }));
    EXPECT_EQ(accessibleLabelIs(*tray, "At work, 2 tasks"), "") << "a stopped task is not at work";
    setRows({row("Z", State::waiting(0, 1))});
    ASSERT_TRUE(runUntil([&] { return tray->headerCount().text() == "1"; }))
        << "not \"At work 0\" above a task that needs you";

    std::vector<AtWorkRow> five;
    // Four running rows, then the waiting one at the end, where it falls behind the limit of
    // three. The overflow line is then the only place left to say that something needs the user.
    for (const char* id : {"A", "B", "C", "D"}) five.push_back(row(id, State::runningWith("Running ls")));
    five.push_back(row("E", State::waiting(1, 0)));
    setRows(five);
    ASSERT_TRUE(runUntil([&] { return tray->headerCount().text() == "5"; }))
        << "the task waiting for an answer counts: " << tray->headerCount().text();
    EXPECT_EQ(accessibleLabelIs(*tray, "At work, 5 tasks"), "");
    // 34 around the rows, three rows of 44 and an overflow line of 30 make 196. The fourth and
    // fifth rows add no height of their own.
    EXPECT_EQ(naturalHeight(), 196);
    EXPECT_EQ(tray->rowViews().size(), 3u) << "three rows at most";
    ASSERT_TRUE(tray->overflowLine()->get_child_visible());
    auto overflow = AtWorkModel::overflowLabel(five);
    ASSERT_TRUE(overflow && overflow->needsYou);
    EXPECT_TRUE(showsLabel(*tray->overflowLine(), overflow->text));
    ASSERT_TRUE(testing::laidOutAndDrawn(*tray));
    EXPECT_NEAR(tray->overflowLine()->get_height(), 30, 1);
    // The line opens the projects surface, and leaves it shown when it already is.
    tray->overflowLine()->activate();
    EXPECT_TRUE(runUntil([&] { return browser.model->surface.get() == BrowserSurface::projects; }));
    // Nothing should change this time, so there is no event to wait for. The loop is run until
    // idle before looking, which gives a wrong switch the chance to show itself.
    tray->overflowLine()->activate();
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_EQ(browser.model->surface.get(), BrowserSurface::projects);
    // Clicking a row opens its thread in the threads panel.
    rowView("A")->activate();
    // The hub has no thread "A" here; the selection takes the row's id as it is.
    EXPECT_EQ(workspace.hub().selectedThreadID.get(), std::optional<std::string>("A"));
    EXPECT_TRUE(browser.model->threadsPanelVisible.get());
}

TEST_F(TrayFixture, RowsWordTheirStatesAndOfferUndoWhileStarting) {
    // The flag says whether the row shows a running clock in that state.
    struct Case {
        State state;
        std::string status;
        bool elapsed;
    };
    // In the waiting states the first number is questions and the second is actions to allow. The
    // bare State{} has to stay last: the checks after the loop go on from a row that is starting.
    const Case cases[] = {
        {State::runningWith("Running ls"), "Running ls", true},
        {State::quietFor(1), "No activity for 1 min", true},
        {State::waiting(1, 0), "Needs your answer · 1 question", false},
        {State::waiting(0, 2), "Needs your approval · 2 actions to allow", false},
        {State::doneWith(1), "Done · 1 file changed", false},
        {State::failedWith("the agent exited"), "Failed · the agent exited", false},
        {State{}, "Starting", true},
    };
    setRows({row("A", State{})});
    show();
    for (const Case& c : cases) {
        // 65 seconds back, so a state with a clock has something to show and one without it must
        // leave it out on purpose.
        setRows({row("A", c.state, vesk::now() - std::chrono::seconds(65))});
        ASSERT_TRUE(runUntil([&] { return rowView("A") && rowView("A")->statusText() == c.status; })) << c.status;
        EXPECT_EQ(rowView("A")->elapsedText().empty(), !c.elapsed) << c.status;
    }
    // Still the last case, "Starting", begun 65 seconds ago: one minute and five seconds.
    EXPECT_EQ(rowView("A")->elapsedText(), "1:05");

    // The send that can be undone: "Starting · " with its button, and the spoken hint.
    workspace.composer().flight.undoableThreadID.set("A");
    ASSERT_TRUE(runUntil([&] { return rowView("A")->statusText() == "Starting · "; }));
    ASSERT_TRUE(rowView("A")->undoButton()->get_visible());
    EXPECT_EQ(rowView("A")->undoButton()->get_tooltip_text(), "Undo send  Ctrl+Z");
    // A copy, so the expected spoken text is made from the very row on show.
    const AtWorkRow starting = rowView("A")->row();
    EXPECT_EQ(accessibleLabelIs(*rowView("A"), AtWorkRowView::spokenLabel(starting, vesk::now()) + ", Undo with Ctrl+Z"), "");
    // Running, the button goes while the menu keeps "Undo Send".
    setRows({row("A", State::runningWith("Running ls"))});
    // The id that can be undone is still set, so it is the running state that hides the button.
    // The menu goes by the id and keeps its entry.
    ASSERT_TRUE(runUntil([&] { return rowView("A")->statusText() == "Running ls"; }));
    EXPECT_FALSE(rowView("A")->undoButton()->get_visible());
    auto items = titles(tray->menu("A"));
    EXPECT_NE(std::find(items.begin(), items.end(), "Undo Send"), items.end());
}

TEST_F(TrayFixture, MenuFollowsTheThreadAndItsActionsReachClipboardAndFiles) {
    setRows({row("A", State::runningWith("Running ls")), row("B", State::doneWith(1))});
    show();
    // A row whose thread is gone: open, and by state undo and stop.
    workspace.composer().flight.undoableThreadID.set("A");
    // No thread exists for "A" yet, so the entries that need a thread's content or folder are
    // missing.
    EXPECT_EQ(titles(tray->menu("A")), (std::vector<std::string>{"Open Thread", "Undo Send", "Stop"}));

    // The folder is really created, and the thread and the project below share its path, which is
    // how the row gets a folder to show.
    const std::string projectPath = (folder / "shop").string();
    std::filesystem::create_directories(projectPath);
    AgentTurn turn;
    turn.prompt = "fix the tray";
    // The only assistant message, so this is the text the copy action has to deliver.
    turn.items = {TranscriptItem(AssistantMessage{"m", "Fixed the tray.", false})};
    addThread("B", projectPath, {turn});
    AgentProject project;
    project.name = "shop";
    project.path = projectPath;
    workspace.projectLibrary().projects.set({project});
    // "B" is done and is not the send that can be undone, so neither "Stop" nor "Undo Send" is
    // offered.
    EXPECT_EQ(titles(tray->menu("B")),
              (std::vector<std::string>{"Open Thread", "Open Full Thread", "Copy Summary", "Show in Files"}));

    // The tray's actions take the row's id as their target, so they can be run by name without
    // opening the menu.
    tray->activate_action("tray.copy", Glib::Variant<Glib::ustring>::create("B"));
    auto content = tray->get_clipboard()->get_content();
    ASSERT_TRUE(content);
    // The value must be given its type before the clipboard's content can be read into it.
    Glib::Value<Glib::ustring> text;
    text.init(Glib::Value<Glib::ustring>::value_type());
    content->get_value(text);
    EXPECT_EQ(text.get(), "Fixed the tray.");

    FakeFileManager files;
    // The action is held back until the fake reports that it is in place, so the request has
    // something to reach.
    ASSERT_TRUE(runUntil([&] { return files.owned; }));
    tray->activate_action("tray.show", Glib::Variant<Glib::ustring>::create("B"));
    ASSERT_TRUE(runUntil([&] { return !files.shown.empty(); }));
    EXPECT_EQ(files.shown.front(), "file://" + projectPath);

    tray->activate_action("tray.full", Glib::Variant<Glib::ustring>::create("B"));
    EXPECT_EQ(browser.model->surface.get(), BrowserSurface::projects) << "the full thread shows in the projects surface";

    // The keys open the row's menu on a focused row.
    auto shownMenu = [&] {
        // Looks for an open popover inside the row itself, so one belonging to another part of the
        // window does not count.
        for (auto* menu : all<Gtk::Popover>(*rowView("B")))
            if (menu->get_visible()) return true;
        return false;
    };
    // Real key events sent to the window by its title, so the row's own key handling is tested.
    // They go to whatever has the focus.
    auto press = [&](const std::string& keys) { testing::xdotoolOnWindowNamed(title, "key " + keys); };
    for (const char* keys : {"shift+F10", "Menu"}) {
        // The focus is set again for each key, because an open menu takes it away from the row.
        // Escape at the end of a pass matters as well: with a menu still open, the second key
        // would pass without doing anything.
        rowView("B")->grab_focus();
        ASSERT_TRUE(runUntil([&] { return rowView("B")->has_focus(); })) << keys;
        press(keys);
        EXPECT_TRUE(runUntil([&] { return shownMenu(); })) << keys;
        press("Escape");
        EXPECT_TRUE(runUntil([&] { return !shownMenu(); })) << keys;
    }
}

TEST_F(TrayFixture, ATaskStoppedByQuittingOffersTryAgainWhichSendsItAgain) {
    // Both rows look the same, stopped. What sets them apart is the status of the last turn, added
    // below: interrupted for "Q", cancelled for "U".
    setRows({row("Q", State::stopped(vesk::now())), row("U", State::stopped(vesk::now()))});
    show();
    // Makes a turn that has ended, with the prompt that the new run is expected to repeat.
    auto ended = [](AgentTurn::Status status) {
        AgentTurn turn;
        turn.prompt = "fix the tray";
        turn.status = status;
        turn.finishedAt = vesk::now();
        return turn;
    };
    // With an empty project path there is no folder, so the menus below have no "Show in Files".
    addThread("Q", "", {ended(AgentTurn::Status::interrupted)});
    addThread("U", "", {ended(AgentTurn::Status::cancelled)});
    EXPECT_EQ(titles(tray->menu("Q")), (std::vector<std::string>{"Open Thread", "Try Again"}));
    EXPECT_EQ(titles(tray->menu("U")), (std::vector<std::string>{"Open Thread"}))
        << "a stop of the user's is not undone";

    tray->activate_action("tray.again", Glib::Variant<Glib::ustring>::create("Q"));
    // The stopped turn gives way to the same task started again.
    ASSERT_TRUE(
        runUntil([&] { return workspace.hub().thread("Q")->turns.back().status != AgentTurn::Status::interrupted; }));
    EXPECT_EQ(workspace.hub().thread("Q")->turns.back().prompt, "fix the tray");
}

TEST_F(TrayFixture, FoldedLineDropsSealsFromTheEndToFit) {
    // Nine rows, more than the line has room for, so the number of seals and the number of tasks
    // cannot be mistaken for each other.
    std::vector<AtWorkRow> nine;
    for (int i = 0; i < 9; ++i) nine.push_back(row("R" + std::to_string(i), State::runningWith("Running ls")));
    setRows(nine);
    show(400, true);
    EXPECT_EQ(naturalHeight(), 32);
    EXPECT_EQ(tray->rowViews().size(), 0u);
    // Six seals for nine rows even at 400 wide; the count beside them still says 9.
    ASSERT_TRUE(runUntil([&] { return tray->foldedLine().shownSeals().size() == 6; }));
    EXPECT_EQ(tray->foldedLine().count().get_text(), "9");
    // Each pair is a width and the most seals allowed at it: up to 5 at 200, none at 110. The
    // check is an upper bound, so small differences in text width do not break it.
    for (auto [width, most] : std::vector<std::pair<int, std::size_t>>{{200, 5}, {110, 0}}) {
        tray->set_size_request(width, -1);
        // The window is narrowed too, as the tray's size request sets a minimum, not a maximum.
        window.set_default_size(width, 400);
        ASSERT_TRUE(runUntil([&] { return tray->get_width() == width; })) << width;
        ASSERT_TRUE(testing::laidOutAndDrawn(*tray));
        EXPECT_LE(tray->foldedLine().shownSeals().size(), most) << width;
    }
    // The loop ended at 110, so this looks at the narrowest line.
    EXPECT_TRUE(tray->foldedLine().shownSeals().empty()) << "only \"At work\" and the count";
    // A seal opens its row.
    tray->set_size_request(400, -1);
    ASSERT_TRUE(runUntil([&] { return tray->foldedLine().shownSeals().size() == 6; }));
    // The third seal opens the third row, "R2": seals follow the order of the rows, and a narrow
    // line loses them from the end.
    tray->foldedLine().shownSeals()[2]->activate();
    EXPECT_TRUE(runUntil([&] { return workspace.hub().selectedThreadID.get() == std::optional<std::string>("R2"); }));
}

TEST_F(TrayFixture, HeldRowShowsOnLandingAndPopsOrGlows) {
    // One moment serves as the start of the hold, the row's start time and the landing's time.
    // That shared time is what ties the row to the slip, so it is taken once and not read from the
    // clock again.
    const Date sent = vesk::now();
    auto& flight = workspace.composer().flight;
    flight.holdingRowsSince.set(sent);
    // The hold is set before the rows, so the row is already held when it is first drawn.
    setRows({row("A", State{}, sent)});
    show();
    ASSERT_TRUE(rowView("A"));
    // Held means invisible but still laid out: opacity 0 at the full height of 44, so the tray
    // does not jump when the row appears.
    EXPECT_EQ(rowView("A")->get_opacity(), 0) << "held while the slip flies";
    EXPECT_EQ(rowView("A")->get_height(), 44) << "keeping its place";

    // The hold ends first, then the landing is announced. The last field of the landing picks the
    // greeting: false for the pop, true for the glow.
    flight.holdingRowsSince.set(std::nullopt);
    flight.landing.set(SendFlightCenter::Landing{"L1", sent, false});
    ASSERT_TRUE(runUntil([&] { return rowView("A")->get_opacity() == 1; }));
    // The pop lasts 0.4 s of the clock, which a busy machine may pass in one turn: its curve is
    // checked below, here only that it plays and ends.
    EXPECT_TRUE(rowView("A")->mark().popping()) << "the mark pops";
    EXPECT_TRUE(runUntil([&] { return !rowView("A")->mark().popping(); }));
    EXPECT_EQ(rowView("A")->mark().scale(), 1);
    EXPECT_EQ(rowView("A")->glowLevel(), 0);

    // Shown without motion: the row glows and fades.
    flight.landing.set(SendFlightCenter::Landing{"L2", sent, true});
    // "L2" is a new landing for the same row, so it is greeted a second time, now by the glow
    // alone.
    ASSERT_TRUE(runUntil([&] { return rowView("A")->glowLevel() > 0; }));
    EXPECT_FALSE(rowView("A")->mark().popping());
    EXPECT_TRUE(runUntil([&] { return rowView("A")->glowLevel() == 0; }));

    // A row first drawn with its landing present is not greeted.
    setRows({row("A", State{}, sent), row("B", State{}, sent)});
    // "B" has the same start time as the landing that is still set, so only its being new keeps it
    // from glowing or popping.
    ASSERT_TRUE(runUntil([&] { return rowView("B") != nullptr; }));
    EXPECT_EQ(rowView("B")->glowLevel(), 0);
    EXPECT_FALSE(rowView("B")->mark().popping());
}

// A task held until its agent can be reached lists after the rest, worded whole on the row and to
// screen readers; it has no thread yet, so a click opens nothing.
TEST(LiftedMark, ThePopRisesTo114ThenSpringsBackToOne) {
    // The bounds are equal where the curve must hit a value exactly, and apart where only the
    // range matters.
    struct Case {
        double t, least, most;
    };
    // Before 0 and from 0.4 on the scale rests at 1. The peak of 1.14 is at 0.08; halfway there,
    // at 0.04, it must lie between 1.05 and 1.09, around the straight-line value of 1.07. At 0.2
    // the spring may be on either side of 1.
    for (auto c : std::vector<Case>{
             {-1, 1, 1}, {0, 1, 1}, {0.04, 1.05, 1.09}, {0.08, 1.14, 1.14}, {0.2, 0.9, 1.1}, {0.4, 1, 1}, {2, 1, 1}}) {
        EXPECT_GE(LiftedMark::popScale(c.t), c.least) << c.t;
        EXPECT_LE(LiftedMark::popScale(c.t), c.most) << c.t;
    }
    double highest = 0;
    // Samples the curve in steps of 0.001, past its end at 0.4, so a peak between the times in the
    // table would be found as well.
    for (double t = 0; t < 0.5; t += 0.001) highest = std::max(highest, LiftedMark::popScale(t));
    EXPECT_NEAR(highest, 1.14, 1e-9) << "nothing overshoots the peak";
}

TEST_F(TrayFixture, HeldTaskRowReadsWaitingForTheNetwork) {
    // Shown with no rows at all; the held task arrives in a tray that is already up.
    show(232);
    AtWorkRow held;
    held.id = "H";
    held.projectName = "shop";
    held.title = "Fix the export button";
    held.state = State::waitingForNetwork();
    // 90 seconds back, so the empty clock checked below is a choice of the row and not a lack of
    // time passed.
    held.startedAt = vesk::now() - std::chrono::seconds(90);
    held.agent = AgentProvider::claude;
    // Held tasks have a list of their own, apart from the rows that setRows() fills.
    model.heldRows.set({held});
    ASSERT_TRUE(runUntil([&] { return rowView("H") && rowView("H")->get_mapped(); }));
    AtWorkTrayRow& shown = *rowView("H");
    // Waits for painted frames so that the labels have their final layout before they are checked
    // for being cut.
    ASSERT_TRUE(paintedFrames(*tray));
    EXPECT_EQ(shown.get_opacity(), 1);
    EXPECT_EQ(shown.statusText(), "Waiting for the network");
    for (auto* label : all<Gtk::Label>(shown)) {
        // Labels that are not shown may have no room at all, and their layout says nothing about
        // what the user sees.
        if (!label->get_mapped()) continue;
        EXPECT_FALSE(label->get_layout()->is_ellipsized()) << label->get_text() << " is cut";
    }
    EXPECT_TRUE(showsLabel(shown, "Fix the export button"));
    EXPECT_EQ(shown.elapsedText(), "") << "not at work yet";
    EXPECT_EQ(accessibleLabelIs(shown, "shop, Fix the export button, Claude Code, waiting for the network"), "");
    // No thread means nothing to open, stop or undo, so the menu is empty.
    EXPECT_EQ(tray->menu("H")->get_n_items(), 0);
    shown.activate();
    // The click should have no effect, so the loop is run until idle before checking that nothing
    // was selected and no panel opened.
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_EQ(workspace.hub().selectedThreadID.get(), std::nullopt);
    EXPECT_FALSE(browser.model->threadsPanelVisible.get());
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        // Waits until the design system has taken over the override; drawing earlier could catch
        // the previous colors.
        EXPECT_TRUE(runUntil([&] { return DesignSystem::shared().appearance().dark == dark; }));
        render(*tray, screenshotPath(std::string("tray-held-") + (dark ? "dark.png" : "light.png")));
    }
}

TEST_F(TrayFixture, ScreenshotsInLightAndDark) {
    auto& flight = workspace.composer().flight;
    flight.undoableThreadID.set("A");
    // Five rows put the undo button, a running clock and a question on show, and leave "D" and "E"
    // to the overflow line, with "E" waiting for approval.
    setRows({row("A", State{}), row("B", State::runningWith("Running ls"), vesk::now() - std::chrono::seconds(75)),
             row("C", State::waiting(1, 0)), row("D", State::doneWith(2)), row("E", State::waiting(0, 1))});
    show(232);
    // The dark override is still set when the loop ends; the fixture's destructor clears it.
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        ASSERT_TRUE(testing::laidOutAndDrawn(*tray));
        render(*tray, screenshotPath(std::string("tray-") + (dark ? "dark.png" : "light.png")));
    }
}

TEST(DockButtonText, TooltipCarriesAHiddenCountAndTheShortcut) {
    // The second argument of help() says whether the count is visible on the button. The tooltip
    // repeats it only when it is not, while the spoken text has it in both cases.
    DockButton::Content projects{"Projects", "square.stack", std::string("1,234"), "Shift+Ctrl+P"};
    EXPECT_EQ(DockButton::help(projects, true), "Projects  Shift+Ctrl+P");
    EXPECT_EQ(DockButton::help(projects, false), "Projects · 1,234  Shift+Ctrl+P");
    EXPECT_EQ(DockButton::spoken(projects), "Projects, 1,234");
    // With no count there is nothing hidden to make up for, so the tooltip stays short even when
    // told that no count is shown.
    DockButton::Content none{"Projects", "square.stack", std::nullopt, "Shift+Ctrl+P"};
    EXPECT_EQ(DockButton::help(none, false), "Projects  Shift+Ctrl+P");
    EXPECT_EQ(DockButton::spoken(none), "Projects");
}

TEST_F(TrayFixture, DockCountsProjectsAndSwitchesSurfaces) {
    auto* dock = showDock();
    ASSERT_TRUE(dock->get_mapped());
    EXPECT_EQ(dock->projects().get_tooltip_text(), "Projects  Shift+Ctrl+P");
    EXPECT_EQ(accessibleLabelIs(dock->projects(), "Projects"), "");
    EXPECT_EQ(dock->history().get_tooltip_text(), "History  Ctrl+Y");
    EXPECT_FALSE(dock->projects().countShown());

    // The ids run from "P0" to "P1233", all different, so the set really holds 1234 of them.
    std::set<std::string> ids;
    for (int i = 0; i < 1234; ++i) ids.insert("P" + std::to_string(i));
    workspace.projectLibrary().availableProjectIDs.set(ids);
    // Read straight after the change, without running the loop: the dock has to update its label
    // at once.
    EXPECT_EQ(accessibleLabelIs(dock->projects(), "Projects, 1,234"), "");
    for (double width : {232.0, 150.0}) {
        dock->setWidth(width);
        // Takes the dock's own layout as the measure, so the button and its tooltip must agree
        // with it at both widths. That the narrow one hides the count is fixed separately below.
        const bool shown = dock->layout().projects.showsCount;
        EXPECT_EQ(dock->projects().countShown(), shown);
        EXPECT_EQ(dock->projects().get_tooltip_text(), shown ? "Projects  Shift+Ctrl+P" : "Projects · 1,234  Shift+Ctrl+P") << width;
    }
    dock->setWidth(150);
    EXPECT_FALSE(dock->projects().countShown()) << "a narrow dock hides the count";
    EXPECT_FALSE(dock->history().countShown());

    dock->projects().activate();
    EXPECT_TRUE(runUntil([&] { return browser.model->surface.get() == BrowserSurface::projects; }));
    EXPECT_TRUE(dock->projects().selected());
    EXPECT_FALSE(dock->history().selected());
    // The dock's button switches back and forth, unlike the tray's overflow line, which leaves the
    // projects surface open.
    dock->projects().activate();
    EXPECT_TRUE(runUntil([&] { return browser.model->surface.get() == BrowserSurface::browse; }))
        << "a second click goes back to browsing";
    dock->history().activate();
    EXPECT_TRUE(runUntil([&] { return dock->history().selected(); }));
    // Back to the full width, so the images show the dock with room for its count and with History
    // selected.
    dock->setWidth(232);
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        ASSERT_TRUE(testing::laidOutAndDrawn(*dock));
        render(*dock, screenshotPath(std::string("dock-") + (dark ? "dark.png" : "light.png")));
    }
}

TEST_F(TrayFixture, TheSelectedHistoryButtonReadsOnItsLabelFillInLightAndDark) {
    auto* dock = showDock();
    ASSERT_TRUE(dock->get_mapped());
    dock->history().activate();
    ASSERT_TRUE(runUntil([&] { return dock->history().selected(); }));
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        ASSERT_TRUE(paintedFrames(*dock));
        // Only the button is drawn, so pixel positions count from its own corner.
        Rendered shot = render(dock->history());
        // The samples at x = 6 need a button wide enough for that point to lie in the fill, ahead
        // of the symbol and title.
        ASSERT_GT(shot.width, 20);
        const VeskAppearance look{.dark = dark};
        // The fill is the selected state's label token; the text its ink, read off the pixels.
        EXPECT_TRUE(close(shot.premultiplied(6, shot.height / 2), premultiplied(vesk_color::value(VeskColor::Token::label, look)), 2));
        // The bytes of a pixel come as blue, green, red, alpha, so red is read from index 2. Each
        // is scaled from 0–255 to 0–1 for the luminance.
        auto luminance = [&](int x, int y) {
            auto p = shot.premultiplied(x, y);
            return VeskRGBA{p[2] / 255.0, p[1] / 255.0, p[0] / 255.0}.luminance();
        };
        // The ink starts out equal to the fill, so a button drawn without any text ends with a
        // ratio of 1 and fails.
        double fill = luminance(6, shot.height / 2), ink = fill;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                // Takes the darkest pixel as the ink. Only fully opaque pixels count, because the
                // see-through ones at the rounded corners are darkened by their alpha and would
                // pass for text.
                if (shot.premultiplied(x, y)[3] == 255) ink = std::min(ink, luminance(x, y));
            }
        }
        // The usual contrast ratio of two luminances. A fill of 0.8 with ink of 0.05 gives 0.85 /
        // 0.10 = 8.5 and passes; a fill of 0.5 with the same ink gives 5.5 and fails.
        EXPECT_GE((fill + 0.05) / (ink + 0.05), 7.0) << "the title and symbol stand out of the fill";
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk::testing
