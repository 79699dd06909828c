// Many addresses given at launch: time to the shown page's `load` and to the last page's `load`,
// for Vesk beside a bare window of web views in a notebook (which loads them all at once), in
// turns. Both show the last address given.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

#include "support/browser_runs.h"

namespace {

using namespace vesk::bench;

struct Times {
    double shown = -1;
    double last = -1;
};

Times openMany(Harness& harness, const std::string& program, int pages) {
    auto launched = harness.launch(program, pages);
    auto loads = harness.server().waitForLoads(launched.run, pages, std::chrono::seconds(60 + pages));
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
    Times vesk, bare, single;
    for (auto _ : state) {
        single = openMany(harness, VESK_BROWSER, 1);
        vesk = openMany(harness, VESK_BROWSER, pages);
        bare = openMany(harness, VESK_BARE_WINDOW, pages);
    }
    std::fprintf(stderr, "%d pages: vesk shown %.2f s last %.2f s; bare shown %.2f s last %.2f s; single %.2f s\n",
                 pages, vesk.shown, vesk.last, bare.shown, bare.last, single.shown);
    state.counters["vesk_shown_s"] = vesk.shown;
    state.counters["vesk_last_s"] = vesk.last;
    state.counters["bare_shown_s"] = bare.shown;
    state.counters["bare_last_s"] = bare.last;
    state.counters["shown_vs_single"] = single.shown > 0 ? vesk.shown / single.shown : 0;
    state.counters["last_vs_bare"] = bare.last > 0 ? vesk.last / bare.last : 0;
}
BENCHMARK(OpenManyAtLaunch)->Arg(1)->Arg(10)->Arg(50)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
