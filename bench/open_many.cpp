// Many addresses given at launch, each page of a real page's weight (50 KB of text, three images),
// all from one host or each from a site of its own: time to the shown page's `load`, to the first
// frame of the window that shows that page (its background over much of the window, read back from
// the display server), and to the last page's `load`, for Vesk beside a bare window of web views in
// a notebook (which loads them all at once), in turns, and GNOME Web where it is installed. All show
// the last address given. The memory bench sums the proportional memory of each program's process
// tree (UI, web and network processes) a while after every page loaded, and names each kind of
// process with its count and memory.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "support/browser_runs.h"
#include "support/screen.h"

namespace {

using namespace vesk::bench;

struct Times {
    double shown = -1;
    double shownFrame = -1;
    double last = -1;
};

constexpr Pages pagesOf(std::int64_t hosts) {
    return {hosts ? Pages::Hosts::many : Pages::Hosts::one, Pages::Weight::real};
}

// A frame shows the page when its background covers this share of the window's samples.
constexpr double kShownShare = 0.25;

// A program that has not drawn the shown page this long after every page loaded never will.
constexpr std::chrono::seconds kDrawnAfterLoads{5};

bool showsPage(const Frame& frame) {
    auto near = [](std::uint32_t pixel) {
        for (int shift : {0, 8, 16}) {
            int a = static_cast<int>((pixel >> shift) & 0xff), b = static_cast<int>((kPageColour >> shift) & 0xff);
            if (std::abs(a - b) > 2) return false;
        }
        return true;
    };
    auto count = std::count_if(frame.samples.begin(), frame.samples.end(), near);
    return static_cast<double>(count) >= kShownShare * static_cast<double>(frame.samples.size());
}

// Whether the program still runs; when it ended, says how.
bool stillRunning(const std::string& program, pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == 0) return true;
    if (WIFSIGNALED(status))
        std::fprintf(stderr, "%s ended by signal %d while it was measured\n", program.c_str(), WTERMSIG(status));
    else std::fprintf(stderr, "%s exited with status %d while it was measured\n", program.c_str(), WEXITSTATUS(status));
    return false;
}

// Which pages of a short run were never asked for and which were asked but never loaded; whether
// the program still ran, and what it last said.
void reportMissing(Harness& harness, const Harness::Launched& launched, const std::string& program, int pages,
                   const std::map<int, Clock::time_point>& loads) {
    auto asked = harness.server().asked(launched.run);
    std::string never, unloaded;
    for (int page = 0; page < pages; ++page) {
        if (loads.contains(page)) continue;
        (asked.contains(page) ? unloaded : never) += " " + std::to_string(page);
    }
    std::fprintf(stderr, "%s: %zu of %d pages loaded; asked, not loaded:%s; never asked:%s\n", program.c_str(),
                 loads.size(), pages, unloaded.c_str(), never.c_str());
    if (stillRunning(program, launched.pid)) std::fprintf(stderr, "%s still runs\n", program.c_str());
    std::fprintf(stderr, "%s said last:\n%s", program.c_str(), harness.outputTail(launched).c_str());
}

Times openMany(Harness& harness, const std::string& program, int pages, Pages kind) {
    const auto limit = std::chrono::seconds(60 + pages);
    auto launched = harness.launch(program, pages, kind);
    auto seconds = [&](Clock::time_point at) { return std::chrono::duration<double>(at - launched.started).count(); };
    Times times;
    {
        // Until the page is drawn, or a while after the last page loaded without it.
        WindowOnScreen screen(harness.display());
        const auto end = launched.started + limit;
        std::optional<Clock::time_point> allLoaded;
        while (times.shownFrame < 0 && Clock::now() < end &&
               (!allLoaded || Clock::now() < *allLoaded + kDrawnAfterLoads)) {
            if (screen.findWindow(std::chrono::seconds(1))) {
                if (auto shown = screen.waitFor(showsPage, std::chrono::seconds(1))) times.shownFrame = seconds(*shown);
            }
            if (!allLoaded && static_cast<int>(harness.server().waitForLoads(launched.run, pages, {}).size()) == pages)
                allLoaded = Clock::now();
        }
    }
    auto loads = harness.server().waitForLoads(launched.run, pages, limit);
    if (static_cast<int>(loads.size()) < pages) reportMissing(harness, launched, program, pages, loads);
    harness.finish(launched);
    if (auto shown = loads.find(pages - 1); shown != loads.end()) times.shown = seconds(shown->second);
    if (static_cast<int>(loads.size()) == pages) {
        for (const auto& [page, at] : loads) times.last = std::max(times.last, seconds(at));
    }
    return times;
}

// Medians over a repetition's launches of each program.
struct Launches {
    std::vector<double> shown, shownFrame, last;
    void add(const Times& times) {
        shown.push_back(times.shown);
        shownFrame.push_back(times.shownFrame);
        last.push_back(times.last);
    }
};

double ratio(double measured, double anchor) { return measured > 0 && anchor > 0 ? measured / anchor : 0; }

// Launches of each program a repetition, in turns.
constexpr int kRounds = 2;

// range(0): pages; range(1): 0 for one host, 1 for a site each.
void OpenManyAtLaunch(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const Pages kind = pagesOf(state.range(1));
    Harness harness("open-many");
    openMany(harness, VESK_BROWSER, 1, kind);  // warms the shared cache
    openMany(harness, VESK_BARE_WINDOW, 1, kind);
    auto web = gnomeWeb();
    if (web) openMany(harness, *web, 1, kind);
    Launches vesk, bare, single, gnome;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            single.add(openMany(harness, VESK_BROWSER, 1, kind));
            vesk.add(openMany(harness, VESK_BROWSER, pages, kind));
            bare.add(openMany(harness, VESK_BARE_WINDOW, pages, kind));
            if (web) gnome.add(openMany(harness, *web, pages, kind));
        }
    }
    const char* hosts = state.range(1) ? "a site each" : "one host";
    std::fprintf(stderr,
                 "%d pages, %s: vesk shown %.2f s, drawn %.2f s, last %.2f s; bare shown %.2f s, drawn %.2f s, "
                 "last %.2f s; single shown %.2f s, drawn %.2f s\n",
                 pages, hosts, median(vesk.shown), median(vesk.shownFrame), median(vesk.last), median(bare.shown),
                 median(bare.shownFrame), median(bare.last), median(single.shown), median(single.shownFrame));
    if (web) {
        std::fprintf(stderr, "%d pages, %s: gnome web shown %.2f s, drawn %.2f s, last %.2f s\n", pages, hosts,
                     median(gnome.shown), median(gnome.shownFrame), median(gnome.last));
        state.counters["gnome_web_shown_s"] = median(gnome.shown);
        state.counters["gnome_web_drawn_s"] = median(gnome.shownFrame);
        state.counters["gnome_web_last_s"] = median(gnome.last);
        state.counters["last_vs_gnome_web"] = ratio(median(vesk.last), median(gnome.last));
    }
    state.counters["vesk_shown_s"] = median(vesk.shown);
    state.counters["vesk_drawn_s"] = median(vesk.shownFrame);
    state.counters["vesk_last_s"] = median(vesk.last);
    state.counters["bare_shown_s"] = median(bare.shown);
    state.counters["bare_drawn_s"] = median(bare.shownFrame);
    state.counters["bare_last_s"] = median(bare.last);
    state.counters["single_drawn_s"] = median(single.shownFrame);
    state.counters["shown_vs_single"] = ratio(median(vesk.shown), median(single.shown));
    state.counters["drawn_vs_single"] = ratio(median(vesk.shownFrame), median(single.shownFrame));
    state.counters["drawn_vs_bare"] = ratio(median(vesk.shownFrame), median(bare.shownFrame));
    state.counters["last_vs_bare"] = ratio(median(vesk.last), median(bare.last));
}
BENCHMARK(OpenManyAtLaunch)
    ->ArgNames({"pages", "sites"})
    ->ArgsProduct({{1, 10, 50, 100}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

constexpr std::chrono::seconds kSettle{60};

struct Memory {
    double tree = -1;
    double ui = -1;
    std::string processes;  // the tree's processes by name, with their memory
};

Memory memoryWhenLoaded(Harness& harness, const std::string& program, int pages, Pages kind) {
    auto launched = harness.launch(program, pages, kind);
    auto loads = harness.server().waitForLoads(launched.run, pages, std::chrono::seconds(60 + pages));
    Memory memory;
    if (static_cast<int>(loads.size()) == pages) {
        std::this_thread::sleep_for(kSettle);
        // A program that ended meanwhile counts as failed.
        if (stillRunning(program, launched.pid))
            memory = {Harness::pssMegabytes(launched.pid), Harness::processPssMegabytes(launched.pid),
                      Harness::treeMemory(launched.pid)};
    } else {
        reportMissing(harness, launched, program, pages, loads);
    }
    harness.finish(launched);
    return memory;
}

void MemoryWithManyLoaded(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const Pages kind = pagesOf(state.range(1));
    Harness harness("open-many-memory");
    openMany(harness, VESK_BROWSER, 1, kind);  // warms the shared cache
    openMany(harness, VESK_BARE_WINDOW, 1, kind);
    auto web = gnomeWeb();
    if (web) openMany(harness, *web, 1, kind);
    Memory vesk, bare, gnome;
    for (auto _ : state) {
        vesk = memoryWhenLoaded(harness, VESK_BROWSER, pages, kind);
        bare = memoryWhenLoaded(harness, VESK_BARE_WINDOW, pages, kind);
        if (web) gnome = memoryWhenLoaded(harness, *web, pages, kind);
    }
    std::fprintf(stderr, "%d pages loaded: vesk %.0f MB (UI %.0f MB); bare %.0f MB (UI %.0f MB)\n", pages, vesk.tree,
                 vesk.ui, bare.tree, bare.ui);
    std::fprintf(stderr, "vesk: %s\nbare: %s\n", vesk.processes.c_str(), bare.processes.c_str());
    if (web) {
        std::fprintf(stderr, "%d pages loaded: gnome web %.0f MB (UI %.0f MB)\n", pages, gnome.tree, gnome.ui);
        std::fprintf(stderr, "gnome web: %s\n", gnome.processes.c_str());
        state.counters["gnome_web_pss_MB"] = gnome.tree;
        state.counters["pss_vs_gnome_web"] = gnome.tree > 0 ? vesk.tree / gnome.tree : 0;
    }
    state.counters["vesk_pss_MB"] = vesk.tree;
    state.counters["vesk_ui_pss_MB"] = vesk.ui;
    state.counters["bare_pss_MB"] = bare.tree;
    state.counters["bare_ui_pss_MB"] = bare.ui;
    state.counters["pss_vs_bare"] = bare.tree > 0 ? vesk.tree / bare.tree : 0;
}
// range(0): pages; range(1): 0 for one host, 1 for a site each.
BENCHMARK(MemoryWithManyLoaded)
    ->ArgNames({"pages", "sites"})
    ->ArgsProduct({{100}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
