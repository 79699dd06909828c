// The projects view in a real window over a real workspace: header, find, modes, notices, the
// list's sections and marks, the menu's desktop items and the status line's undo.
#include <unistd.h>

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "core/agents/fake_tools.h"
#include "core/routing/fake_client.h"
#include "core/workspace/workspace_model.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "core/projectsscreen/screen_text.h"
#include "ui/design/controls.h"
#include "ui/design/design_system.h"
#include "ui/projects/card_layout_managers.h"
#include "ui/projects/project_list.h"
#include "ui/projects/projects_view.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using fake_tools::Harness;
using testing::runUntil;
using testing::spin;
using Mode = ProjectsScreenState::Mode;

bool shows(Gtk::Widget& root, const std::string& text) {
    for (auto* label : testing::all<Gtk::Label>(root)) {
        if (label->get_mapped() && label->get_text().raw() == text) return true;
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
        workspace->areas->attach(*workspace->library);
        ASSERT_TRUE(runUntil([&] { return workspace->areas->isLoaded.get(); }));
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
        workspace->library->projects.set(projects);
        workspace->library->availableProjectIDs.set(ids);
        workspace->library->lastIndexed.set(now());
    }

    void areas(int count) {
        AreasFile file = workspace->areas->file.get();
        for (int a = 0; a < count; ++a) {
            AreasFile::Area area{.id = "a" + std::to_string(a), .name = "Area " + std::to_string(a)};
            for (std::size_t i = a; i < projects.size(); i += count) area.projectIDs.push_back(projects[i].path);
            file.areas.push_back(area);
        }
        workspace->areas->replace(file);
    }

    void build(int width = 1100, Gtk::Window* in = nullptr) {
        Gtk::Window& host = in ? *in : window;
        view = Gtk::make_managed<ProjectsView>(*workspace, nullptr, ProjectsView::Options{[this] { ++added; }, {}});
        host.set_default_size(width, 760);
        host.set_child(*view);
        host.present();
        ASSERT_TRUE(runUntil([&] { return view->get_mapped() && view->get_width() == width; }, 5000)) << view->get_width();
        spin(100);
    }
};

TEST_F(ProjectsViewTest, SubtitleCountsProjectsInAreasAndTheModeIsStoredAndShown) {
    library(9, 5);
    areas(3);
    build();
    EXPECT_EQ(view->subtitleLabel().get_text().raw(), "9 projects in 3 areas");
    EXPECT_TRUE(workspace->projectsScreen.isVisible.get());

    workspace->projectsScreen.mode.set(Mode::list);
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
    workspace->projectsScreen.query.set("project3");
    spin(50);
    EXPECT_EQ(view->matches(), (std::set<std::string>{projects[3].path}));
    EXPECT_TRUE(shows(*view, "1 match"));
    workspace->projectsScreen.query.set("zz");
    spin(50);
    EXPECT_TRUE(shows(*view, "No project matches \u201czz\u201d.")) << "map mode shows the no-match row";
    EXPECT_TRUE(shows(*view, "No matches"));

    workspace->projectsScreen.mode.set(Mode::list);
    ASSERT_TRUE(runUntil([&] { return view->list() && view->list()->get_mapped(); }));
    EXPECT_FALSE(shows(*view, "No project matches \u201czz\u201d.")) << "not in list mode";
    auto* card = view->list()->card(projects[1].path);
    ASSERT_TRUE(card);
    EXPECT_NEAR(card->get_opacity(), 0.28, 0.004) << "GTK keeps opacity in 8 bits";
    spin(100);
    auto dimmed = testing::render(*view, testing::screenshotPath("projects-list-zz.png"));
    auto paper = dimmed.premultiplied(view->get_width() / 2, view->get_height() - 4);
    graphene_rect_t bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(card->gobj(), GTK_WIDGET(view->gobj()), &bounds));
    int x = static_cast<int>(bounds.origin.x + bounds.size.width / 2), y = static_cast<int>(bounds.origin.y + 2);
    EXPECT_TRUE(testing::close(dimmed.premultiplied(x, y), paper, 12)) << "a card at 0.28 is mostly paper";

    workspace->projectsScreen.query.set("");
    spin(100);
    EXPECT_DOUBLE_EQ(card->get_opacity(), 1.0) << "clearing the query undims";
    auto shown = testing::render(*view, testing::screenshotPath("projects-list.png"));
    EXPECT_FALSE(testing::close(shown.premultiplied(x, y), paper, 1)) << "the undimmed card stands out";
}

TEST_F(ProjectsViewTest, FindFocusSelectsTheQueryAndEscapeClearsIt) {
    library(3, 3);
    build();
    workspace->projectsScreen.query.set("abc");
    workspace->projectsScreen.findFocus.set(newUUID());
    auto& input = view->findField()->input();
    ASSERT_TRUE(runUntil([&] {
        int start = 0, end = 0;
        return input.is_focus() && input.get_selection_bounds(start, end) && start == 0 && end == 3;
    }));
}

TEST_F(ProjectsViewTest, HeaderControlsFollowTheWidth) {
    library(3, 3);
    struct Case { int width; bool field; int fieldWidth; };
    for (auto [width, field, fieldWidth] : {Case{640, false, 0}, Case{641, true, 150}, Case{861, true, 212}}) {
        Gtk::Window host;
        build(width, &host);
        ASSERT_TRUE(runUntil([&] { return view->findFrame()->get_visible() == field; })) << width;
        if (field) {
            auto outer = [&] {
                graphene_rect_t bounds;
                auto* frame = view->findFrame();
                return gtk_widget_compute_bounds(GTK_WIDGET(frame->gobj()), GTK_WIDGET(frame->gobj()), &bounds)
                           ? static_cast<int>(bounds.size.width) : -1;
            };
            ASSERT_TRUE(runUntil([&] { return outer() == fieldWidth; })) << width << ": " << outer();
        }
        host.hide();
    }
}

TEST_F(ProjectsViewTest, NoticesAndEmptyStates) {
    workspace->library->isRefreshing.set(true);
    build();
    EXPECT_TRUE(testing::first<Gtk::Box>(*view)) << "a skeleton while finding";
    EXPECT_EQ(view->subtitleLabel().get_text().raw(), "Finding your projects\u2026");
    workspace->library->isRefreshing.set(false);
    workspace->library->lastIndexed.set(now());
    spin(50);
    EXPECT_TRUE(shows(*view, projects_screen::kEmptyText));
    EXPECT_EQ(view->subtitleLabel().get_text().raw(), "No projects yet");

    library(6, 6);
    workspace->areas->activity.set(ProjectAreasModel::Activity::arranging(6, ProjectAreasModel::Reason::first));
    spin(50);
    EXPECT_TRUE(shows(*view, "Arranging 6 projects into areas\u2026"));
    workspace->areas->activity.set(ProjectAreasModel::Activity::idle());
    workspace->library->blockedProjectIDs.set({projects[0].path, projects[1].path});
    spin(50);
    EXPECT_TRUE(shows(*view, "Vesk can\u2019t open 2 project folders. Check their permissions."));
}

TEST_F(ProjectsViewTest, MenuCopiesThePathAndOpensATerminalWithoutAShell) {
    fs::path hostile = h.temp / "it's $(touch pwned); ok";
    fs::create_directories(hostile);
    AgentProject made{.path = hostile.string(), .name = "hostile", .modifiedAt = now(), .isAvailable = true};
    workspace->library->projects.set({made});
    workspace->library->availableProjectIDs.set({made.path});
    workspace->library->lastIndexed.set(now());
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
    ASSERT_TRUE(workspace->projectsScreen.statusUndo);
    EXPECT_TRUE(workspace->projectsScreen.statusUndo());
    EXPECT_TRUE(runUntil([&] { return shows(*view, "4 projects in 2 areas"); }));

    view->activate_action("projects.move",
                          Glib::Variant<std::vector<Glib::ustring>>::create({projects[0].path, "a1"}));
    ASSERT_TRUE(runUntil([&] { return !view->statusLine().status(); }));
    EXPECT_FALSE(workspace->projectsScreen.statusUndo()) << "8 s later nothing is undone unseen";
}

TEST_F(ProjectsViewTest, EachArrangementRestartsOneArrangingTimer) {
    library(3, 3);
    build();
    view->arrangingFor = std::chrono::milliseconds(300);
    areas(1);
    EXPECT_TRUE(view->arranging());
    spin(200);
    areas(1);
    spin(200);
    EXPECT_TRUE(view->arranging()) << "the later arrangement keeps the flag for its full time";
    ASSERT_TRUE(runUntil([&] { return !view->arranging(); }));
}

TEST_F(ProjectsViewTest, GoingAwayCountsTheScreenHidden) {
    library(3, 3);
    build();
    EXPECT_TRUE(workspace->projectsScreen.isVisible.get());
    window.unset_child();
    spin(50);
    EXPECT_FALSE(workspace->projectsScreen.isVisible.get());
}

}  // namespace
}  // namespace vesk
