// The projects map's layout: 100, 400 and 1,600 projects in 8 areas, 8 of them working; a fresh
// layout (frames searched, every area packed) and one over the geometry it stored; the route
// line's plan over such a scene on a 1,280 by 800 screen, from the map's top left and with its
// project revealed.

#include <string>

#include <benchmark/benchmark.h>

#include "core/projectmap/map_layout.h"
#include "core/projectmap/route_line.h"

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

// The last project's plan with the view at the map's top left (the line crosses the whole map; at
// 1,600 the project lies past the screen's right edge) or, as the screen shows it once revealed,
// with the project in the middle of the view.
void plans(benchmark::State& state, bool revealed) {
    auto areaInputs = areas(static_cast<int>(state.range(0)));
    auto laidOut = ProjectMapLayout::layout(areaInputs, AreasFile{}, {});
    MapScene scene;
    scene.isField = false;
    scene.rects = laidOut.rects;
    for (const auto& area : areaInputs) scene.areas.push_back({area.id, area.id, 0, laidOut.frames[area.id], 0, area.nameWidth, 0});
    std::map<std::string, ProjectNode> nodes;
    for (const auto& area : areaInputs)
        for (const auto& node : area.nodes) nodes[node.id] = {.id = node.id, .tier = node.tier};
    std::string best = areaInputs.back().nodes.front().id;
    Rect view{0, 0, 1280, 760};
    if (revealed) {
        Point middle = laidOut.rects.at(best).center();
        view.x = std::max(0.0, middle.x + MapDocument::leading - view.width / 2);
        view.y = std::max(0.0, middle.y + MapDocument::top - view.height / 2);
    }
    RouteLine line{best, scene, {view, 1}, 40, {1280, 800}, {80, 30}, nodes};
    int reached = 0, runs = 0;
    for (auto _ : state) {
        auto plan = line.plan();
        reached += plan && plan->reachesTarget;
        ++runs;
    }
    state.SetLabel("reached in " + std::to_string(reached) + " of " + std::to_string(runs));
}

void RoutePlan(benchmark::State& state) { plans(state, false); }
void RoutePlanRevealed(benchmark::State& state) { plans(state, true); }

}  // namespace

BENCHMARK(FreshLayout)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(StoredLayout)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(RoutePlan)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(RoutePlanRevealed)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
