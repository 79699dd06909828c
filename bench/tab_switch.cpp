// Ctrl+Tab through 50 loaded tabs: the median time from the key event to the first frame painted
// after the switch, in a Vesk window beside a `Gtk::Stack` of 50 web views switched by the same
// key. Both run in this process on a display of their own; keys come from xdotool. As a user meets
// a switch, each window takes the focus once a round, and each key comes once the window has drawn
// all the focus and the last switch caused. Beside the ratio, each window's frame is split into
// the key's handling, tick callbacks, layout and render.

#include <benchmark/benchmark.h>

#include <gtkmm.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "support/browser_runs.h"
#include "support/in_process_browser.h"
#include "support/key_frame_clock.h"
#include "support/stack_window.h"
#include "web/page/web_configuration.h"

namespace {

using namespace vesk::bench;

constexpr int kTabs = 50;
// 20 switches in each window, in rounds that take turns between the windows.
constexpr int kRounds = 4;
constexpr int kSwitchesPerRound = 5;

// The phases of the timed frames, as medians of their lengths.
struct FramePhases {
    std::vector<double> toFrame, ticks, layout, render;
    void add(const KeyFrameClock::Phases& frame) {
        auto span = [](double from, double to) { return from >= 0 && to >= from ? to - from : -1; };
        toFrame.push_back(frame.start);
        ticks.push_back(span(frame.start, frame.layout));
        layout.push_back(span(frame.layout, frame.render));
        render.push_back(span(frame.render, frame.painted));
    }
    void report(benchmark::State& state, const std::string& window) const {
        state.counters[window + "_to_frame_ms"] = median(toFrame);
        state.counters[window + "_ticks_ms"] = median(ticks);
        state.counters[window + "_layout_ms"] = median(layout);
        state.counters[window + "_render_ms"] = median(render);
    }
};

void TabSwitch(benchmark::State& state) {
    Harness harness("tab-switch");
    // Each window loads pages of its own run, so a page counts as loaded for the window that asked.
    std::vector<std::string> addresses, stackAddresses;
    for (int page = 0; page < kTabs; ++page) {
        addresses.push_back(harness.server().url(0, page));
        stackAddresses.push_back(harness.server().url(1, page));
    }

    InProcessBrowser browser(harness, "app.vesk.TabSwitchBench", addresses);
    // The baseline: Ctrl+Tab shows the next web view.
    int shownView = 0;
    StackWindow baseline(stackAddresses, GDK_KEY_Tab, [&] {
        shownView = (shownView + 1) % static_cast<int>(baseline.views.size());
        baseline.show(baseline.views[shownView]);
    });
    // The engine's key-binding helper in each view blinks an unseen cursor for seconds after every
    // key, so a window would never settle: the baseline's views are quieted as Vesk's are.
    for (auto* view : baseline.views) vesk::web::web_configuration::keepHelpersQuiet(view);
    auto allLoaded = [&](int run) { return harness.server().waitForLoads(run, kTabs, std::chrono::seconds(0)).size() == kTabs; };
    bool ready = false;
    runUntil([&] {
        ready = allLoaded(0) && allLoaded(1) && baseline.loaded();
        return ready;
    }, std::chrono::seconds(120));

    auto* veskWindow = browser.window();
    KeyFrameClock veskClock(veskWindow, GDK_KEY_Tab, "ctrl+Tab");
    KeyFrameClock stackClock(GTK_WIDGET(baseline.window.gobj()), GDK_KEY_Tab, "ctrl+Tab");
    // Pages of the same run share a title: the window's title changes with each switch to the next.
    std::optional<Clock::time_point> titledAt;
    gulong titled = g_signal_connect(veskWindow, "notify::title", G_CALLBACK(+[](GtkWidget*, GParamSpec*, gpointer at) {
                                         *static_cast<std::optional<Clock::time_point>*>(at) = Clock::now();
                                     }),
                                     &titledAt);
    // Where each window's frame went: the key's handling up to the frame, then its tick callbacks,
    // layout and render; and for Vesk the moment the model took the selection.
    std::optional<Clock::time_point> selectedAt;
    auto selectionTaken = browser.model().selected.observe([&] { selectedAt = Clock::now(); });
    std::vector<double> vesk, stack, title, selected;
    FramePhases veskPhases, stackPhases;
    // Keys sent before the window had drawn all it was asked: frames that never end are a fault.
    int veskUnsettled = 0, stackUnsettled = 0;
    using Send = KeyFrameClock::Send;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            veskUnsettled += !veskClock.focus();
            for (int i = 0; i < kSwitchesPerRound; ++i) {
                if (i > 0) veskUnsettled += !veskClock.settle();
                auto before = browser.model().selected.get();
                const std::string shownTitle = gtk_window_get_title(GTK_WINDOW(veskWindow));
                titledAt.reset();
                selectedAt.reset();
                vesk.push_back(
                    veskClock.measure([&] { return browser.model().selected.get() != before; }, Send::toFocusedWindow));
                veskPhases.add(veskClock.phases());
                selected.push_back(veskClock.sinceKey(selectedAt));
                runUntil([&] { return gtk_window_get_title(GTK_WINDOW(veskWindow)) != shownTitle; },
                         std::chrono::seconds(2));
                title.push_back(veskClock.sinceKey(titledAt));
            }
            stackUnsettled += !stackClock.focus();
            for (int i = 0; i < kSwitchesPerRound; ++i) {
                if (i > 0) stackUnsettled += !stackClock.settle();
                int shown = shownView;
                stack.push_back(stackClock.measure([&] { return shownView != shown; }, Send::toFocusedWindow));
                stackPhases.add(stackClock.phases());
            }
        }
    }
    selectionTaken.disconnect();
    g_signal_handler_disconnect(veskWindow, titled);
    double ours = median(vesk), bare = median(stack), titleMs = median(title);
    std::fprintf(stderr, "tab switch: vesk %.1f ms (title %.1f ms), stack %.1f ms (%s)\n", ours, titleMs, bare,
                 ready ? "all loaded" : "not all loaded");
    state.counters["vesk_ms"] = ours;
    state.counters["stack_ms"] = bare;
    state.counters["ratio"] = bare > 0 ? ours / bare : 0;
    state.counters["title_ms"] = titleMs;
    state.counters["title_vs_frame"] = ours > 0 ? titleMs / ours : 0;
    state.counters["all_loaded"] = ready ? 1 : 0;
    state.counters["vesk_selected_ms"] = median(selected);
    state.counters["vesk_unsettled"] = veskUnsettled;
    state.counters["stack_unsettled"] = stackUnsettled;
    veskPhases.report(state, "vesk");
    stackPhases.report(state, "stack");
}
BENCHMARK(TabSwitch)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
