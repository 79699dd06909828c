// Launch → page `load` time and memory of the built browser beside a bare web view window.
// Runs the two programs in turns with fresh data and settings folders and one warmed cache.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "support/browser_runs.h"

namespace {

using namespace vesk::bench;

constexpr int kRunsEach = 10;

struct Run {
    double seconds = -1;
    double pss = 0;
};

Run launchOnce(Harness& harness, const std::string& program, bool measured) {
    auto launched = harness.launch(program);
    Run result;
    if (auto loaded = harness.server().waitForLoad(launched.run, 0, std::chrono::seconds(30))) {
        result.seconds = std::chrono::duration<double>(*loaded - launched.started).count();
        if (measured) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            result.pss = Harness::pssMegabytes(launched.pid);
        }
    }
    harness.finish(launched);
    return result;
}

void LaunchToPageLoad(benchmark::State& state) {
    Harness harness("launch");
    // One untimed run of each warms the shared cache, as for a returning user.
    launchOnce(harness, VESK_BROWSER, false);
    launchOnce(harness, VESK_BARE_WINDOW, false);
    std::vector<double> vesk, bare, veskMemory, bareMemory;
    for (auto _ : state) {
        for (int i = 0; i < kRunsEach; ++i) {
            for (bool ours : {i % 2 == 0, i % 2 != 0}) {
                Run run = launchOnce(harness, ours ? VESK_BROWSER : VESK_BARE_WINDOW, true);
                (ours ? vesk : bare).push_back(run.seconds);
                if (run.seconds >= 0) (ours ? veskMemory : bareMemory).push_back(run.pss);
                std::fprintf(stderr, "%s %.3f s %.0f MB\n", ours ? "vesk" : "bare", run.seconds, run.pss);
            }
        }
    }
    double ours = median(vesk), baseline = median(bare);
    state.counters["vesk_s"] = ours;
    state.counters["bare_s"] = baseline;
    state.counters["ratio"] = baseline > 0 ? ours / baseline : 0;
    state.counters["vesk_pss_MB"] = median(veskMemory);
    state.counters["bare_pss_MB"] = median(bareMemory);
    state.counters["failed_loads"] = static_cast<double>(std::count(vesk.begin(), vesk.end(), -1.0) +
                                                         std::count(bare.begin(), bare.end(), -1.0));
}
BENCHMARK(LaunchToPageLoad)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
