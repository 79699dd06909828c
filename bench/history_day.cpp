// A History day of 1,500 visits in 60 episodes with 40 agent actions and 300 pending visits, in a
// 1000 × 800 window: the first frame of the day, and the frame after focusing a late visit; beside
// a Gtk::ListView of 1,800 labels doing its first frame in the same kind of window. Needs a display
// (run under xvfb-run).

#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <gtkmm/label.h>
#include <gtkmm/listitem.h>
#include <gtkmm/listview.h>
#include <gtkmm/noselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include "core/base/identifiers.h"
#include "core/workspace/workspace_model.h"
#include "ui/design/design_system.h"
#include "ui/history/history_view.h"

namespace {

namespace fs = std::filesystem;
using namespace vesk;

constexpr int kWidth = 1000, kHeight = 800;
// The pending visits are part of the 1,500, which leaves 1,200 for the episodes, or 20 each.
constexpr int kVisits = 1500, kEpisodes = 60, kActions = 40, kPending = 300;

// Turns the main loop without blocking until `done` holds. It gives up silently after 4,000 turns,
// so a condition that never comes true cannot hang the run.
void settle(const std::function<bool()>& done) {
    for (int i = 0; i < 4000 && !done(); ++i) g_main_context_iteration(nullptr, FALSE);
}

// Runs whatever is ready and returns when nothing is. Timers and frames due later are not waited
// for, which is why idle() calls this repeatedly.
void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {}
}

// The main thread's CPU time, to tell building the rows from drawing them.
double cpuMs() {
    timespec now{};
    // The thread's clock stands still while the thread sleeps, and work in other threads is not
    // counted. A reading of 1 s and 250,000,000 ns becomes 1,250 ms.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Per-iteration CPU milliseconds of each phase, reported as counters.
struct Phases {
    // Sums over all iterations, by phase name. report() marks them as averages, so the library
    // divides them by the iteration count.
    std::map<std::string, double> totals;
    double mark = cpuMs();
    // Starts a new iteration: moves the mark to now, so processor time spent since the last lap is
    // not charged to the first phase, and lets painted frames count.
    void start() {
        mark = cpuMs();
        timing = true;
    }
    void stop() { timing = false; }
    // Charges the time since the previous lap, or since start(), to `name`. With a start at 100 ms
    // and laps at 104 and 119, the first phase gets 4 ms and the second 15.
    void lap(const std::string& name) {
        double now = cpuMs();
        totals[name] += now - mark;
        mark = now;
    }
    int painted = 0;
    bool timing = false;
    // Counts the frames the window paints while timed.
    void watch(Gtk::Window& window) {
        // The window must already be realized, since it has no frame clock before that. The
        // handler keeps a bare pointer to this object, which must therefore stay in place while
        // the window can paint. `timing` adds 1 or 0, so frames painted between iterations are
        // left out.
        g_signal_connect_swapped(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), "after-paint",
                                 G_CALLBACK(+[](Phases* self) { self->painted += self->timing; }), this);
    }
    void report(benchmark::State& state) const {
        state.counters["frames"] = benchmark::Counter(painted, benchmark::Counter::kAvgIterations);
        for (const auto& [name, total] : totals)
            state.counters[name] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    }
};

// Does a frame's work on the processor directly, without waiting for the frame clock: measure,
// allocate, then record the drawing into a render node. GTK wants a widget measured before it is
// allocated. The node is dropped without being rendered, so no graphics work is included.
// `content` must be the window's direct child.
void frame(Gtk::Window& window, Gtk::Widget& content) {
    int minimum = 0, natural = 0, b1 = 0, b2 = 0;
    content.measure(Gtk::Orientation::VERTICAL, kWidth, minimum, natural, b1, b2);
    content.size_allocate(Gtk::Allocation(0, 0, kWidth, kHeight), -1);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gtk_widget_snapshot_child(GTK_WIDGET(window.gobj()), GTK_WIDGET(content.gobj()), snapshot);
    // A snapshot that recorded nothing gives a null node, hence the test.
    if (GskRenderNode* node = gtk_snapshot_free_to_node(snapshot)) gsk_render_node_unref(node);
}

// A frame clock paints at most once a refresh interval, so the frame that took the last view out
// holds back the next. The window waits that out, as one the user has left idle before opening a
// view, so the measured first frame starts at once.
void idle(Gtk::Window& window) {
    gint64 interval = 0;
    gdk_frame_clock_get_refresh_info(gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())), 0, &interval, nullptr);
    // Waits two refresh intervals and one millisecond more, in microseconds. When the interval is
    // not known, that of 60 Hz stands in: 2 × 16,667 + 1,000 = 34,334.
    gint64 until = g_get_monotonic_time() + 2 * (interval > 0 ? interval : 16667) + 1000;
    while (g_get_monotonic_time() < until) {
        drain();
        // Sleeps half a millisecond between turns so that the wait does not keep a processor busy.
        g_usleep(500);
    }
    drain();
}

// The window's renderer draws `content` once and lets it go. A browser window's renderer has drawn
// such views before: compiling their shaders is not the cost of the one measured.
void drawOnce(Gtk::Window& window, Gtk::Widget& content) {
    window.set_child(content);
    // The height becomes kHeight only once the window has laid the content out, so this waits for
    // a real layout.
    settle([&] { return content.get_height() == kHeight; });
    drain();
    // The widgets passed in are managed, so taking one out of the window also destroys it.
    window.unset_child();
    idle(window);
}

struct Day {
    fs::path folder = fs::temp_directory_path() / ("vesk-bench-history-" + std::to_string(getpid()));
    // The workspace and browser are given a raw pointer to the preferences. Members are destroyed
    // in reverse order, so the preferences must stay declared before both.
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<WorkspaceModel> workspace;
    std::shared_ptr<BrowserModel> browser;

    Day() {
        fs::create_directories(folder);
        preferences = std::make_unique<Preferences>(folder / "preferences.json");
        // The workspace gets no installed agents, a home inside the temporary folder and no
        // library start, so the day's content is just what is set below.
        workspace = std::make_unique<WorkspaceModel>(WorkspaceModel::Options{
            .support = folder,
            .preferences = preferences.get(),
            .home = folder / "home",
            .runtime = std::make_unique<AgentRuntime>(std::vector<CLIInstallation>{}, std::nullopt,
                                                      AgentRuntime::Environment{}, folder / "home"),
            .startsLibrary = false});
        BrowserModel::Options options;
        options.preferences = preferences.get();
        options.session = BrowserSession::make(BrowserSession::Contents{.file = {folder / "session.json"}, .saves = false});
        browser = BrowserModel::make(std::move(options));
        HistoryModel& history = workspace->history();
        // Visits come 40 seconds apart from six hours into the day. The last is 1,499 × 40 =
        // 59,960 seconds later, at 22:39:20, so they all stay within one day. Higher counts or
        // wider gaps could run past midnight.
        Date start = history.day.get() + std::chrono::hours(6);
        std::vector<HistoryVisit> visits;
        for (int i = 0; i < kVisits; ++i) {
            HistoryVisit visit;
            visit.id = newUUID();
            visit.url = "https://site" + std::to_string(i % 37) + ".example/page/" + std::to_string(i);
            visit.title = "Page " + std::to_string(i) + " about something worth reading";
            visit.visitedAt = start + std::chrono::seconds(i * 40);
            visits.push_back(visit);
        }
        std::vector<TimelineEpisode> episodes;
        // 1,200 visits over 60 episodes make 20 each, so episode 3 takes visits 60 to 79. The
        // division should leave no remainder, or the visits left over would be pending as well.
        // The last 300 are in no episode, which is what makes them pending.
        int listed = kVisits - kPending, each = listed / kEpisodes;
        for (int e = 0; e < kEpisodes; ++e) {
            TimelineEpisode episode{"E" + std::to_string(e), "Stretch " + std::to_string(e), "What the pages were about", {}, {}, {}};
            for (int i = e * each; i < (e + 1) * each; ++i) episode.visitIDs.push_back(visits[i].id);
            // The bounds are the times of the episode's first and last visits, so each episode
            // must have at least one.
            episode.startedAt = visits[e * each].visitedAt;
            episode.endedAt = visits[(e + 1) * each - 1].visitedAt;
            episodes.push_back(episode);
        }
        std::vector<AgentThread> threads;
        for (int a = 0; a < kActions; ++a) {
            AgentThread thread;
            thread.id = newUUID();
            thread.projectPath = "/p/project" + std::to_string(a % 5);
            thread.title = "Task " + std::to_string(a);
            AgentTurn turn;
            turn.id = newUUID();
            turn.prompt = "Do task " + std::to_string(a);
            turn.status = AgentTurn::Status::completed;
            // Tasks start 25 minutes apart, the last at 39 × 25 = 975 minutes, or 22:15, so they
            // are spread among the visits over the whole day.
            turn.startedAt = start + std::chrono::minutes(a * 25);
            thread.turns.push_back(turn);
            threads.push_back(thread);
        }
        workspace->hub().threads.set(threads);
        history.visits.set(visits);
        history.episodes.set(episodes);
    }
    HistoryServices services() {
        return {.history = workspace->history(),
                .hub = workspace->hub(),
                .runtime = workspace->runtime(),
                .kept = workspace->kept(),
                .preferences = workspace->preferences(),
                .projects = workspace->projectActions()};
    }
    ~Day() {
        // The workspace goes before the folder it was given as its support folder. Left to the
        // members' own destruction, it would outlive that folder.
        workspace.reset();
        fs::remove_all(folder);
    }
};

void HistoryDayFirstFrame(benchmark::State& state) {
    DesignSystem::shared();
    // Declared before the window, so it is destroyed after it: views still in the window never
    // outlive the models they show.
    Day day;
    // History opens in a window already shown, as a browser window's surface.
    Gtk::Window window;
    window.set_default_size(kWidth, kHeight);
    window.present();
    settle([&] { return window.get_height() == kHeight; });
    drawOnce(window, *Gtk::make_managed<HistoryView>(day.services(), day.browser));
    Phases phases;
    phases.watch(window);
    // Each iteration has three phases: constructing the view and putting it in the window, turning
    // the main loop until it is laid out and nothing is ready, and one explicit frame. The
    // iteration's time covers all three, while the counters show how much processor time each
    // took.
    for (auto _ : state) {
        phases.start();
        auto* view = Gtk::make_managed<HistoryView>(day.services(), day.browser);
        window.set_child(*view);
        phases.lap("make_ms");
        settle([&] { return view->get_height() == kHeight; });
        // Reaching the full height does not mean that the view has finished, so the work it queued
        // for the main loop is run as part of the build phase.
        drain();
        phases.lap("build_ms");
        frame(window, *view);
        phases.lap("frame_ms");
        phases.stop();
        // Destroying the view and waiting for the window to fall idle are kept out of the time. A
        // new view is built each round, since only a fresh one has a first frame.
        state.PauseTiming();
        window.unset_child();
        idle(window);
        state.ResumeTiming();
    }
    phases.report(state);
    state.SetLabel("1,500 visits, 60 episodes, 40 actions, 300 pending");
}
BENCHMARK(HistoryDayFirstFrame)->Unit(benchmark::kMillisecond);

void HistoryDayFocusLateVisit(benchmark::State& state) {
    DesignSystem::shared();
    Day day;
    Gtk::Window window;
    window.set_default_size(kWidth, kHeight);
    auto* view = Gtk::make_managed<HistoryView>(day.services(), day.browser);
    window.set_child(*view);
    window.present();
    // The view's own first layout is finished here, before the timing, so the loop measures only
    // the move to another visit.
    settle([&] { return view->get_height() == kHeight; });
    drain();
    const auto& visits = day.workspace->history().visits.get();
    // Even turns focus visit 1199, in episode 59, and odd turns visit 1169, in episode 58. The
    // counter lives outside the loop so that the alternation carries across iterations.
    int turn = 0;
    Phases phases;
    phases.watch(window);
    for (auto _ : state) {
        phases.start();
        // Late visits inside episodes, alternating so each focus changes the target.
        view->showInDay(visits[kVisits - kPending - 1 - (turn++ % 2) * 30], false);
        // showInDay may leave work for the main loop, and draining it counts that work as part of
        // the build phase.
        drain();
        phases.lap("build_ms");
        frame(window, *view);
        phases.lap("frame_ms");
        phases.stop();
    }
    phases.report(state);
    // Takes the view out and lets pending work finish while `day` is still alive.
    window.unset_child();
    drain();
    state.SetLabel("focus a late visit, then one frame");
}
BENCHMARK(HistoryDayFocusLateVisit)->Unit(benchmark::kMillisecond);

void ListViewLabels(benchmark::State& state) {
    std::vector<Glib::ustring> titles;
    for (int i = 0; i < 1800; ++i) titles.push_back("Page " + std::to_string(i));
    auto strings = Gtk::StringList::create(titles);
    auto factory = Gtk::SignalListItemFactory::create();
    // A list view reuses its row widgets, so setup makes an empty label once per widget and bind
    // writes the text each time a widget is given a row.
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) { item->set_child(*Gtk::make_managed<Gtk::Label>()); });
    factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
        // Both casts give null on a mismatch, and such a row is left without text.
        if (auto* label = dynamic_cast<Gtk::Label*>(item->get_child()); label && text) label->set_text(text->get_string());
    });
    Gtk::Window window;
    window.set_default_size(kWidth, kHeight);
    window.present();
    settle([&] { return window.get_height() == kHeight; });
    // As the History view, after the window's renderer drew one such list.
    auto makeList = [&] {
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        // Each call makes a new list view over the same strings and factory, so an iteration pays
        // for widgets and rows but not for the 1,800 strings. Inside a scrolled window, the list
        // view makes widgets only for rows in or near the visible part.
        scroller->set_child(*Gtk::make_managed<Gtk::ListView>(Gtk::NoSelection::create(strings), factory));
        return scroller;
    };
    drawOnce(window, *makeList());
    Phases phases;
    phases.watch(window);
    for (auto _ : state) {
        phases.start();
        auto* scroller = makeList();
        window.set_child(*scroller);
        phases.lap("make_ms");
        // The phases are divided as in HistoryDayFirstFrame, so the counters of the two can be
        // compared name by name.
        settle([&] { return scroller->get_height() == kHeight; });
        drain();
        phases.lap("build_ms");
        frame(window, *scroller);
        phases.lap("frame_ms");
        phases.stop();
        state.PauseTiming();
        window.unset_child();
        idle(window);
        state.ResumeTiming();
    }
    phases.report(state);
    state.SetLabel("1,800 labels, first frame");
}
BENCHMARK(ListViewLabels)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    gtk_init();
    // gtkmm's wrappers are normally registered by Gtk::Application. There is none here, so this
    // call does it, and it must come before the first gtkmm widget is made.
    Gtk::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
