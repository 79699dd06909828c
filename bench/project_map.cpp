// The projects map's layout: 100, 400 and 1,600 projects in 8 areas, 8 of them working; a fresh
// layout (frames searched, every area packed) and one over the geometry it stored.

#include <string>

#include <benchmark/benchmark.h>

#include "core/projectmap/map_layout.h"

namespace {

using namespace vesk;

constexpr int kAreas = 8;

std::vector<MapAreaInput> areas(int projects) {
    std::vector<MapAreaInput> list;
    for (int a = 0; a < kAreas; ++a) list.push_back({"area-" + std::to_string(a), 90, {}});
    for (int i = 0; i < projects; ++i) {
        auto& area = list[i % kAreas];
        bool lit = i < kAreas;
        bool card = !lit && i < kAreas + 16;
        MapTier tier = lit ? MapTier::lit : card ? MapTier::card : MapTier::label;
        double height = lit ? 52 : card ? 30 : 18;
        double width = lit ? 180 : card ? 130 : 50 + (i * 37) % 70;
        area.nodes.push_back({"/home/dev/src/project-" + std::to_string(i), tier, {width, height}, lit});
    }
    return list;
}

void FreshLayout(benchmark::State& state) {
    auto areaInputs = areas(static_cast<int>(state.range(0)));
    AreasFile none;
    for (auto _ : state) benchmark::DoNotOptimize(ProjectMapLayout::layout(areaInputs, none, {}));
}

void StoredLayout(benchmark::State& state) {
    auto areaInputs = areas(static_cast<int>(state.range(0)));
    AreasFile file;
    auto fresh = ProjectMapLayout::layout(areaInputs, file, {});
    file.canvas = AreasFile::Frame{0, 0, fresh.canvas.width, fresh.canvas.height};
    for (auto& [id, r] : fresh.frames) file.frames[id] = {r.x, r.y, r.width, r.height};
    file.positions = fresh.positions;
    for (auto _ : state) benchmark::DoNotOptimize(ProjectMapLayout::layout(areaInputs, file, {}));
}

}  // namespace

BENCHMARK(FreshLayout)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(StoredLayout)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
