// Frames of the projects map with 100, 400 and 1,600 projects in 8 areas, 8 of them working: after
// a new scene, after a 40-point pan, after a 600-point one, after one with the route line over the
// map and after a tick of the working projects' breathing lights, each a measure, allocate, snapshot
// and render; beside as many Gtk::Labels at the same points in a scrolled Gtk::Fixed. Needs a
// display (run under xvfb-run).

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/fixed.h>
#include <gtkmm/init.h>
#include <gtkmm/label.h>
#include <gtkmm/native.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include "core/workspace/workspace_model.h"
#include "ui/design/design_system.h"
#include "ui/projectmap/map_lights.h"
#include "ui/projectmap/project_map_view.h"
#include "ui/projectmap/route_line_layer.h"

namespace {

namespace fs = std::filesystem;
using namespace vesk;

// Projects are dealt to areas in turn, so the first 8, the working ones, land one in each area.
constexpr int kAreas = 8, kWorking = 8, kWidth = 1280, kHeight = 800;

// Runs the main loop until done, waking every 5 ms, for at most `seconds`.
bool settle(const std::function<bool()>& done, int seconds = 60) {
    // The iteration below blocks until some source is ready. This timer makes sure one is, so the
    // condition and the deadline are looked at again even when nothing else happens.
    guint wake = g_timeout_add(5, +[](gpointer) -> gboolean { return gboolean(G_SOURCE_CONTINUE); }, nullptr);
    // The monotonic clock counts microseconds: 60 seconds become 60,000,000.
    gint64 deadline = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(wake);
    // Asks once more, so a timeout returns false while a condition met during the last iteration
    // still returns true.
    return done();
}

// The render nodes of a tree, each once.
void collect(GskRenderNode* node, std::unordered_set<GskRenderNode*>& into) {
    // Render nodes are immutable and can be shared, so one subtree may hang under several parents.
    // A node seen before ends the walk there, since everything below it was collected the first
    // time.
    if (!node || !into.insert(node).second) return;
    switch (gsk_render_node_get_node_type(node)) {
        case GSK_CONTAINER_NODE:
            for (guint i = 0; i < gsk_container_node_get_n_children(node); ++i) collect(gsk_container_node_get_child(node, i), into);
            break;
        case GSK_TRANSFORM_NODE: collect(gsk_transform_node_get_child(node), into); break;
        case GSK_OPACITY_NODE: collect(gsk_opacity_node_get_child(node), into); break;
        case GSK_CLIP_NODE: collect(gsk_clip_node_get_child(node), into); break;
        case GSK_ROUNDED_CLIP_NODE: collect(gsk_rounded_clip_node_get_child(node), into); break;
        case GSK_SHADOW_NODE: collect(gsk_shadow_node_get_child(node), into); break;
        case GSK_DEBUG_NODE: collect(gsk_debug_node_get_child(node), into); break;
        case GSK_COLOR_MATRIX_NODE: collect(gsk_color_matrix_node_get_child(node), into); break;
        case GSK_REPEAT_NODE: collect(gsk_repeat_node_get_child(node), into); break;
        case GSK_BLUR_NODE: collect(gsk_blur_node_get_child(node), into); break;
        case GSK_CROSS_FADE_NODE:
            collect(gsk_cross_fade_node_get_start_child(node), into);
            collect(gsk_cross_fade_node_get_end_child(node), into);
            break;
        case GSK_BLEND_NODE:
            collect(gsk_blend_node_get_bottom_child(node), into);
            collect(gsk_blend_node_get_top_child(node), into);
            break;
        // Other kinds are counted themselves but not entered, so nodes below them do not show in
        // the figures. A further kind with children needs its own case.
        default: break;
    }
}

// Wall time of a frame's two halves, summed over a run: measure, allocate and snapshot; render.
// Beside them, the render nodes a frame made afresh rather than took from the widgets' caches.
struct Split {
    // Both sums are in seconds.
    double build = 0, render = 0;
    double fresh = 0;
    int compared = 0;
    // Holding the root keeps the whole previous tree alive, which is what makes comparing
    // addresses valid: if it were freed, a new node could get an old one's address and pass for a
    // reused one.
    GskRenderNode* last = nullptr;
    std::unordered_set<GskRenderNode*> lastNodes;
    ~Split() {
        if (last) gsk_render_node_unref(last);
    }
    // Compares a frame's nodes with those of the frame before. With 50 nodes of which 47 were in
    // the last tree, the fresh count grows by 3. The first frame has nothing to compare with and
    // only becomes the reference. The old root is released after the comparison, never before it.
    void counted(GskRenderNode* node) {
        std::unordered_set<GskRenderNode*> nodes;
        collect(node, nodes);
        if (last) {
            for (GskRenderNode* each : nodes) fresh += !lastNodes.contains(each);
            ++compared;
            gsk_render_node_unref(last);
        }
        last = gsk_render_node_ref(node);
        lastNodes = std::move(nodes);
    }
    void report(benchmark::State& state) const {
        // The library divides by the number of iterations: 0.5 s summed over 100 frames is
        // reported as 5 ms.
        state.counters["build_ms"] = benchmark::Counter(build * 1e3, benchmark::Counter::kAvgIterations);
        state.counters["render_ms"] = benchmark::Counter(render * 1e3, benchmark::Counter::kAvgIterations);
        // Divided by comparisons rather than iterations, because the first frame is not compared:
        // ten frames that drew something give nine comparisons.
        state.counters["fresh_nodes"] = compared ? fresh / compared : 0;
    }
};

// One frame: measure, allocate, snapshot and render with the window's renderer.
void frame(Gtk::Window& window, Gtk::Widget& content, Split* split = nullptr) {
    gint64 start = g_get_monotonic_time();
    int minimum = 0, natural = 0, b1 = 0, b2 = 0;
    // GTK expects a widget to be measured before it is allocated. The results are not used, since
    // the allocation below is always the full frame size.
    content.measure(Gtk::Orientation::VERTICAL, kWidth, minimum, natural, b1, b2);
    content.size_allocate(Gtk::Allocation(0, 0, kWidth, kHeight), -1);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    // The content must be the window's direct child, as GTK snapshots a child only on behalf of
    // its own parent.
    gtk_widget_snapshot_child(GTK_WIDGET(window.gobj()), GTK_WIDGET(content.gobj()), snapshot);
    // This consumes the snapshot. It returns a node the caller owns, or null when nothing was
    // drawn, in which case there is nothing to render or count.
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    gint64 built = g_get_monotonic_time();
    if (node) {
        GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window.gobj()));
        graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, kWidth, kHeight);
        // Rendering goes to a texture rather than to the window, so a frame can be drawn on demand
        // without waiting for the frame clock. The pixels are not looked at, and the texture is
        // released at once.
        if (GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport)) g_object_unref(texture);
    }
    if (split) {
        split->build += (built - start) / 1e6;
        split->render += (g_get_monotonic_time() - built) / 1e6;
        // Comes after both times are taken, so walking the tree adds to neither half, though it
        // does fall within the benchmark's own iteration time.
        if (node) split->counted(node);
    }
    if (node) gsk_render_node_unref(node);
}

// A workspace with made-up projects and a map model over it, built once per project count and then
// shared by the benchmarks.
struct Fixture {
    int count;
    fs::path folder;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<WorkspaceModel> workspace;
    std::unique_ptr<ProjectMapModel> model;

    // The folder name carries the process ID and the count, so the fixtures of 100, 400 and 1,600
    // projects, which live side by side, do not share files.
    explicit Fixture(int count)
        : count(count), folder(fs::temp_directory_path() / ("vesk-bench-map-" + std::to_string(getpid()) + "-" + std::to_string(count))) {
        fs::create_directories(folder);
        preferences = std::make_unique<Preferences>(folder / "preferences.json");
        // The runtime gets an empty list of installations and the library is told not to start;
        // the projects are set by hand below.
        workspace = std::make_unique<WorkspaceModel>(WorkspaceModel::Options{
            .support = folder / "support",
            .preferences = preferences.get(),
            .home = folder / "home",
            .runtime = std::make_unique<AgentRuntime>(std::vector<CLIInstallation>{}, std::nullopt,
                                                      AgentRuntime::Environment{}, folder / "home"),
            .startsLibrary = false});
        workspace->areas().attach(workspace->projectLibrary());
        // Waits for the areas to finish loading before they are replaced further down, so that a
        // late load cannot come after the replacement.
        settle([&] { return workspace->areas().isLoaded.get(); });
        std::vector<AgentProject> projects;
        std::set<std::string> available;
        // Each count starts from its own areas file.
        AreasFile file;
        for (int a = 0; a < kAreas; ++a) file.areas.push_back({"area-" + std::to_string(a), "Area " + std::to_string(a), false, a, {}});
        for (int i = 0; i < count; ++i) {
            AgentProject p;
            p.path = "/home/dev/src/project-" + std::to_string(i);
            p.name = "project-" + std::to_string(i);
            // Each project is an hour older than the one before, so project 0 is the newest and no
            // two share a time.
            p.modifiedAt = now() - std::chrono::hours(i);
            projects.push_back(p);
            available.insert(p.path);
            // Dealt in turn: project 10 goes to area 2. With 100 projects, areas 0 to 3 hold 13
            // each and the others 12.
            file.areas[i % kAreas].projectIDs.push_back(p.path);
        }
        workspace->projectLibrary().projects.set(projects);
        workspace->projectLibrary().availableProjectIDs.set(available);
        workspace->areas().replace(file);
        // Made after the projects and areas are in place, so the model starts from the full set.
        model = std::make_unique<ProjectMapModel>(services(), std::make_shared<ScaledTextMeasure>());
        keepWorking();
    }
    ProjectMapServices services() {
        return {workspace->hub(), workspace->projectLibrary(), workspace->areas(), workspace->projectActions()};
    }
    // Laid out: every project drawn or counted in its area's "more" row, the working ones lit.
    void settled() {
        // Hidden projects have no rectangle but are counted by their area, so 90 rectangles and 10
        // hidden projects add up to 100.
        auto shown = [&] {
            std::size_t total = model->scene.get().rects.size();
            for (const auto& area : model->scene.get().areas) total += static_cast<std::size_t>(area.hidden);
            return total;
        };
        // A working project counts only once it has the lit tier, is reported as running and has a
        // rectangle in the scene; one folded into a hidden count does not.
        auto lit = [&] {
            int n = 0;
            for (const auto& [id, node] : model->nodes.get())
                n += node.tier == MapTier::lit && node.live && node.live->kind == ProjectLive::Kind::running &&
                     model->scene.get().rects.contains(id);
            return n;
        };
        // The counts alone could match an older scene while a new layout is still under way, so
        // the layout must have ended too.
        auto ready = [&] { return !model->isLayingOut() && shown() == static_cast<std::size_t>(count) && lit() == std::min(count, kWorking); };
        // A fixture that does not settle in time is reported on stderr, and the benchmark goes on
        // with what is there.
        if (!settle(ready)) fprintf(stderr, "%zu of %d projects laid out, %d lit\n", shown(), count, lit());
    }
    // A busy thread in each area's first project, its turn started 10 s ago: running, not yet quiet.
    void keepWorking() {
        std::vector<AgentThread> threads;
        std::set<std::string> busy;
        for (int i = 0; i < kWorking && i < count; ++i) {
            AgentThread thread{.id = "T" + std::to_string(i), .projectPath = "/home/dev/src/project-" + std::to_string(i),
                               .provider = AgentProvider::claude, .title = "Working"};
            thread.turns.push_back({.id = "turn", .prompt = "Go", .startedAt = now() - std::chrono::seconds(10)});
            threads.push_back(thread);
            busy.insert(thread.id);
        }
        // The threads go in before the busy IDs, so an ID never names a thread the hub does not
        // have yet.
        workspace->hub().threads.set(threads);
        workspace->hub().busyThreadIDs.set(busy);
    }
    ~Fixture() {
        // Torn down from the user to the used: the model works on the workspace, and the workspace
        // holds a pointer to the preferences, which go last as a member. The folder is deleted
        // once the first two are gone.
        model.reset();
        workspace.reset();
        fs::remove_all(folder);
    }
};

// The fixture of a count, its working projects started afresh so that none has gone quiet.
Fixture& fixture(int count) {
    static std::map<int, std::unique_ptr<Fixture>> made;
    // For a new count the map makes an empty pointer here, which the next line fills. The
    // constructor starts the working threads itself, so only a reused fixture needs them renewed.
    auto& one = made[count];
    if (!one) one = std::make_unique<Fixture>(count);
    else one->keepWorking();
    one->settled();
    return *one;
}

std::string label(int count, const std::string& rest = "") {
    return std::to_string(count) + " projects, 8 areas" + (rest.empty() ? "" : ", " + rest);
}

// Every node one point right or back: a new scene with the same structure.
MapScene shifted(const MapScene& scene, int turn) {
    MapScene next = scene;
    // Even turns add a point and odd turns take it away, so x goes 100, 101, 100 when each result
    // is fed back in.
    for (auto& [id, rect] : next.rects) rect.x += turn % 2 == 0 ? 1 : -1;
    return next;
}

// The map in a window of the frame's size, at the anchor's scale: the fixture is shared, so the
// zoom a benchmark before left is not kept.
ProjectMapView& present(Gtk::Window& window, Fixture& f) {
    // The window owns the managed view once it is set as its child, so the returned reference
    // holds only until the child is unset.
    auto* view = Gtk::make_managed<ProjectMapView>(*f.model, f.workspace->projectsScreen(), f.services(), MapActions{});
    window.set_default_size(kWidth, kHeight);
    window.set_child(*view);
    window.present();
    settle([&] { return view->get_height() == kHeight; });
    f.workspace->projectsScreen().requestZoom(ProjectsScreenState::ZoomCommand::to(1));
    // Both conditions are needed: the view may be still because the zoom has not begun, or may
    // pass through the right scale while moving.
    settle([&] { return !view->viewMoving() && view->magnification() == 1; });
    return *view;
}

void MapNewScene(benchmark::State& state) {
    auto& f = fixture(static_cast<int>(state.range(0)));
    Gtk::Window window;
    auto* view = &present(window, f);
    int turn = 0;
    Split split;
    for (auto _ : state) {
        // The new scene is set inside the iteration but before the frame, so whatever the view
        // does on the change counts towards the benchmark's time and not towards build_ms or
        // render_ms.
        f.model->scene.set(shifted(f.model->scene.get(), turn++));
        frame(window, *view, &split);
    }
    split.report(state);
    // Lets the view go while the shared fixture stays, so the next benchmark attaches a view of
    // its own.
    window.unset_child();
    state.SetLabel(label(f.count, "zoom 1"));
}

// Pans by `step` points right and back; a long step leaves what was drawn last every frame.
void pan(benchmark::State& state, double step) {
    auto& f = fixture(static_cast<int>(state.range(0)));
    Gtk::Window window;
    auto* view = &present(window, f);
    f.workspace->projectsScreen().requestZoom(ProjectsScreenState::ZoomCommand::to(1.5));
    settle([&] { return !view->viewMoving() && view->magnification() == 1.5; });
    int turn = 0;
    Split split;
    for (auto _ : state) {
        auto h = view->get_hadjustment();
        // The first step goes right because an adjustment clamps to its range: from 0, a step left
        // would not move and the frame would show no pan.
        h->set_value(h->get_value() + (turn++ % 2 == 0 ? step : -step));
        frame(window, *view, &split);
    }
    split.report(state);
    window.unset_child();
    state.SetLabel(label(f.count, "zoom 1.5"));
}

void MapPan(benchmark::State& state) { pan(state, 40); }
// In a window 1,280 wide, a step of 600 leaves 680 points of the earlier view on screen, against
// 1,240 for a step of 40.
void MapPanFar(benchmark::State& state) { pan(state, 600); }

// The pan with the route line laid over the map, its plan made afresh each frame.
void MapPanWithRoute(benchmark::State& state) {
    auto& f = fixture(static_cast<int>(state.range(0)));
    Gtk::Window window;
    // The window is put together here rather than by present(), because the map and the route
    // layer must share an overlay that is the window's child.
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    auto* view = Gtk::make_managed<ProjectMapView>(*f.model, f.workspace->projectsScreen(), f.services(), MapActions{});
    overlay->set_child(*view);
    auto* layer = Gtk::make_managed<RouteLineLayer>(*f.model, f.workspace->projectsScreen(), *view);
    layer->setStart({80, 4});
    overlay->add_overlay(*layer);
    window.set_default_size(kWidth, kHeight);
    window.set_child(*overlay);
    window.present();
    settle([&] { return view->get_height() == kHeight; });
    f.workspace->projectsScreen().requestZoom(ProjectsScreenState::ZoomCommand::to(1.5));
    // Project 0 exists at every count and is one of the working ones, so the route has the same
    // target in all runs.
    f.workspace->projectsScreen().routePreview.set(MapRoute{"/home/dev/src/project-0", {}});
    // The route drawn, the zoom and the nodes' fades and lift at rest, and the map drawn as it rests.
    settle([&] { return layer->progress() == 1 && !view->viewMoving() && !view->moving(); });
    frame(window, *overlay);
    int turn = 0, reached = 0;
    Split split;
    for (auto _ : state) {
        auto h = view->get_hadjustment();
        h->set_value(h->get_value() + (turn++ % 2 == 0 ? 40 : -40));
        // The overlay is drawn and not just the map, so the layer's work is part of the frame.
        frame(window, *overlay, &split);
        // Without a plan this adds nothing; the label then tells in how many frames the line got
        // to its project.
        reached += layer->plan() && layer->plan()->reachesTarget;
    }
    split.report(state);
    // The screen state belongs to the shared fixture, so a preview left set would show up in later
    // benchmarks.
    f.workspace->projectsScreen().routePreview.set(std::nullopt);
    window.unset_child();
    state.SetLabel(label(f.count, "zoom 1.5, route reached in " + std::to_string(reached) + " of " + std::to_string(turn)));
}

// One tick of the breathing lights: each light asks for a new frame, as its tick callback does.
void MapBreathingTick(benchmark::State& state) {
    auto& f = fixture(static_cast<int>(state.range(0)));
    Gtk::Window window;
    auto* view = &present(window, f);
    // An untimed first frame fills the widgets' caches, so the loop measures a tick and not the
    // first drawing.
    frame(window, *view);
    std::vector<MapLight*> lights;
    // Walks the widget tree with a stack, since lights may sit at any depth. The pointers own
    // nothing and are gathered once, so the loop must not change the view's children.
    std::vector<Gtk::Widget*> pending{view};
    while (!pending.empty()) {
        Gtk::Widget* widget = pending.back();
        pending.pop_back();
        if (auto* light = dynamic_cast<MapLight*>(widget)) lights.push_back(light);
        for (auto* child = widget->get_first_child(); child; child = child->get_next_sibling()) pending.push_back(child);
    }
    Split split;
    for (auto _ : state) {
        // Drops the cached drawing of the light and of the widgets around it; the rest can be
        // reused, and fresh_nodes shows how far that holds.
        for (auto* light : lights) light->queue_draw();
        frame(window, *view, &split);
    }
    split.report(state);
    window.unset_child();
    state.SetLabel(label(f.count, "zoom 1, " + std::to_string(lights.size()) + " lights"));
}

// The yardstick for the map: plain labels in a scrolled container, placed where the map's scene
// has its projects.
struct Anchor {
    Gtk::Window window;
    Gtk::ScrolledWindow* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    Gtk::Fixed* fixed = Gtk::make_managed<Gtk::Fixed>();
    std::vector<std::pair<Gtk::Label*, Rect>> labels;

    explicit Anchor(int count) {
        for (const auto& [id, rect] : fixture(count).model->scene.get().rects) {
            // The ID is the project's path, so the label reads "project-12" for
            // "/home/dev/src/project-12".
            auto* label = Gtk::make_managed<Gtk::Label>(fs::path(id).filename().string());
            fixed->put(*label, rect.x, rect.y);
            // Keeps the starting rectangle, so that moves are worked out from it and do not add
            // up.
            labels.emplace_back(label, rect);
        }
        scroller->set_child(*fixed);
        window.set_default_size(kWidth, kHeight);
        window.set_child(*scroller);
        window.present();
        settle([&] { return scroller->get_height() == kHeight; });
    }
};

void LabelsNewScene(benchmark::State& state) {
    Anchor anchor(static_cast<int>(state.range(0)));
    int turn = 0;
    Split split;
    for (auto _ : state) {
        double dx = turn++ % 2 == 0 ? 1 : 0;
        // Every label is moved each frame, between x + 1 and x, which matches the shift of the
        // map's new scene.
        for (auto& [label, rect] : anchor.labels) anchor.fixed->move(*label, rect.x + dx, rect.y);
        frame(anchor.window, *anchor.scroller, &split);
    }
    split.report(state);
    state.SetLabel(std::to_string(anchor.labels.size()) + " labels, " + std::to_string(anchor.scroller->get_height()) +
                   " high, fixed " + std::to_string(anchor.fixed->get_width()));
    // Must follow the label above: unsetting the child releases the scroller, whose size the label
    // reads.
    anchor.window.unset_child();
}

void LabelsPan(benchmark::State& state) {
    Anchor anchor(static_cast<int>(state.range(0)));
    int turn = 0;
    Split split;
    for (auto _ : state) {
        auto h = anchor.scroller->get_hadjustment();
        // The same 40-point step as the map's short pan, but at scale 1, as labels have no zoom.
        h->set_value(h->get_value() + (turn++ % 2 == 0 ? 40 : -40));
        frame(anchor.window, *anchor.scroller, &split);
    }
    split.report(state);
    anchor.window.unset_child();
    state.SetLabel(std::to_string(anchor.labels.size()) + " labels");
}

}  // namespace

// Benchmarks run in the order registered, so this one builds the fixture of each count; that
// happens before its timed loop.
BENCHMARK(LabelsNewScene)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(MapNewScene)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(LabelsPan)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(MapPan)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(MapPanFar)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(MapPanWithRoute)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(MapBreathingTick)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    gtk_init();
    // Normally Gtk::Application does this. There is none here, so gtkmm's wrappers must be set up
    // by hand before the first widget is made.
    Gtk::init_gtkmm_internals();
    DesignSystem::shared();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
