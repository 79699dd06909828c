/*
 * Builds a projects view over a real workspace whose projects and areas are made up by the test,
 * and offers helpers to read menus, labels and areas back. A test first calls library(), then
 * areas(), which deals out the projects library() made, and then build(), which shows the view and
 * waits until it is drawn; buildMap() does all three and waits for the map's nodes. The view, the
 * workspace and the helpers share the fixture's state, so a change made through the workspace
 * shows in the view once the main loop has run, which is why tests poll with runUntil().
 */
#pragma once
// The Projects surface in a real window over a real workspace, for the suites of its parts.

#include <unistd.h>

#include <giomm/menu.h>
#include <gtest/gtest.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/popovermenubar.h>
#include <gtkmm/window.h>

#include "core/agents/fake_tools.h"
#include "core/projectsscreen/screen_text.h"
#include "core/routing/fake_client.h"
#include "core/toasts/announcement.h"
#include "core/workspace/workspace_model.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/composer/composer_note.h"
#include "ui/design/controls.h"
#include "ui/design/counting_label.h"
#include "ui/design/design_system.h"
#include "ui/design/fade.h"
#include "ui/design/live_view.h"
#include "ui/projectmap/project_map_view.h"
#include "ui/projectmap/route_line_layer.h"
#include "ui/projects/card_layout_managers.h"
#include "ui/projects/project_list.h"
#include "ui/projects/projects_view.h"

namespace vesk::projects_testing {

namespace fs = std::filesystem;
using fake_tools::Harness;
using testing::runUntil;
using testing::spin;
using Mode = ProjectsScreenState::Mode;

// Gives text the same width whatever fonts are installed: 7 per byte, so "Map" is 21 wide.
// Non-ASCII characters count once for each byte.
struct FixedMeasure : TextMeasure {
    double width(std::string_view text, MapFont) override { return 7.0 * static_cast<double>(text.size()); }
};

// The titles of a menu's items, submenus' after their own title as "Title/Item".
inline std::vector<std::string> titles(const Glib::RefPtr<Gio::MenuModel>& menu, const std::string& prefix = "") {
    std::vector<std::string> made;
    for (int i = 0; i < menu->get_n_items(); ++i) {
        // Stays empty for an item without a label, such as a plain section, which then adds no
        // entry of its own.
        std::string title;
        // Reading with the "s" format hands over a copy of the label, which has to be freed here.
        if (gchar* label = nullptr;
            g_menu_model_get_item_attribute(menu->gobj(), i, G_MENU_ATTRIBUTE_LABEL, "s", &label)) {
            title = label;
            g_free(label);
            made.push_back(prefix + title);
        }
        // The link comes with a reference that the wrapper takes over; an item without such a link
        // gives an empty pointer.
        auto link = [&](const char* kind) { return Glib::wrap(g_menu_model_get_item_link(menu->gobj(), i, kind)); };
        if (auto section = link(G_MENU_LINK_SECTION)) {
            // A section is only a grouping, so its items keep the prefix of the menu around it.
            for (auto& each : titles(section, prefix)) made.push_back(each);
        }
        if (auto submenu = link(G_MENU_LINK_SUBMENU)) {
            // The prefix grows with each level: inside "Merge into", the item "Area 1" becomes
            // "Merge into/Area 1".
            for (auto& each : titles(submenu, prefix + title + "/")) made.push_back(each);
        }
    }
    return made;
}

// Looks for a whole, exact text in a mapped label, so "4 projects" does not find "4 projects in 2
// areas".
inline bool shows(Gtk::Widget& root, const std::string& text) {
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
    // Members are destroyed in reverse order, and this order relies on it: the window and the view
    // in it go before the workspace, and the workspace before the preferences and the client it
    // was given pointers to.
    Harness h;
    testing::FakeClient client;
    Preferences preferences{h.temp / "preferences.json"};
    std::unique_ptr<WorkspaceModel> workspace;
    Gtk::Window window;
    // Owned by the window it was last built into, not by the fixture; each build() points it at a
    // new view.
    ProjectsView* view = nullptr;
    std::vector<AgentProject> projects;
    int added = 0;

    void SetUp() override {
        DesignSystem::shared();
        // The library isn't started, so the projects are those a test sets itself.
        workspace = std::make_unique<WorkspaceModel>(WorkspaceModel::Options{.support = h.temp / "support",
                                                                             .preferences = &preferences,
                                                                             .home = h.temp / "home",
                                                                             .runtime = h.runtime("@input\n"),
                                                                             .startsLibrary = false,
                                                                             .routingClient = &client});
        workspace->areas().attach(workspace->projectLibrary());
        // Waits for the areas file to be read, so that areas() doesn't replace it while it is
        // still loading.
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
            // Recent projects are 1, 2, 3 hours old and so on; the others count in steps of ten
            // days. With library(9, 5), project4 is 5 hours old and project5 60 days.
            made.modifiedAt = now() - std::chrono::duration<double>(i < recent ? 3600.0 * (i + 1) : 864000.0 * (i + 1));
            made.isAvailable = true;
            // Appends, so a second call would repeat the same paths.
            projects.push_back(made);
            ids.insert(made.path);
        }
        workspace->projectLibrary().projects.set(projects);
        workspace->projectLibrary().availableProjectIDs.set(ids);
        workspace->projectLibrary().lastIndexed.set(now());
    }

    // Exactly `count` areas: the areas file lies in the run's support folder, shared by the tests.
    void areas(int count) {
        // Works on a copy and hands it back whole, so the workspace sees one change and no
        // half-filled areas.
        AreasFile file = workspace->areas().file.get();
        file.areas.clear();
        for (int a = 0; a < count; ++a) {
            AreasFile::Area area{.id = "a" + std::to_string(a), .name = "Area " + std::to_string(a)};
            // Deals the projects out in turn: five over three areas gives 0 and 3, 1 and 4, then
            // 2. Areas beyond the number of projects stay empty.
            for (std::size_t i = a; i < projects.size(); i += count) area.projectIDs.push_back(projects[i].path);
            file.areas.push_back(area);
        }
        workspace->areas().replace(file);
    }

    std::vector<std::string> settingsPanes;

    void build(int width = 1100, Gtk::Window* in = nullptr) {
        Gtk::Window& host = in ? *in : window;
        // The first callback counts its calls in `added`; the fixed measure keeps the layout the
        // same on every machine.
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
        ASSERT_TRUE(runUntil(
            [&] {
                // An undecorated window must give the view exactly the width asked for, since
                // tests check layouts at single points. With a title bar, 1100 accepts anything
                // above 1060.
                return view->get_mapped() && (decorated ? view->get_width() > width - 40 : view->get_width() == width);
            },
            5000))
            << view->get_width();
        ASSERT_TRUE(testing::laidOutAndDrawn(*view));
    }

    // The map shown with every project laid out.
    void buildMap(int count, int areaCount) {
        // All projects are made recent, and areas are set before the view is built, so the map's
        // first layout already has both.
        library(count, count);
        areas(areaCount);
        build();
        ASSERT_TRUE(runUntil(
            [&] {
                // The order can be complete before the widgets exist, so the first project's node
                // is awaited as well.
                return view->map() && view->mapModel().readingOrder.get().size() == static_cast<std::size_t>(count) &&
                       view->map()->nodeWidget(projects[0].path);
            },
            5000));
    }

    // Reads the current file at each call, so it shows moves at once; a project in no area gives
    // an empty string.
    std::string areaOf(const std::string& id) {
        for (const auto& area : workspace->areas().file.get().areas) {
            if (std::find(area.projectIDs.begin(), area.projectIDs.end(), id) != area.projectIDs.end()) return area.id;
        }
        return "";
    }
};

// Only Alt, Shift and the typed characters can be set; the press's remaining flag stays false.
inline map_keys::Press key(map_keys::Key which, bool alt = false, bool shift = false, std::string characters = "") {
    return {which, alt, shift, false, std::move(characters)};
}

}  // namespace vesk::projects_testing
