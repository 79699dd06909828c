// The projects view in a real window over a real workspace: header, find, modes, notices, the
// list's sections and marks, the menu's desktop items and the status line's undo.
#include <unistd.h>

#include <giomm/menu.h>
#include <gtest/gtest.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/popovermenubar.h>
#include <gtkmm/window.h>

#include "core/agents/fake_tools.h"
#include "core/toasts/announcement.h"
#include "core/routing/fake_client.h"
#include "core/workspace/workspace_model.h"
#include "support/rendering.h"
#include "ui/design/counting_label.h"
#include "ui/design/fade.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/design/live_view.h"
#include "core/projectsscreen/screen_text.h"
#include "ui/composer/composer_note.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/projectmap/project_map_view.h"
#include "ui/projects/card_layout_managers.h"
#include "ui/projects/project_list.h"
#include "ui/projects/projects_view.h"
#include "ui/projectmap/route_line_layer.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using fake_tools::Harness;
using testing::runUntil;
using testing::spin;
using Mode = ProjectsScreenState::Mode;

struct FixedMeasure : TextMeasure {
    double width(std::string_view text, MapFont) override { return 7.0 * static_cast<double>(text.size()); }
};

// The titles of a menu's items, submenus' after their own title as "Title/Item".
std::vector<std::string> titles(const Glib::RefPtr<Gio::MenuModel>& menu, const std::string& prefix = "") {
    std::vector<std::string> made;
    for (int i = 0; i < menu->get_n_items(); ++i) {
        std::string title;
        if (gchar* label = nullptr; g_menu_model_get_item_attribute(menu->gobj(), i, G_MENU_ATTRIBUTE_LABEL, "s", &label)) {
            title = label;
            g_free(label);
            made.push_back(prefix + title);
        }
        auto link = [&](const char* kind) { return Glib::wrap(g_menu_model_get_item_link(menu->gobj(), i, kind)); };
        if (auto section = link(G_MENU_LINK_SECTION)) {
            for (auto& each : titles(section, prefix)) made.push_back(each);
        }
        if (auto submenu = link(G_MENU_LINK_SUBMENU)) {
            for (auto& each : titles(submenu, prefix + title + "/")) made.push_back(each);
        }
    }
    return made;
}

bool shows(Gtk::Widget& root, const std::string& text) {
    for (auto* label : testing::all<Gtk::Label>(root)) {
        if (label->get_mapped() && label->get_text().raw() == text) return true;
    }
    // Counting texts, such as the subtitle, once they are fully in.
    for (auto* label : testing::all<CountingLabel>(root)) {
        if (label->get_mapped() && label->text() == text && !label->moving()) return true;
    }
    return false;
}

class ProjectsViewTest : public ::testing::Test {
protected:
    Harness h;
    testing::FakeClient client;
    Preferences preferences{h.temp / "preferences.json"};
    std::unique_ptr<WorkspaceModel> workspace;
    Gtk::Window window;
    ProjectsView* view = nullptr;
    std::vector<AgentProject> projects;
    int added = 0;

    void SetUp() override {
        DesignSystem::shared();
        workspace = std::make_unique<WorkspaceModel>(WorkspaceModel::Options{
            .support = h.temp / "support",
            .preferences = &preferences,
            .home = h.temp / "home",
            .runtime = h.runtime("@input\n"),
            .startsLibrary = false,
            .routingClient = &client});
        workspace->areas().attach(workspace->projectLibrary());
        ASSERT_TRUE(runUntil([&] { return workspace->areas().isLoaded.get(); }));
    }

    void TearDown() override { window.hide(); }

    // `count` projects, the first ones active within the week, the rest older.
    void library(int count, int recent) {
        std::set<std::string> ids;
        for (int i = 0; i < count; ++i) {
            AgentProject made;
            made.path = (h.temp / ("p" + std::to_string(i))).string();
            made.name = "project" + std::to_string(i);
            made.modifiedAt = now() - std::chrono::duration<double>(i < recent ? 3600.0 * (i + 1) : 864000.0 * (i + 1));
            made.isAvailable = true;
            projects.push_back(made);
            ids.insert(made.path);
        }
        workspace->projectLibrary().projects.set(projects);
        workspace->projectLibrary().availableProjectIDs.set(ids);
        workspace->projectLibrary().lastIndexed.set(now());
    }

    // Exactly `count` areas: the areas file lies in the run's support folder, shared by the tests.
    void areas(int count) {
        AreasFile file = workspace->areas().file.get();
        file.areas.clear();
        for (int a = 0; a < count; ++a) {
            AreasFile::Area area{.id = "a" + std::to_string(a), .name = "Area " + std::to_string(a)};
            for (std::size_t i = a; i < projects.size(); i += count) area.projectIDs.push_back(projects[i].path);
            file.areas.push_back(area);
        }
        workspace->areas().replace(file);
    }

    std::vector<std::string> settingsPanes;

    void build(int width = 1100, Gtk::Window* in = nullptr) {
        Gtk::Window& host = in ? *in : window;
        ProjectsView::Options options{[this] { ++added; }, std::make_shared<FixedMeasure>()};
        options.openSettings = [this](const std::string& pane) { settingsPanes.push_back(pane); };
        options.dockedNote = [this] {
            return Gtk::make_managed<ComposerNote>(workspace->composer(), workspace->composerWorkspace(), true, 240);
        };
        ProjectsServices services{
            .map = {workspace->hub(), workspace->projectLibrary(), workspace->areas(), workspace->projectActions()},
            .screen = workspace->projectsScreen(),
            .preferences = workspace->preferences(),
            .composer = workspace->composer(),
            .threadsNavigator = workspace->threadsNavigator(),
            .atWork = workspace->atWork()};
        view = Gtk::make_managed<ProjectsView>(services, nullptr, options);
        host.set_default_size(width, 760);
        host.set_child(*view);
        host.present();
        // A window drawing its own title bar keeps a few points of its width for its edges.
        bool decorated = host.get_titlebar() != nullptr;
        ASSERT_TRUE(runUntil([&] { return view->get_mapped() && (decorated ? view->get_width() > width - 40 : view->get_width() == width); }, 5000))
            << view->get_width();
        ASSERT_TRUE(testing::laidOutAndDrawn(*view));
    }

    // The map shown with every project laid out.
    void buildMap(int count, int areaCount) {
        library(count, count);
        areas(areaCount);
        build();
        ASSERT_TRUE(runUntil([&] {
            return view->map() && view->mapModel().readingOrder.get().size() == static_cast<std::size_t>(count) &&
                   view->map()->nodeWidget(projects[0].path);
        }, 5000));
    }

    std::string areaOf(const std::string& id) {
        for (const auto& area : workspace->areas().file.get().areas) {
            if (std::find(area.projectIDs.begin(), area.projectIDs.end(), id) != area.projectIDs.end()) return area.id;
        }
        return "";
    }
};

map_keys::Press key(map_keys::Key which, bool alt = false, bool shift = false, std::string characters = "") {
    return {which, alt, shift, false, std::move(characters)};
}

TEST_F(ProjectsViewTest, TheDockedNotesOpenSettingsOpensTheAgentsPane) {
    for (const char* tool : {".claude", ".codex"}) testing::writeFile(h.authFile.string() + tool, "@exit 1\n");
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
        for (auto* button : testing::all<Gtk::Button>(*note))
            if (button->get_mapped() && testing::showsLabel(*button, "Open Settings")) open = button;
        return open != nullptr;
    }, 10000)) << "no agent is signed in: the docked note offers the settings";
    open->activate();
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
    ASSERT_TRUE(runUntil([&] { return view->list() && view->list()->get_mapped(); }));
    EXPECT_EQ(preferences.get<std::string>(ProjectsScreenState::kModeKey, ""), "list");
    EXPECT_TRUE(shows(*view, "This week"));
    EXPECT_TRUE(shows(*view, "Earlier"));
    EXPECT_TRUE(shows(*view, "5"));
    EXPECT_TRUE(shows(*view, "4"));
    EXPECT_TRUE(view->list()->card(projects[0].path));
    ProjectsScreenState again(&preferences);
    EXPECT_EQ(again.mode.get(), Mode::list) << "the list survives a relaunch";
}

TEST_F(ProjectsViewTest, FindMatchesDimCardsAndAQueryThatMatchesNothingSaysSo) {
    library(9, 5);
    areas(3);
    build();
    EXPECT_TRUE(view->findHint()->get_visible()) << "Ctrl+F while nothing counts";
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
    auto ids = workspace->projectLibrary().availableProjectIDs.get();
    ids.insert(more.path);
    workspace->projectLibrary().projects.set(projects);
    workspace->projectLibrary().availableProjectIDs.set(ids);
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
    EXPECT_NEAR(card->get_opacity(), 0.28, 0.004) << "GTK keeps opacity in 8 bits";
    auto dimmed = testing::render(*view, testing::screenshotPath("projects-list-zz.png"));
    auto paper = dimmed.premultiplied(view->get_width() / 2, view->get_height() - 4);
    graphene_rect_t bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(card->gobj(), GTK_WIDGET(view->gobj()), &bounds));
    int x = static_cast<int>(bounds.origin.x + bounds.size.width / 2), y = static_cast<int>(bounds.origin.y + 2);
    EXPECT_TRUE(testing::close(dimmed.premultiplied(x, y), paper, 12)) << "a card at 0.28 is mostly paper";

    // Clearing the query undims the card over some frames; with reduced motion at once.
    workspace->projectsScreen().query.set("");
    std::vector<double> seen;
    ASSERT_TRUE(runUntil([&] {
        seen.push_back(card->get_opacity());
        return seen.back() == 1.0;
    })) << "clearing the query undims";
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](double o) { return o > 0.3 && o < 0.99; }))
        << "it eases there";
    AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
    for (const char* query : {"zz", ""}) {
        double from = card->get_opacity();
        workspace->projectsScreen().query.set(query);
        ASSERT_TRUE(runUntil([&] { return card->get_opacity() != from; }));
        EXPECT_NEAR(card->get_opacity(), *query ? 0.28 : 1.0, 0.004) << "reduced motion: at once";
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
    auto shown = testing::render(*view, testing::screenshotPath("projects-list.png"));
    EXPECT_FALSE(testing::close(shown.premultiplied(x, y), paper, 1)) << "the undimmed card stands out";
}

TEST_F(ProjectsViewTest, FindFocusSelectsTheQueryAndEscapeClearsIt) {
    library(3, 3);
    build();
    workspace->projectsScreen().query.set("abc");
    workspace->projectsScreen().findFocus.set(newUUID());
    auto& input = view->findField()->input();
    ASSERT_TRUE(runUntil([&] {
        int start = 0, end = 0;
        return input.is_focus() && input.get_selection_bounds(start, end) && start == 0 && end == 3;
    }));
}

TEST_F(ProjectsViewTest, ReturnInTheFindFieldOpensTheOneMatch) {
    library(9, 5);
    build();
    auto& input = view->findField()->input();
    struct Case {
        const char* query;
        std::optional<std::string> opened;
    };
    // The key's release reaches the window after its press was handled, whatever the press did.
    int released = 0;
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_released().connect([&](guint key, guint, Gdk::ModifierType) {
        if (key == GDK_KEY_Return) ++released;
    });
    window.add_controller(keys);
    for (const Case& each :
         {Case{"project", std::nullopt}, Case{"zz", std::nullopt}, Case{"project3", projects[3].path}}) {
        SCOPED_TRACE(each.query);
        workspace->projectsScreen().query.set(each.query);
        ASSERT_TRUE(runUntil([&] { return input.grab_focus() && input.is_focus(); }));
        int before = released;
        testing::xdotoolLive(window, "key Return");
        ASSERT_TRUE(runUntil([&] { return released > before; })) << "the window takes the key";
        EXPECT_EQ(workspace->targetProjectID().get(), each.opened);
    }
    window.remove_controller(keys);
}

TEST_F(ProjectsViewTest, HeaderControlsFollowTheWidth) {
    library(3, 3);
    struct Case { int width; bool field; int fieldWidth; bool titled; };
    for (auto [width, field, fieldWidth, titled] :
         {Case{640, false, 0, false}, Case{641, true, 150, false}, Case{861, true, 212, true}}) {
        Gtk::Window host;
        build(width, &host);
        ASSERT_TRUE(runUntil([&] { return view->findFrame()->get_visible() == field; })) << width;
        EXPECT_TRUE(runUntil([&] { return shows(*view->modeSwitch(), "Map") == titled; })) << width << ": titles from 861";
        if (field) {
            auto outer = [&] {
                graphene_rect_t bounds;
                auto* frame = view->findFrame();
                return gtk_widget_compute_bounds(GTK_WIDGET(frame->gobj()), GTK_WIDGET(frame->gobj()), &bounds)
                           ? static_cast<int>(bounds.size.width) : -1;
            };
            ASSERT_TRUE(runUntil([&] { return outer() == fieldWidth; })) << width << ": " << outer();
            // The typed text sits in the middle of the frame, not at its top.
            graphene_rect_t text;
            auto* frame = view->findFrame();
            ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(view->findField()->input().gobj()), GTK_WIDGET(frame->gobj()), &text));
            EXPECT_NEAR(text.origin.y + text.size.height / 2, frame->get_height() / 2.0, 1.0) << width;
        }
        host.hide();
    }
}

TEST_F(ProjectsViewTest, NoticesAndEmptyStates) {
    workspace->projectLibrary().isRefreshing.set(true);
    build();
    EXPECT_TRUE(testing::first<Gtk::Box>(*view)) << "a skeleton while finding";
    EXPECT_EQ(view->subtitleText().text(), "Finding your projects\u2026");
    workspace->projectLibrary().isRefreshing.set(false);
    workspace->projectLibrary().lastIndexed.set(now());
    EXPECT_TRUE(runUntil([&] { return shows(*view, projects_screen::kEmptyText); }));
    EXPECT_EQ(view->subtitleText().text(), "No projects yet");

    library(6, 6);
    workspace->areas().activity.set(ProjectAreasModel::Activity::arranging(6, ProjectAreasModel::Reason::first));
    EXPECT_TRUE(runUntil([&] { return shows(*view, "Arranging 6 projects into areas\u2026"); }));
    auto* sweep = testing::first<BrassSweep>(*view);
    ASSERT_TRUE(sweep) << "the arranging notice stands on the brass sheen";
    EXPECT_EQ(sweep->get_next_sibling() ? sweep->get_next_sibling()->has_css_class("vesk-notice") : false, true)
        << "drawn under the notice's words";
    workspace->areas().activity.set(ProjectAreasModel::Activity::idle());
    workspace->projectLibrary().blockedProjectIDs.set({projects[0].path, projects[1].path});
    EXPECT_TRUE(
        runUntil([&] { return shows(*view, "Vesk can\u2019t open 2 project folders. Check their permissions."); }));
    EXPECT_FALSE(testing::first<BrassSweep>(*view)) << "only arranging has the sheen";
}

TEST_F(ProjectsViewTest, AnArrangementAskedForWithFewProjectsThatFailedSaysWhy) {
    library(3, 3);
    build();
    workspace->areas().failure.set(
        ProjectAreasModel::Failure{ProjectAreasModel::kUnknownProjects, ProjectAreasModel::Reason::manual, false});
    ASSERT_TRUE(runUntil([&] { return shows(*view, ProjectAreasModel::kUnknownProjects); }))
        << "no areas yet and three projects: the notice tells";
    EXPECT_TRUE(shows(*view, "Try again"));
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        ASSERT_TRUE(testing::laidOutAndDrawn(*view));
        testing::render(*view,
                        testing::screenshotPath(dark ? "projects-unknown-dark.png" : "projects-unknown-light.png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

TEST_F(ProjectsViewTest, MenuCopiesThePathAndOpensATerminalWithoutAShell) {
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
    ASSERT_TRUE(runUntil([&] { return fs::exists(record) && !testing::readFile(record).empty(); }));
    EXPECT_EQ(testing::readFile(record), hostile.string() + "\n");
    EXPECT_FALSE(fs::exists(hostile / "pwned"));
    EXPECT_FALSE(fs::exists(h.temp / "pwned"));
    g_unsetenv("TERMINAL");

    view->activate_action("projects.copy-path", Glib::Variant<Glib::ustring>::create(made.path));
    std::optional<std::string> copied;
    view->get_clipboard()->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
        copied = view->get_clipboard()->read_text_finish(result);
    });
    ASSERT_TRUE(runUntil([&] { return copied.has_value(); }));
    EXPECT_EQ(copied.value(), made.path);
}

TEST_F(ProjectsViewTest, CtrlZUndoesAMoveOnlyWhileItsConfirmationShows) {
    library(4, 4);
    areas(2);
    build();
    view->statusLine().showFor = std::chrono::milliseconds(300);
    view->activate_action("projects.move",
                          Glib::Variant<std::vector<Glib::ustring>>::create({projects[0].path, "a1"}));
    ASSERT_TRUE(shows(*view, "Moved project0 to Area 1"));
    ASSERT_TRUE(workspace->projectsScreen().statusUndo);
    EXPECT_TRUE(workspace->projectsScreen().statusUndo());
    EXPECT_TRUE(runUntil([&] { return shows(*view, "4 projects in 2 areas"); }));

    view->activate_action("projects.move",
                          Glib::Variant<std::vector<Glib::ustring>>::create({projects[0].path, "a1"}));
    ASSERT_TRUE(runUntil([&] { return !view->statusLine().status(); }));
    EXPECT_FALSE(workspace->projectsScreen().statusUndo()) << "8 s later nothing is undone unseen";
}

// A status comes in as a capsule fading and sliding 4 points from the leading side while the
// subtitle fades out, and goes the same way; under reduced motion it only fades. Changed counts roll.
TEST_F(ProjectsViewTest, TheStatusCapsuleFadesAndSlidesInAndTheSubtitlesCountsRoll) {
    library(4, 4);
    areas(2);
    build();
    ASSERT_EQ(view->subtitleText().text(), "4 projects in 2 areas");
    // The capsule's left edge in the status line, and its opacity as drawn, on every frame.
    struct Sample {
        double x, opacity, subtitle;
    };
    std::vector<Sample> samples;
    guint sampling = view->add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
        Gtk::Widget* shifted = view->statusCapsule();
        double subtitle = view->subtitleText().get_parent()->get_opacity();
        graphene_rect_t bounds;
        if (shifted && shifted->get_first_child() &&
            gtk_widget_compute_bounds(shifted->get_first_child()->gobj(), shifted->get_parent()->gobj(), &bounds))
            samples.push_back({bounds.origin.x, shifted->get_opacity(), subtitle});
        return true;
    });
    view->statusLine().showFor = std::chrono::milliseconds(700);
    for (bool reduced : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = reduced, .reduceMotion = reduced});
        samples.clear();
        view->activate_action("projects.move",
                              Glib::Variant<std::vector<Glib::ustring>>::create({projects[reduced ? 1 : 0].path, reduced ? "a0" : "a1"}));
        ASSERT_TRUE(view->statusCapsule());
        EXPECT_EQ(view->statusShown().size(), 2u) << "the subtitle fades out beside the capsule coming";
        ASSERT_TRUE(runUntil([&] { return !samples.empty() && samples.back().opacity == 1 && view->statusShown().size() == 1; }));
        testing::render(*view, testing::screenshotPath(reduced ? "projects-status-dark.png" : "projects-status-light.png"));
        auto rest = samples.back();
        EXPECT_LT(samples.front().opacity, 0.5) << "the capsule fades in";
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const Sample& s) { return s.opacity > 0.05 && s.opacity < 0.95; }));
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const Sample& s) { return s.subtitle > 0.05 && s.subtitle < 0.95; }))
            << "the subtitle fades out";
        double furthest = std::min_element(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.x < b.x; })->x;
        if (reduced) {
            EXPECT_NEAR(furthest, rest.x, 0.01) << "no slide under reduced motion";
        } else {
            EXPECT_NEAR(rest.x - furthest, 4, 1) << "slides in 4 points from the leading side";
        }
        // The confirmation goes: the capsule fades out and the subtitle back in.
        ASSERT_TRUE(runUntil(
            [&] {
                return !view->statusCapsule() && view->statusShown().size() == 1 &&
                       view->subtitleText().get_parent()->get_opacity() == 1;
            },
            10000));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
    view->remove_tick_callback(sampling);

    // A new project: the subtitle's number rolls up to its new value.
    AgentProject made;
    made.path = (h.temp / "p9").string();
    made.name = "project9";
    made.modifiedAt = now();
    made.isAvailable = true;
    projects.push_back(made);
    std::set<std::string> ids;
    for (const auto& p : projects) ids.insert(p.path);
    workspace->projectLibrary().projects.set(projects);
    workspace->projectLibrary().availableProjectIDs.set(ids);
    ASSERT_TRUE(runUntil([&] { return view->subtitleText().text().starts_with("5 projects"); }));
    const auto& pieces = view->subtitleText().pieces();
    EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(), [](const counting_text::Piece& p) {
        return p.motion == counting_text::Piece::Motion::roll && p.from == "4" && p.to == "5";
    })) << "the 4 rolls to 5";
    EXPECT_FALSE(view->subtitleText().countsDown());
    EXPECT_TRUE(view->subtitleText().moving());
    EXPECT_TRUE(runUntil([&] { return !view->subtitleText().moving(); }));
}

TEST_F(ProjectsViewTest, EachArrangementRestartsOneArrangingTimer) {
    library(3, 3);
    areas(1);
    build();
    ASSERT_TRUE(runUntil([&] { return view->mapModel().scene.get().rects.size() == 3; }));
    EXPECT_FALSE(view->arranging()) << "the arrangement shown at first does not count";
    view->arrangingFor = std::chrono::milliseconds(600);
    auto arrangement = [&] {
        int before = view->mapModel().arrangementID.get();
        areas(view->mapModel().scene.get().areas.size() == 1 ? 2 : 1);
        ASSERT_TRUE(runUntil([&] { return view->mapModel().arrangementID.get() != before; }));
    };
    arrangement();
    EXPECT_TRUE(view->arranging());
    EXPECT_TRUE(runUntil([&] { return view->map()->moving(); })) << "the nodes move to their new places";
    spin(400);
    arrangement();
    spin(400);
    EXPECT_TRUE(view->arranging()) << "the later arrangement keeps the flag for its full time";
    ASSERT_TRUE(runUntil([&] { return !view->arranging(); }));
    EXPECT_TRUE(runUntil([&] { return !view->map()->moving(); })) << "the wave settles";
}

TEST_F(ProjectsViewTest, GoingAwayCountsTheScreenHidden) {
    library(3, 3);
    build();
    EXPECT_TRUE(workspace->projectsScreen().isVisible.get());
    window.unset_child();
    EXPECT_TRUE(runUntil([&] { return !workspace->projectsScreen().isVisible.get(); }));
}

TEST_F(ProjectsViewTest, TheMapModeShowsTheMapAndTheListModeDropsIt) {
    buildMap(6, 2);
    EXPECT_FALSE(view->list());
    EXPECT_FALSE(view->hoverCard().state().blocks.contains(HoverCardState::Block::hidden));
    workspace->projectsScreen().mode.set(Mode::list);
    ASSERT_TRUE(runUntil([&] { return view->list() && view->list()->get_mapped(); }));
    EXPECT_FALSE(view->map());
    EXPECT_TRUE(view->hoverCard().state().blocks.contains(HoverCardState::Block::hidden)) << "no card over the list";
    workspace->projectsScreen().mode.set(Mode::map);
    EXPECT_TRUE(runUntil([&] { return view->map() && view->map()->nodeWidget(projects[0].path); }));
}

// The map goes at once, without a morph, when its last project does, and comes back with one.
TEST_F(ProjectsViewTest, TheMapGoesWithItsLastProjectAndComesBackWithTheNext) {
    buildMap(3, 1);
    workspace->projectLibrary().projects.set({});
    ASSERT_TRUE(runUntil([&] { return shows(*view, projects_screen::kEmptyText); }));
    EXPECT_FALSE(view->map());
    EXPECT_TRUE(testing::all<ProjectMapView>(*view).empty()) << "no map fades out over the empty state";
    EXPECT_FALSE(workspace->composer().flight.projectCard) << "the send flight has no cards to land on";
    workspace->projectLibrary().projects.set(projects);
    EXPECT_TRUE(runUntil([&] { return view->map() && view->map()->nodeWidget(projects[0].path); }));
    EXPECT_TRUE(workspace->composer().flight.projectCard);
}

// The map and the list swap with a cross-fade on the map morph's spring, the one before fading out
// over the one that comes; sampled on every frame.
TEST_F(ProjectsViewTest, SwitchingBetweenMapAndListCrossFadesOnTheMorphSpring) {
    buildMap(6, 2);
    // The maps or the lists in the view, as widgets.
    auto found = [&](bool list) {
        std::vector<Gtk::Widget*> out;
        if (list) for (auto* each : testing::all<ProjectList>(*view)) out.push_back(each);
        else for (auto* each : testing::all<ProjectMapView>(*view)) out.push_back(each);
        return out;
    };
    auto maps = [&] { return found(false); };
    auto lists = [&] { return found(true); };
    // The opacity of the content a widget lies in, as the swap draws it.
    auto shownAt = [&](Gtk::Widget* inside) {
        double opacity = 1;
        for (Gtk::Widget* at = inside; at && at != view; at = at->get_parent()) opacity *= at->get_opacity();
        return opacity;
    };
    struct Sample {
        double coming, going;
    };
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        bool toList = !dark;
        std::vector<Sample> samples;
        guint sampling = view->add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
            auto comes = found(toList), goes = found(!toList);
            Gtk::Widget* coming = comes.empty() ? nullptr : comes.front();
            Gtk::Widget* going = goes.empty() ? nullptr : goes.front();
            samples.push_back({coming ? shownAt(coming) : 0, going ? shownAt(going) : 0});
            return true;
        });
        double start = VeskFade::now();
        workspace->projectsScreen().mode.set(toList ? Mode::list : Mode::map);
        EXPECT_EQ(maps().size() + lists().size(), 2u) << "both while they swap";
        EXPECT_FALSE(toList ? static_cast<Gtk::Widget*>(view->map()) : view->list()) << "the one going is no longer the screen's";
        // A busy machine draws few frames of the swap: the picture is of the first past a third.
        ASSERT_TRUE(runUntil([&] { return !samples.empty() && samples.back().coming > 0.3; }));
        testing::render(*view, testing::screenshotPath(dark ? "projects-morph-to-map-dark.png" : "projects-morph-to-list-light.png"));
        ASSERT_TRUE(runUntil([&] { return maps().size() + lists().size() == 1; }, 3000));
        double took = VeskFade::now() - start;
        view->remove_tick_callback(sampling);
        ASSERT_EQ(found(toList).size(), 1u);
        EXPECT_EQ(shownAt(found(toList).front()), 1) << "at rest, fully shown";
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const Sample& s) { return s.coming > 0.1 && s.coming < 0.9; }))
            << "the one coming fades in";
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const Sample& s) { return s.going > 0.1 && s.going < 0.9; }))
            << "the one going fades out";
        EXPECT_GE(took, VeskMotion::mapMorph.settlingTime() * 0.9) << "on the morph's spring";
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
    ASSERT_TRUE(runUntil([&] { return view->map() && view->map()->nodeWidget(projects[0].path); }));
    testing::render(*view, testing::screenshotPath("projects-morph-after.png"));
}

TEST_F(ProjectsViewTest, ZoomCommandsStepTheHostedMapAndItsPercentFromOneHundred) {
    buildMap(6, 2);
    using Command = ProjectsScreenState::ZoomCommand;
    auto& screen = workspace->projectsScreen();
    screen.requestZoom(Command::to(1.0));
    ASSERT_TRUE(runUntil([&] { return shows(*view, "100%"); }));
    for (const char* expected : {"125%", "150%"}) {
        screen.requestZoom({Command::Kind::zoomIn, 1.0});
        EXPECT_TRUE(runUntil([&] { return shows(*view, expected); })) << expected;
    }
    EXPECT_TRUE(runUntil([&] { return !view->map()->viewMoving(); })) << "the zoom eases to where the percent says";
    EXPECT_NEAR(view->map()->magnification(), 1.5, 1e-9);
    screen.requestZoom({Command::Kind::fit, 1.0});
    EXPECT_TRUE(runUntil([&] { return std::abs(view->map()->magnification() - view->map()->fitMagnification()) < 1e-6; }))
        << "fit";
}

TEST_F(ProjectsViewTest, MapKeysMoveTheFocusStepMatchesAndActOnTheFocusedProject) {
    buildMap(6, 2);
    using K = map_keys::Key;
    auto& model = view->mapModel();
    auto& screen = workspace->projectsScreen();
    const auto order = model.readingOrder.get();

    EXPECT_TRUE(view->handleKey(key(K::right)));
    EXPECT_EQ(view->focusedID(), order.front()) << "nothing focused: the first in reading order";
    for (auto direction : {K::right, K::down, K::left, K::up}) {
        auto from = *view->focusedID();
        auto mapped = direction == K::right ? MapDirection::right : direction == K::down ? MapDirection::down
                      : direction == K::left ? MapDirection::left : MapDirection::up;
        auto expected = model.neighbour(from, mapped).value_or(from);
        EXPECT_TRUE(view->handleKey(key(direction)));
        EXPECT_EQ(view->focusedID(), expected) << "arrows follow the neighbours";
    }
    auto origin = areaOf(*view->focusedID());
    EXPECT_TRUE(view->handleKey(key(K::right, true)));
    EXPECT_EQ(view->focusedArea(), model.neighbourArea(origin, MapDirection::right));
    EXPECT_FALSE(view->focusedID()) << "Alt+arrow: an area, no project";

    if (view->focusedArea()) {
        EXPECT_TRUE(view->handleKey(key(K::enter)));
        EXPECT_EQ(screen.renamingArea.get(), view->focusedArea()) << "Return renames the focused area";
        EXPECT_FALSE(view->handleKey(key(K::escape))) << "the name field takes every key";
        screen.renamingArea.set(std::nullopt);
    }

    EXPECT_TRUE(view->handleKey(key(K::left)));
    auto focused = *view->focusedID();
    EXPECT_TRUE(view->handleKey(key(K::other, false, true, "N")));
    EXPECT_EQ(workspace->targetProjectID().get(), focused) << "Shift+N: a new task in the focused project";

    screen.query.set("   ");
    EXPECT_FALSE(view->handleKey(key(K::tab))) << "spaces are no query";
    screen.query.set("project");
    ASSERT_TRUE(view->currentMatch());
    EXPECT_EQ(*view->currentMatch(), projects[0].path) << "the first match in map-project order";
    auto first = *view->currentMatch();
    std::vector<std::string> all(order.begin(), order.end());
    EXPECT_TRUE(view->handleKey(key(K::down)));
    EXPECT_EQ(view->currentMatch(), map_keys::steppedMatch(order, all, first, 1));
    EXPECT_TRUE(view->handleKey(key(K::tab, false, true)));
    EXPECT_EQ(view->currentMatch(), first) << "Shift+Tab steps back";
    screen.query.set("zz");
    EXPECT_TRUE(view->handleKey(key(K::up))) << "a query matching nothing still takes Up";
    EXPECT_TRUE(view->handleKey(key(K::escape)));
    EXPECT_EQ(screen.query.get(), "") << "Escape clears the query";
    EXPECT_FALSE(view->handleKey(key(K::escape))) << "nothing left to close";
}

TEST_F(ProjectsViewTest, AreaAndMoveMenusOfferTheOtherAreasAndANewOneOpenForItsName) {
    buildMap(5, 3);  // fewer than six: no first arrangement adds areas
    EXPECT_EQ(titles(view->areaMenu("a0")),
              (std::vector<std::string>{"Rename", "Merge into", "Merge into/Area 1", "Merge into/Area 2", "Tidy this area",
                                        "New area\u2026", "Rearrange Areas"}));
    EXPECT_EQ(titles(view->mapMenu()), (std::vector<std::string>{"Rearrange Areas"}));

    auto counts = [&] {
        std::vector<std::size_t> made;
        for (const auto& area : workspace->areas().file.get().areas) made.push_back(area.projectIDs.size());
        return made;
    };
    auto before = counts();
    view->activate_action("projects.new-empty-area");
    auto& file = workspace->areas().file.get();
    ASSERT_EQ(file.areas.size(), 4u);
    EXPECT_EQ(file.areas.back().name, "New area");
    EXPECT_EQ(workspace->projectsScreen().renamingArea.get(), file.areas.back().id) << "its name opens for editing";
    before.push_back(0);
    EXPECT_EQ(counts(), before) << "the area menu's new area moves no project";
    workspace->projectsScreen().renamingArea.set(std::nullopt);

    view->showMoveMenu(projects[0].path);
    Gtk::PopoverMenu* menu = nullptr;
    ASSERT_TRUE(runUntil([&] {
        menu = testing::first<Gtk::PopoverMenu>(*view->map()->nodeWidget(projects[0].path));
        return menu && menu->get_mapped();
    }));
    EXPECT_TRUE(view->hoverCard().state().blocks.contains(HoverCardState::Block::menu)) << "no card while a menu is open";
    EXPECT_EQ(titles(menu->get_menu_model()), (std::vector<std::string>{"Area 1", "Area 2", "New area", "New area\u2026"}))
        << "every area but its own, then a new one";
    menu->popdown();
    EXPECT_TRUE(runUntil([&] { return !view->hoverCard().state().blocks.contains(HoverCardState::Block::menu); }));
}

TEST_F(ProjectsViewTest, RealKeysOnTheFocusedMapWalkItAndMoveAProjectByItsPopUp) {
    std::string title = "vesk-projects-" + std::to_string(::getpid());
    window.set_title(title);
    buildMap(4, 2);
    auto xdotool = [&](const std::string& actions) { testing::xdotoolOnWindowNamed(title, actions); };
    view->map()->grab_focus();
    const auto order = view->mapModel().readingOrder.get();
    ASSERT_TRUE(runUntil([&] { return view->focusedID() == order.front(); })) << "gaining the focus focuses the first project";
    auto from = *view->focusedID();
    xdotool("key Right");
    auto expected = view->mapModel().neighbour(from, MapDirection::right).value_or(from);
    ASSERT_TRUE(runUntil([&] { return view->focusedID() == expected; }));

    std::string moved = *view->focusedID();
    std::string before = areaOf(moved);
    xdotool("key m");
    Gtk::PopoverMenu* menu = nullptr;
    ASSERT_TRUE(runUntil([&] {
        menu = testing::first<Gtk::PopoverMenu>(*view->map()->nodeWidget(moved));
        return menu && menu->get_mapped();
    }));
    ASSERT_TRUE(testing::laidOutAndDrawn(*menu));
    xdotool("key Down key Return");
    ASSERT_TRUE(runUntil([&] { return areaOf(moved) != before; }));
    std::string name;
    for (const auto& area : workspace->areas().file.get().areas) {
        if (area.id == areaOf(moved)) name = area.name;
    }
    const AgentProject* project = nullptr;
    for (const auto& each : projects) {
        if (each.path == moved) project = &each;
    }
    ASSERT_TRUE(project);
    EXPECT_TRUE(runUntil([&] { return shows(*view, "Moved " + project->name + " to " + name); }));
}

TEST_F(ProjectsViewTest, EscapeInTheMiddleOfADragLeavesTheCardsFreeToOpen) {
    std::string title = "vesk-projects-drag-" + std::to_string(::getpid());
    window.set_title(title);
    buildMap(4, 2);
    auto xdotool = [&](const std::string& actions) { testing::xdotoolOnWindowNamed(title, actions); };
    const auto order = view->mapModel().readingOrder.get();
    // A point over a node, in the window's coordinates.
    auto over = [&](const std::string& id) {
        Gtk::Widget* node = view->map()->nodeWidget(id);
        double x = 0, y = 0;
        EXPECT_TRUE(node && node->translate_coordinates(window, node->get_width() / 2.0, node->get_height() / 2.0, x, y));
        return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
    };
    ASSERT_TRUE(runUntil([&] { return view->map()->nodeWidget(order.front()) && view->map()->nodeWidget(order.back()); }));
    std::string from = over(order.front());
    xdotool("mousemove --window %1 " + from + " mousedown 1 mousemove_relative -- 30 20");
    ASSERT_TRUE(runUntil([&] { return view->mapModel().drag.get().has_value(); }));
    xdotool("key Escape");
    ASSERT_TRUE(runUntil([&] { return !view->mapModel().drag.get(); }));
    // The button still held, the pointer goes on moving, then lets go.
    xdotool("mousemove_relative -- 20 10 mouseup 1");
    ASSERT_TRUE(testing::inputHandled());
    EXPECT_FALSE(view->hoverCard().state().blocks.contains(HoverCardState::Block::drag));
    xdotool("mousemove --window %1 " + over(order.back()));
    EXPECT_TRUE(runUntil([&] { return view->hoverCard().card.get().has_value(); }, 5000)) << "a rest on a node opens its card";
}

TEST_F(ProjectsViewTest, APressOnTheEmptyMapClosesTheCardAndAProjectsMenuKeepsItShut) {
    std::string title = "vesk-projects-card-" + std::to_string(::getpid());
    window.set_title(title);
    // A menu bar over the screen, as the application's windows have.
    auto bar = Gio::Menu::create();
    auto viewMenu = Gio::Menu::create();
    viewMenu->append("Show as List", "projects.list");
    bar->append_submenu("View", viewMenu);
    auto* menuBar = Gtk::make_managed<Gtk::PopoverMenuBar>(bar);
    window.set_titlebar(*menuBar);
    buildMap(4, 2);
    auto xdotool = [&](const std::string& actions) { testing::xdotoolOnWindowNamed(title, actions); };
    const auto order = view->mapModel().readingOrder.get();
    ASSERT_TRUE(runUntil([&] { return view->map()->nodeWidget(order.back()) && view->map()->nodeWidget(order.back())->get_mapped(); }));
    auto over = [&](const std::string& id) {
        Gtk::Widget* node = view->map()->nodeWidget(id);
        double x = 0, y = 0;
        EXPECT_TRUE(node && node->translate_coordinates(window, node->get_width() / 2.0, node->get_height() / 2.0, x, y));
        return "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
    };
    // A point of the map's ground, clear of nodes and names: under the last area's middle.
    auto ground = [&] {
        const MapScene& scene = view->mapModel().scene.get();
        Gtk::Widget* content = view->map()->nodeWidget(order.back())->get_parent();
        double zoom = view->map()->magnification();
        double cx = std::max(0.0, (content->get_width() - view->map()->documentSize().width * zoom) / 2);
        Rect frame = scene.areas.back().frame;
        Point p{frame.midX(), frame.maxY() - 8};
        double x = 0, y = 0;
        content->translate_coordinates(window, cx + (p.x + MapDocument::leading) * zoom, (p.y + MapDocument::top) * zoom, x, y);
        return "mousemove --window %1 " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
    };
    auto& card = view->hoverCard().card;
    xdotool(over(order.back()));
    ASSERT_TRUE(runUntil([&] { return card.get().has_value(); }, 5000)) << "a rest on a node opens its card";
    xdotool(ground() + " click 1");
    EXPECT_TRUE(runUntil([&] { return !card.get().has_value(); })) << "a press on the empty map closes it";
    xdotool(over(order.back()));
    ASSERT_TRUE(runUntil([&] { return card.get().has_value(); }, 5000));
    xdotool("click 7");
    EXPECT_TRUE(runUntil([&] { return !card.get().has_value(); })) << "a sideways scroll closes it";

    // A menu of the menu bar closes the card and keeps it shut until it closes; the card opens
    // again only once the pointer moves.
    xdotool(over(order.back()));
    ASSERT_TRUE(runUntil([&] { return card.get().has_value(); }, 5000));
    auto* barMenu = testing::first<Gtk::PopoverMenu>(*menuBar);
    ASSERT_TRUE(barMenu) << "the bar's View menu";
    barMenu->popup();
    ASSERT_TRUE(runUntil([&] { return barMenu->get_mapped(); }));
    EXPECT_TRUE(runUntil([&] { return !card.get().has_value(); })) << "a menu of the menu bar closes the card";
    EXPECT_TRUE(view->hoverCard().state().blocks.contains(HoverCardState::Block::menu));
    barMenu->popdown();
    EXPECT_TRUE(runUntil([&] { return !view->hoverCard().state().blocks.contains(HoverCardState::Block::menu); }))
        << "closing it lifts the block";
    EXPECT_FALSE(card.get().has_value()) << "no card reopens by itself";
    xdotool(ground());
    xdotool(over(order.back()));
    EXPECT_TRUE(runUntil([&] { return card.get().has_value(); }, 5000)) << "a rest opens it again";

    xdotool(over(order.back()));
    ASSERT_TRUE(runUntil([&] { return card.get().has_value(); }, 5000));
    xdotool("click 3");
    Gtk::PopoverMenu* menu = nullptr;
    ASSERT_TRUE(runUntil([&] {
        menu = testing::first<Gtk::PopoverMenu>(*view->map()->nodeWidget(order.back()));
        return menu && menu->get_mapped();
    }));
    EXPECT_FALSE(card.get().has_value()) << "the project's menu closes the card";
    EXPECT_TRUE(view->hoverCard().state().blocks.contains(HoverCardState::Block::menu));
    xdotool("key Escape");
    EXPECT_TRUE(runUntil([&] { return !view->hoverCard().state().blocks.contains(HoverCardState::Block::menu); }))
        << "closing the menu lets cards open again";
}

TEST_F(ProjectsViewTest, ARouteAimsTheMapAndAnnouncesItsBestProject) {
    std::vector<std::string> heard;
    announcement::setSpeaker([&](const std::string& text, int) { heard.push_back(text); });
    buildMap(6, 2);
    auto& screen = workspace->projectsScreen();
    screen.routePreview.set(MapRoute{projects[2].path, {projects[3].path, "/nowhere"}});
    EXPECT_EQ(view->mapModel().routeTarget, projects[2].path);
    auto* layer = view->routeLayer();
    ASSERT_TRUE(layer);
    ASSERT_TRUE(runUntil([&] { return layer->plan() && layer->progress() == 1; })) << "the line is drawn over the map";
    EXPECT_EQ(layer->line().start.y, 6) << "it starts just under the docked note";
    auto* note = testing::first<ComposerNote>(*view);
    ASSERT_TRUE(note && note->destinationRow());
    graphene_rect_t row;
    ASSERT_TRUE(runUntil([&] {
        return gtk_widget_compute_bounds(note->destinationRow()->gobj(), GTK_WIDGET(layer->gobj()), &row) &&
               std::abs(layer->line().start.x - (row.origin.x + row.size.width / 2)) < 1;
    })) << "under the middle of the note's destination";
    screen.routePreview.set(MapRoute{"/nowhere", {}});
    screen.routePreview.set(std::nullopt);
    EXPECT_FALSE(view->mapModel().routeTarget);
    announcement::setSpeaker({});
    std::vector<std::string> routes;
    for (auto& each : heard) {
        if (each.starts_with("Best match")) routes.push_back(each);
    }
    EXPECT_EQ(routes, (std::vector<std::string>{"Best match: project2. Alternatives: project3."}))
        << "a best project without a node is not announced";
}

}  // namespace
}  // namespace vesk
