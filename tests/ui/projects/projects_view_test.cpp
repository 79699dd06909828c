// The projects view in a real window over a real workspace: the docked note, the subtitle and the
// stored mode, find, the menu's desktop items and the screen counted shown.
#include "projects_view_fixture.h"

namespace vesk::projects_testing {
namespace {

// With both tools' sign-in answers failing, the docked note offers the settings, and its button
// must lead to one pane, the agents one.
TEST_F(ProjectsViewTest, TheDockedNotesOpenSettingsOpensTheAgentsPane) {
    // Written before refreshAuthentication runs, so that the check finds these answers.
    for (const char* tool : {".claude", ".codex"}) testing::writeFile(h.authFile.string() + tool, "@exit 1\n");
    // The check answers through a callback, so the loop runs until the flag is set. Building the
    // view earlier could show the note before the answer is in.
    bool checked = false;
    workspace->runtime().refreshAuthentication([&] { checked = true; });
    ASSERT_TRUE(runUntil([&] { return checked; }, 20000));
    library(3, 3);
    build();
    auto* note = testing::first<ComposerNote>(*view);
    ASSERT_NE(note, nullptr);
    workspace->composer().setText("tidy the readme");
    Gtk::Button* open = nullptr;
    ASSERT_TRUE(runUntil([&] {
        open = nullptr;
        // Hidden buttons are passed over by the mapped test, so a button with the right label that
        // the user cannot see does not count.
        for (auto* button : testing::all<Gtk::Button>(*note))
            if (button->get_mapped() && testing::showsLabel(*button, "Open Settings")) open = button;
        return open != nullptr;
    }, 10000)) << "no agent is signed in: the docked note offers the settings";
    open->activate();
    // Waits for the first pane, then compares the whole list, so a second opening recorded by then
    // would fail as well.
    ASSERT_TRUE(runUntil([&] { return !settingsPanes.empty(); }));
    EXPECT_EQ(settingsPanes, std::vector<std::string>{"agents"}) << "on the agents pane";
}

TEST_F(ProjectsViewTest, SubtitleCountsProjectsInAreasAndTheModeIsStoredAndShown) {
    library(9, 5);
    areas(3);
    build();
    EXPECT_EQ(view->subtitleText().text(), "9 projects in 3 areas");
    EXPECT_TRUE(workspace->projectsScreen().isVisible.get());

    workspace->projectsScreen().mode.set(Mode::list);
    // The list may not exist until the mode change is handled, so the pointer is tested before it
    // is asked whether it is mapped.
    ASSERT_TRUE(runUntil([&] { return view->list() && view->list()->get_mapped(); }));
    EXPECT_EQ(preferences.get<std::string>(ProjectsScreenState::kModeKey, ""), "list");
    // The nine projects fall into two dated sections whose counts must add up: 5 this week and 9 -
    // 5 = 4 earlier.
    EXPECT_TRUE(shows(*view, "This week"));
    EXPECT_TRUE(shows(*view, "Earlier"));
    EXPECT_TRUE(shows(*view, "5"));
    EXPECT_TRUE(shows(*view, "4"));
    EXPECT_TRUE(view->list()->card(projects[0].path));
    // A second state over the same preferences has nothing but the stored value to go by, so it
    // stands in for the next launch.
    ProjectsScreenState again(&preferences);
    EXPECT_EQ(again.mode.get(), Mode::list) << "the list survives a relaunch";
}

TEST_F(ProjectsViewTest, FindMatchesDimCardsAndAQueryThatMatchesNothingSaysSo) {
    library(9, 5);
    areas(3);
    build();
    EXPECT_TRUE(view->findHint()->get_visible()) << "Ctrl+F while nothing counts";
    // The query matches one of the nine names. It is also the start of "project30", which is added
    // below to take the count from 1 to 2.
    workspace->projectsScreen().query.set("project3");
    ASSERT_TRUE(testing::laidOutAndDrawn(*view));
    EXPECT_FALSE(view->findHint()->get_visible()) << "the count takes its place";
    ASSERT_TRUE(view->matches());
    EXPECT_EQ(view->matches()->size(), 1u);
    EXPECT_TRUE(view->matches()->contains(projects[3].path));
    EXPECT_TRUE(shows(*view, "1 match"));
    // A project that arrives while the query stays is found by it.
    AgentProject more{.path = (h.temp / "p30").string(), .name = "project30"};
    more.modifiedAt = now();
    more.isAvailable = true;
    projects.push_back(more);
    // The set is copied, extended and set again beside the longer list: the new project has to be
    // in the library and among the available ids.
    auto ids = workspace->projectLibrary().availableProjectIDs.get();
    ids.insert(more.path);
    workspace->projectLibrary().projects.set(projects);
    workspace->projectLibrary().availableProjectIDs.set(ids);
    // The view takes up the new project on its own, without the query being set again. The matches
    // are tested for presence before their size is read.
    ASSERT_TRUE(runUntil([&] { return view->matches() && view->matches()->size() == 2u; }));
    EXPECT_TRUE(shows(*view, "2 matches"));
    workspace->projectsScreen().query.set("zz");
    ASSERT_TRUE(testing::laidOutAndDrawn(*view));
    EXPECT_TRUE(shows(*view, "No project matches \u201czz\u201d.")) << "map mode shows the no-match row";
    EXPECT_TRUE(shows(*view, "No matches"));

    workspace->projectsScreen().mode.set(Mode::list);
    ASSERT_TRUE(runUntil([&] { return view->list() && view->list()->get_mapped(); }));
    EXPECT_FALSE(shows(*view, "No project matches \u201czz\u201d.")) << "not in list mode";
    ASSERT_TRUE(testing::paintedFrames(*view)) << "the list laid out and drawn";
    // Fetched after the list has settled: it may build its cards anew meanwhile.
    auto* card = view->list()->card(projects[1].path);
    ASSERT_TRUE(card);
    // In 8 bits 0.28 is 71.4 of 255. Kept as 71 it reads back as 0.2784, about 0.0016 off, which
    // the tolerance of 0.004 allows.
    EXPECT_NEAR(card->get_opacity(), 0.28, 0.004) << "GTK keeps opacity in 8 bits";
    auto dimmed = testing::render(*view, testing::screenshotPath("projects-list-zz.png"));
    // The background colour to compare with, sampled in the middle of the view, 4 pixels above its
    // bottom edge.
    auto paper = dimmed.premultiplied(view->get_width() / 2, view->get_height() - 4);
    graphene_rect_t bounds;
    // The bounds are asked for in the view's coordinates because the picture is of the view. The
    // sample lies halfway across the card and 2 pixels below its top edge.
    ASSERT_TRUE(gtk_widget_compute_bounds(card->gobj(), GTK_WIDGET(view->gobj()), &bounds));
    int x = static_cast<int>(bounds.origin.x + bounds.size.width / 2), y = static_cast<int>(bounds.origin.y + 2);
    EXPECT_TRUE(testing::close(dimmed.premultiplied(x, y), paper, 12)) << "a card at 0.28 is mostly paper";

    // Clearing the query undims the card over some frames; with reduced motion at once.
    workspace->projectsScreen().query.set("");
    // Collects the opacity at each poll until it is exactly 1.0, which 8 bits can hold as 255 of
    // 255.
    std::vector<double> seen;
    ASSERT_TRUE(runUntil([&] {
        seen.push_back(card->get_opacity());
        return seen.back() == 1.0;
    })) << "clearing the query undims";
    // A jump from 0.28 to 1 would leave no sample in between. The lower bound of 0.3 keeps the
    // dimmed starting value from counting as one.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](double o) { return o > 0.3 && o < 0.99; }))
        << "it eases there";
    // The override sits on the shared settings, so it is taken back after the loop. Left in place,
    // it would stop the easing in tests that run later in this process.
    AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
    // "zz" takes the card from 1.0 to 0.28 and the empty query takes it back. The wait ends at the
    // first change from the old value, so an eased change would be caught partway and fail the
    // comparison.
    for (const char* query : {"zz", ""}) {
        double from = card->get_opacity();
        workspace->projectsScreen().query.set(query);
        ASSERT_TRUE(runUntil([&] { return card->get_opacity() != from; }));
        EXPECT_NEAR(card->get_opacity(), *query ? 0.28 : 1.0, 0.004) << "reduced motion: at once";
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
    auto shown = testing::render(*view, testing::screenshotPath("projects-list.png"));
    // The same pixel is compared with the same paper as before: within 12 when dimmed, more than 1
    // away now.
    EXPECT_FALSE(testing::close(shown.premultiplied(x, y), paper, 1)) << "the undimmed card stands out";
}

TEST_F(ProjectsViewTest, MenuCopiesThePathAndOpensATerminalWithoutAShell) {
    // A shell given this folder name as text would trip over the quote or run the touch and leave
    // a file named pwned. Passed on as a plain path, it is just a name.
    fs::path hostile = h.temp / "it's $(touch pwned); ok";
    fs::create_directories(hostile);
    AgentProject made{.path = hostile.string(), .name = "hostile", .modifiedAt = now(), .isAvailable = true};
    workspace->projectLibrary().projects.set({made});
    workspace->projectLibrary().availableProjectIDs.set({made.path});
    workspace->projectLibrary().lastIndexed.set(now());
    build();

    fs::path record = h.temp / "terminal-ran-in";
    fs::path terminal = h.temp / "fake-terminal";
    testing::writeFile(terminal, "#!/bin/sh\npwd > '" + record.string() + "'\n", fs::perms(0755));
    g_setenv("TERMINAL", terminal.c_str(), TRUE);
    view->activate_action("projects.open-terminal", Glib::Variant<Glib::ustring>::create(made.path));
    // The script's redirection creates the record before pwd has written to it, so existence alone
    // would let the test read an empty file.
    ASSERT_TRUE(runUntil([&] { return fs::exists(record) && !testing::readFile(record).empty(); }));
    EXPECT_EQ(testing::readFile(record), hostile.string() + "\n");
    // Looked for in both places a shell might have been started in: the project's folder and the
    // one above it.
    EXPECT_FALSE(fs::exists(hostile / "pwned"));
    EXPECT_FALSE(fs::exists(h.temp / "pwned"));
    g_unsetenv("TERMINAL");

    view->activate_action("projects.copy-path", Glib::Variant<Glib::ustring>::create(made.path));
    // Empty until the clipboard has answered, which keeps "not read yet" apart from an empty text.
    std::optional<std::string> copied;
    view->get_clipboard()->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
        copied = view->get_clipboard()->read_text_finish(result);
    });
    ASSERT_TRUE(runUntil([&] { return copied.has_value(); }));
    EXPECT_EQ(copied.value(), made.path);
}

TEST_F(ProjectsViewTest, GoingAwayCountsTheScreenHidden) {
    library(3, 3);
    build();
    EXPECT_TRUE(workspace->projectsScreen().isVisible.get());
    // Taking the view out of the window stands for leaving the screen. The flag may follow later,
    // hence the wait.
    window.unset_child();
    EXPECT_TRUE(runUntil([&] { return !workspace->projectsScreen().isVisible.get(); }));
}

}  // namespace
}  // namespace vesk::projects_testing
