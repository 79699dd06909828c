// 100 tabs left open: the proportional memory of Vesk's process tree (UI, web and network
// processes) 35 minutes after launch, on the real clock, beside GNOME Web left as long. Tab sleep
// puts a page to sleep after 30 minutes out of sight, so by then every page but the shown one
// sleeps. Each page is of a real page's weight and from a site of its own. Both programs run at the
// same time, each on a display, bus and page server of its own, so that a repetition takes 35
// minutes, not 70. Skipped where GNOME Web (epiphany-browser) is not installed.

#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "support/browser_runs.h"

namespace {

using namespace vesk::bench;

constexpr int kPages = 100;
constexpr Pages kSites{Pages::Hosts::many, Pages::Weight::real};
constexpr std::chrono::minutes kLeftFor{35};
constexpr std::chrono::seconds kSettle{60};

struct Left {
    double settled = -1;  // 60 s after every page loaded
    double left = -1;     // kLeftFor after launch
    int processes = 0;    // in the program's tree when left
    std::string names;    // of those processes
    double loadedAfter = -1;
};

Left leave(const std::string& program, const std::string& name) {
    Harness harness(name);
    Left result;
    auto launched = harness.launch(program, kPages, kSites);
    auto loads = harness.server().waitForLoads(launched.run, kPages, std::chrono::seconds(60 + kPages));
    if (static_cast<int>(loads.size()) == kPages) {
        Clock::time_point last = launched.started;
        for (const auto& [page, at] : loads) last = std::max(last, at);
        result.loadedAfter = std::chrono::duration<double>(last - launched.started).count();
        std::this_thread::sleep_until(last + kSettle);
        if (::waitpid(launched.pid, nullptr, WNOHANG) == 0) result.settled = Harness::pssMegabytes(launched.pid);
        std::this_thread::sleep_until(launched.started + kLeftFor);
        if (::waitpid(launched.pid, nullptr, WNOHANG) == 0) {
            result.left = Harness::pssMegabytes(launched.pid);
            result.processes = static_cast<int>(Harness::tree(launched.pid).size());
            result.names = Harness::treeNames(launched.pid);
        }
    } else {
        std::fprintf(stderr, "%s: %zu of %d pages loaded\n%s", program.c_str(), loads.size(), kPages,
                     harness.outputTail(launched).c_str());
    }
    harness.finish(launched);
    return result;
}

void TabsLeft35Minutes(benchmark::State& state) {
    auto web = gnomeWeb();
    if (!web) {
        state.SkipWithError("GNOME Web (epiphany) is not installed");
        return;
    }
    Left vesk, gnome;
    for (auto _ : state) {
        auto theirs = std::async(std::launch::async, [&] { return leave(*web, "tabs-left-gnome-web"); });
        vesk = leave(VESK_BROWSER, "tabs-left-vesk");
        gnome = theirs.get();
    }
    for (const auto& [who, left] : {std::pair{"vesk", vesk}, std::pair{"gnome web", gnome}})
        std::fprintf(stderr,
                     "%s: every page loaded at %.1f s; %.0f MB at 60 s after; %.0f MB in %d processes at %ld min: %s\n",
                     who, left.loadedAfter, left.settled, left.left, left.processes,
                     static_cast<long>(kLeftFor.count()), left.names.c_str());
    state.counters["vesk_settled_pss_MB"] = vesk.settled;
    state.counters["vesk_left_pss_MB"] = vesk.left;
    state.counters["vesk_left_processes"] = vesk.processes;
    state.counters["gnome_web_settled_pss_MB"] = gnome.settled;
    state.counters["gnome_web_left_pss_MB"] = gnome.left;
    state.counters["gnome_web_left_processes"] = gnome.processes;
    state.counters["left_pss_vs_gnome_web"] = vesk.left > 0 && gnome.left > 0 ? vesk.left / gnome.left : 0;
}
BENCHMARK(TabsLeft35Minutes)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
