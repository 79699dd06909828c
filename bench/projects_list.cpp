// The projects list with 1,200 projects: a query typed letter by letter, each key giving the
// matches, the marks, the count and one frame (measure, allocate, snapshot); beside a Gtk::FlowBox
// of 1,200 labels re-filtered per key. Needs a display (run under xvfb-run).

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/init.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include "core/workspace/workspace_model.h"
#include "ui/composer/composer_note.h"
#include "ui/design/design_system.h"
#include "ui/projects/project_list.h"
#include "ui/projects/projects_view.h"

namespace {

namespace fs = std::filesystem;
using namespace vesk;

// The same height sizes the window, is allocated in frame() and is what both settle() calls before
// the timed loops wait for.
constexpr int kProjects = 1200, kWidth = 1100, kHeight = 800;
// Ten letters give ten prefixes. By substring, the first eight match all 1,200 names, "project 1"
// matches 311 and "project 11" matches 111 (11, 110 to 119, 1100 to 1199), so only the last two
// keys narrow the result.
const std::string kQuery = "project 11";

// Runs the main loop until `done`, at most ten seconds (the map model lays out on a worker).
void settle(const std::function<bool()>& done) {
    gint64 until = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < until) {
        // The iteration doesn't block: with nothing ready it sleeps a millisecond and `done` is
        // asked again. A blocking one could wait past the deadline for an event.
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
}

// Runs layout and drawing by direct calls instead of waiting for the frame clock, so their cost
// falls inside the timed loop and isn't held to the display's refresh rate.
void frame(Gtk::Window& window, Gtk::Widget& content) {
    int minimum = 0, natural = 0, b1 = 0, b2 = 0;
    // GTK expects a widget to be measured before it is allocated; the numbers returned aren't
    // used.
    content.measure(Gtk::Orientation::VERTICAL, kWidth, minimum, natural, b1, b2);
    content.size_allocate(Gtk::Allocation(0, 0, kWidth, kHeight), -1);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gtk_widget_snapshot_child(GTK_WIDGET(window.gobj()), GTK_WIDGET(content.gobj()), snapshot);
    // Freeing to a node consumes the snapshot. It gives null when nothing was drawn, so only a
    // real node is released.
    if (GskRenderNode* node = gtk_snapshot_free_to_node(snapshot)) gsk_render_node_unref(node);
}

std::string name(int i) { return "project " + std::to_string(i); }

void ProjectsListQuery(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / ("vesk-bench-projects-" + std::to_string(getpid()));
    fs::create_directories(folder);
    Preferences preferences(folder / "preferences.json");
    preferences.set(ProjectsScreenState::kModeKey, std::string("list"));
    {
        // The workspace gets a pointer to `preferences`, which is declared outside this block and
        // so outlives it. The block's end destroys the window and the workspace before their
        // folder is removed.
        WorkspaceModel workspace(WorkspaceModel::Options{
            .support = folder / "support", .preferences = &preferences, .home = folder / "home", .startsLibrary = false});
        workspace.areas().attach(workspace.projectLibrary());
        settle([&] { return workspace.areas().isLoaded.get(); });
        std::vector<AgentProject> projects;
        std::set<std::string> ids;
        for (int i = 0; i < kProjects; ++i) {
            AgentProject made{.path = (folder / ("p" + std::to_string(i))).string(), .name = name(i)};
            // Each project is an hour older than the one before: number 24 is a day old, and the
            // last, 1199, almost fifty days.
            made.modifiedAt = now() - std::chrono::duration<double>(3600.0 * i);
            projects.push_back(made);
            ids.insert(made.path);
        }
        workspace.projectLibrary().projects.set(projects);
        // A project's id here is its path, so these ids cover the whole list set above.
        workspace.projectLibrary().availableProjectIDs.set(ids);
        workspace.projectLibrary().lastIndexed.set(now());
        Gtk::Window window;
        ProjectsView::Options options;
        options.dockedNote = [&] {
            return Gtk::make_managed<ComposerNote>(workspace.composer(), workspace.composerWorkspace(), true, 240);
        };
        ProjectsServices services{
            .map = {workspace.hub(), workspace.projectLibrary(), workspace.areas(), workspace.projectActions()},
            .screen = workspace.projectsScreen(),
            .preferences = workspace.preferences(),
            .composer = workspace.composer(),
            .threadsNavigator = workspace.threadsNavigator(),
            .atWork = workspace.atWork()};
        auto* view = Gtk::make_managed<ProjectsView>(services, nullptr, options);
        window.set_default_size(kWidth, kHeight);
        window.set_child(*view);
        window.present();
        // Waits for the last project's card as well as the height, so that the first timed key
        // doesn't pay for building the list.
        settle([&] { return view->get_height() == kHeight && view->list() && view->list()->card(projects.back().path); });
        std::size_t typed = 0;
        for (auto _ : state) {
            // Runs 1 to 10 and then starts again at 1 (10 % 10 + 1), so each iteration changes the
            // query.
            typed = typed % kQuery.size() + 1;
            workspace.projectsScreen().query.set(kQuery.substr(0, typed));
            frame(window, *view);
        }
        // Lets go of the view while the services it was built from still exist.
        window.unset_child();
    }
    fs::remove_all(folder);
    state.SetLabel("1,200 projects, one key");
}
BENCHMARK(ProjectsListQuery)->Unit(benchmark::kMicrosecond);

void FlowBoxLabels(benchmark::State& state) {
    Gtk::Window window;
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    for (int i = 0; i < kProjects; ++i) flow->append(*Gtk::make_managed<Gtk::Label>(name(i)));
    std::string query;
    // The filter holds `query` by reference and so reads the prefix set by the latest iteration;
    // the string has to outlive the box's use of it.
    flow->set_filter_func([&query](Gtk::FlowBoxChild* child) {
        // The box wraps each label in a FlowBoxChild, so the label is one level down.
        auto* label = dynamic_cast<Gtk::Label*>(child->get_child());
        return label && label->get_text().raw().find(query) != std::string::npos;
    });
    scroller->set_child(*flow);
    window.set_default_size(kWidth, kHeight);
    window.set_child(*scroller);
    window.present();
    settle([&] { return scroller->get_height() == kHeight; });
    std::size_t typed = 0;
    for (auto _ : state) {
        typed = typed % kQuery.size() + 1;
        query = kQuery.substr(0, typed);
        // GTK can't see that the captured string changed; without this call the rows would keep
        // the previous key's result.
        flow->invalidate_filter();
        frame(window, *scroller);
    }
    window.unset_child();
    state.SetLabel("1,200 labels");
}
BENCHMARK(FlowBoxLabels)->Unit(benchmark::kMicrosecond);

}  // namespace

// Written out instead of BENCHMARK_MAIN because GTK, gtkmm's type wrappers and the design system
// have to be ready before a benchmark makes its first widget.
int main(int argc, char** argv) {
    gtk_init();
    Gtk::init_gtkmm_internals();
    DesignSystem::shared();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
