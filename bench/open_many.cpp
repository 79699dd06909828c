// Many addresses given at launch: time to the shown page's `load` and to the last page's `load`,
// for Vesk beside a bare window of web views in a notebook (which loads them all at once), in
// turns, and GNOME Web where it is installed. All show the last address given. The memory bench sums
// the proportional memory of each program's process tree (UI, web and network processes) a while
// after every page loaded.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "support/browser_runs.h"

namespace {

using namespace vesk::bench;

struct Times {
    double shown = -1;
    double last = -1;
};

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

Times openMany(Harness& harness, const std::string& program, int pages) {
    auto launched = harness.launch(program, pages);
    auto loads = harness.server().waitForLoads(launched.run, pages, std::chrono::seconds(60 + pages));
    if (static_cast<int>(loads.size()) < pages) reportMissing(harness, launched, program, pages, loads);
    harness.finish(launched);
    Times times;
    auto seconds = [&](Clock::time_point at) { return std::chrono::duration<double>(at - launched.started).count(); };
    if (auto shown = loads.find(pages - 1); shown != loads.end()) times.shown = seconds(shown->second);
    if (static_cast<int>(loads.size()) == pages) {
        for (const auto& [page, at] : loads) times.last = std::max(times.last, seconds(at));
    }
    return times;
}

void OpenManyAtLaunch(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    Harness harness("open-many");
    openMany(harness, VESK_BROWSER, 1);  // warms the shared cache
    openMany(harness, VESK_BARE_WINDOW, 1);
    auto web = gnomeWeb();
    if (web) openMany(harness, *web, 1);
    Times vesk, bare, single, gnome;
    for (auto _ : state) {
        single = openMany(harness, VESK_BROWSER, 1);
        vesk = openMany(harness, VESK_BROWSER, pages);
        bare = openMany(harness, VESK_BARE_WINDOW, pages);
        if (web) gnome = openMany(harness, *web, pages);
    }
    std::fprintf(stderr, "%d pages: vesk shown %.2f s last %.2f s; bare shown %.2f s last %.2f s; single %.2f s\n",
                 pages, vesk.shown, vesk.last, bare.shown, bare.last, single.shown);
    if (web) {
        std::fprintf(stderr, "%d pages: gnome web shown %.2f s last %.2f s\n", pages, gnome.shown, gnome.last);
        state.counters["gnome_web_shown_s"] = gnome.shown;
        state.counters["gnome_web_last_s"] = gnome.last;
        state.counters["last_vs_gnome_web"] = gnome.last > 0 ? vesk.last / gnome.last : 0;
    }
    state.counters["vesk_shown_s"] = vesk.shown;
    state.counters["vesk_last_s"] = vesk.last;
    state.counters["bare_shown_s"] = bare.shown;
    state.counters["bare_last_s"] = bare.last;
    state.counters["shown_vs_single"] = single.shown > 0 ? vesk.shown / single.shown : 0;
    state.counters["last_vs_bare"] = bare.last > 0 ? vesk.last / bare.last : 0;
}
BENCHMARK(OpenManyAtLaunch)->Arg(1)->Arg(10)->Arg(50)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

constexpr std::chrono::seconds kSettle{60};

struct Memory {
    double tree = -1;
    double ui = -1;
};

Memory memoryWhenLoaded(Harness& harness, const std::string& program, int pages) {
    auto launched = harness.launch(program, pages);
    auto loads = harness.server().waitForLoads(launched.run, pages, std::chrono::seconds(60 + pages));
    Memory memory;
    if (static_cast<int>(loads.size()) == pages) {
        std::this_thread::sleep_for(kSettle);
        // A program that ended meanwhile counts as failed.
        if (stillRunning(program, launched.pid))
            memory = {Harness::pssMegabytes(launched.pid), Harness::processPssMegabytes(launched.pid)};
    } else {
        reportMissing(harness, launched, program, pages, loads);
    }
    harness.finish(launched);
    return memory;
}

void MemoryWithManyLoaded(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    Harness harness("open-many-memory");
    openMany(harness, VESK_BROWSER, 1);  // warms the shared cache
    openMany(harness, VESK_BARE_WINDOW, 1);
    auto web = gnomeWeb();
    if (web) openMany(harness, *web, 1);
    Memory vesk, bare, gnome;
    for (auto _ : state) {
        vesk = memoryWhenLoaded(harness, VESK_BROWSER, pages);
        bare = memoryWhenLoaded(harness, VESK_BARE_WINDOW, pages);
        if (web) gnome = memoryWhenLoaded(harness, *web, pages);
    }
    std::fprintf(stderr, "%d pages loaded: vesk %.0f MB (UI %.0f MB); bare %.0f MB (UI %.0f MB)\n", pages, vesk.tree,
                 vesk.ui, bare.tree, bare.ui);
    if (web) {
        std::fprintf(stderr, "%d pages loaded: gnome web %.0f MB (UI %.0f MB)\n", pages, gnome.tree, gnome.ui);
        state.counters["gnome_web_pss_MB"] = gnome.tree;
        state.counters["pss_vs_gnome_web"] = gnome.tree > 0 ? vesk.tree / gnome.tree : 0;
    }
    state.counters["vesk_pss_MB"] = vesk.tree;
    state.counters["vesk_ui_pss_MB"] = vesk.ui;
    state.counters["bare_pss_MB"] = bare.tree;
    state.counters["bare_ui_pss_MB"] = bare.ui;
    state.counters["pss_vs_bare"] = bare.tree > 0 ? vesk.tree / bare.tree : 0;
}
BENCHMARK(MemoryWithManyLoaded)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

// 100 tabs left ten minutes: the proportional memory ten minutes after launch, when tab sleep has put
// the pages not shown to sleep. Vesk's tab sleep runs `kSleepSpeedup` times faster through its
// VESK_TAB_SLEEP_SPEEDUP setting, so the ten minutes pass in two; GNOME Web (which
// keeps every page) is measured after the same wall time.
constexpr double kSleepSpeedup = 5;
constexpr std::chrono::seconds kLeftFor{600};

double memoryWhenLeft(Harness& harness, const std::string& program, int pages) {
    auto launched = harness.launch(program, pages);
    auto loads = harness.server().waitForLoads(launched.run, pages, std::chrono::seconds(60 + pages));
    double memory = -1;
    if (static_cast<int>(loads.size()) == pages) {
        std::this_thread::sleep_until(launched.started +
                                      std::chrono::duration_cast<Clock::duration>(kLeftFor / kSleepSpeedup));
        if (stillRunning(program, launched.pid)) memory = Harness::pssMegabytes(launched.pid);
    } else {
        reportMissing(harness, launched, program, pages, loads);
    }
    harness.finish(launched);
    return memory;
}

void MemoryWithManyLeftTenMinutes(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    Harness harness("open-many-left");
    auto web = gnomeWeb();
    // Only the Vesk runs inherit the faster sleep.
    auto vesk = [&] {
        ::setenv("VESK_TAB_SLEEP_SPEEDUP", std::to_string(kSleepSpeedup).c_str(), 1);
        double memory = memoryWhenLeft(harness, VESK_BROWSER, pages);
        ::unsetenv("VESK_TAB_SLEEP_SPEEDUP");
        return memory;
    };
    openMany(harness, VESK_BROWSER, 1);  // warms the shared cache
    if (web) openMany(harness, *web, 1);
    double ours = -1, gnome = -1;
    for (auto _ : state) {
        ours = vesk();
        if (web) gnome = memoryWhenLeft(harness, *web, pages);
    }
    std::fprintf(stderr, "%d pages left ten minutes: vesk %.0f MB; gnome web %.0f MB\n", pages, ours, gnome);
    state.counters["vesk_left_pss_MB"] = ours;
    if (web) {
        state.counters["gnome_web_left_pss_MB"] = gnome;
        state.counters["left_pss_vs_gnome_web"] = gnome > 0 ? ours / gnome : 0;
    }
}
BENCHMARK(MemoryWithManyLeftTenMinutes)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
