// Ctrl+T in a window of 46 loaded pages, Vesk beside GNOME Web (its anchor) on the same machine:
// the median time from the key to the first image of the window, read back from the display
// server, that differs from the image before the key. Each program runs as a user runs it, in its
// own processes with fresh data folders under the harness's Xvfb, in turns; keys come from XTest.
// Skipped where GNOME Web (epiphany-browser) is not installed.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/browser_runs.h"
#include "support/screen.h"

namespace {

using namespace vesk::bench;
using namespace std::chrono_literals;

constexpr int kTabs = 46;
constexpr int kOpens = 10;
// Launches of each program a repetition, in turns.
constexpr int kRounds = 2;

// One program's opens over its launches; the first of each launch also comes apart, as a new tab
// that may build what later ones reuse.
struct Opens {
    std::vector<double> all, first, reads;
    int failed = 0;
    // Closes after which the window did not come back to the image before (GNOME Web leaves its
    // address field focused after the first); the next open starts from the image then shown.
    int unrestored = 0;
};

// Launches the program with kTabs pages and, once all loaded and the window is still, times
// kOpens new tabs, each closed again before the next.
void openIn(Harness& harness, const std::string& program, Opens& opens) {
    auto launched = harness.launch(program, kTabs);
    auto loads = harness.server().waitForLoads(launched.run, kTabs, std::chrono::seconds(60 + kTabs));
    WindowOnScreen screen(harness.display());
    int timed = 0;
    if (static_cast<int>(loads.size()) == kTabs && screen.findWindow(30s) && screen.focus()) {
        auto before = screen.settled(1s, 15s);
        for (int i = 0; i < 5; ++i) {
            auto start = Clock::now();
            screen.capture();
            opens.reads.push_back(milliseconds(Clock::now() - start));
        }
        for (; timed < kOpens && before && screen.focus(); ++timed) {
            auto pressed = screen.pressWithControl(XK_t);
            auto changed = screen.waitFor([&](const Frame& frame) { return differs(*before, frame); }, 5s);
            double taken = changed ? milliseconds(*changed - pressed) : -1;
            opens.all.push_back(taken);
            if (timed == 0) opens.first.push_back(taken);
            opens.failed += changed ? 0 : 1;
            // Back to the page shown before, so that every open starts from the same window.
            screen.pressWithControl(XK_w);
            if (!screen.waitFor([&](const Frame& frame) { return !differs(*before, frame); }, 5s)) ++opens.unrestored;
            before = screen.settled(250ms, 3s);
        }
    }
    opens.failed += kOpens - timed;
    harness.finish(launched);
}

void warm(Harness& harness, const std::string& program) {
    auto launched = harness.launch(program, 1);
    harness.server().waitForLoad(launched.run, 0, 60s);
    harness.finish(launched);
}

void NewTabBesideGnomeWeb(benchmark::State& state) {
    auto web = gnomeWeb();
    if (!web) {
        state.SkipWithError("GNOME Web (epiphany) is not installed");
        return;
    }
    Harness harness("new-tab-gnome-web");
    warm(harness, VESK_BROWSER);  // the shared cache
    warm(harness, *web);
    Opens vesk, gnome;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            openIn(harness, VESK_BROWSER, vesk);
            openIn(harness, *web, gnome);
        }
    }
    double ours = median(vesk.all), theirs = median(gnome.all);
    std::fprintf(stderr,
                 "new tab, key to changed pixels: vesk %.1f ms (first %.1f), gnome web %.1f ms (first %.1f); "
                 "%d failed, %d not restored; a read %.1f / %.1f ms\n",
                 ours, median(vesk.first), theirs, median(gnome.first), vesk.failed + gnome.failed,
                 vesk.unrestored + gnome.unrestored, median(vesk.reads), median(gnome.reads));
    state.counters["vesk_ms"] = ours;
    state.counters["gnome_web_ms"] = theirs;
    state.counters["ratio"] = ours > 0 && theirs > 0 ? ours / theirs : 0;
    state.counters["vesk_first_ms"] = median(vesk.first);
    state.counters["gnome_web_first_ms"] = median(gnome.first);
    state.counters["first_ratio"] =
        median(vesk.first) > 0 && median(gnome.first) > 0 ? median(vesk.first) / median(gnome.first) : 0;
    state.counters["failed_opens"] = vesk.failed + gnome.failed;
    state.counters["unrestored"] = vesk.unrestored + gnome.unrestored;
}
BENCHMARK(NewTabBesideGnomeWeb)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
