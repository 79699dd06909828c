#include "core/projectmap/map_layout.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Layout = ProjectMapLayout;

MapNodeInput node(std::string id, MapTier tier, double width, bool working = false) {
    double height = tier == MapTier::lit ? 52 : tier == MapTier::card ? 30 : 18;
    return {std::move(id), tier, {width, height}, working};
}

// An area of `lits`, `cards` and `labels` nodes with ids "<area>-<n>".
MapAreaInput area(const std::string& id, int lits, int cards, int labels, double nameWidth = 80) {
    MapAreaInput area{id, nameWidth, {}};
    int n = 0;
    for (int i = 0; i < lits; ++i) area.nodes.push_back(node(id + "-" + std::to_string(n++), MapTier::lit, 180, i == 0));
    for (int i = 0; i < cards; ++i) area.nodes.push_back(node(id + "-" + std::to_string(n++), MapTier::card, 120));
    for (int i = 0; i < labels; ++i) {
        double width = 50 + (n * 17) % 60;
        area.nodes.push_back(node(id + "-" + std::to_string(n++), MapTier::label, width));
    }
    return area;
}

bool overlapsAny(const MapRects& rects) {
    for (auto a = rects.begin(); a != rects.end(); ++a)
        for (auto b = std::next(a); b != rects.end(); ++b)
            if (a->second.intersects(b->second)) return true;
    return false;
}

TEST(MapLayoutRules, RowsWeightsWidthsAndDistribution) {
    std::pair<int, std::vector<int>> rows[] = {{0, {0}}, {3, {3}}, {4, {2, 2}}, {5, {3, 2}}, {6, {3, 3}}, {7, {3, 2, 2}}};
    for (auto& [count, expected] : rows) EXPECT_EQ(Layout::rowCounts(count), expected) << count;

    EXPECT_EQ(Layout::minimumWidth({"a", 100, {node("c", MapTier::card, 300)}}), 324);
    EXPECT_EQ(Layout::minimumWidth({"a", 120, {node("l", MapTier::label, 400)}}), 170) << "labels do not count";
    EXPECT_EQ(Layout::weight(area("a", 0, 0, 2)), 8000);
    EXPECT_EQ(Layout::weight(area("a", 1, 1, 0)), 16500);

    EXPECT_EQ(Layout::distribute(100, {1, 1}, {70, 0}), (std::vector<double>{70, 30}));
    EXPECT_EQ(Layout::distribute(100, {1, 3}, {0, 0}), (std::vector<double>{25, 75}));
    EXPECT_EQ(Layout::distribute(100, {1, 1}, {80, 80}), (std::vector<double>{80, 80})) << "minimums beat the total";
}

TEST(MapLayoutRules, FramesShareTheCanvasInRowsAndStreets) {
    std::vector<MapAreaInput> four{area("a", 0, 0, 2), area("b", 0, 0, 2), area("c", 0, 0, 2), area("d", 0, 0, 2)};
    auto frames = Layout::frames(four, Layout::baseCanvas, {});
    EXPECT_EQ(frames["a"], (Rect{0, 0, 470, 269}));
    EXPECT_EQ(frames["b"], (Rect{490, 0, 470, 269}));
    EXPECT_EQ(frames["c"], (Rect{0, 283, 470, 269}));
    EXPECT_EQ(frames["d"].maxX(), 960) << "the last area absorbs the rounding";
    EXPECT_EQ(frames["d"].maxY(), 552);

    // Widths follow the weights; 16500 : 8000 : 8000.
    auto row = Layout::frames({area("x", 1, 1, 0), area("y", 0, 0, 1), area("z", 0, 0, 1)}, Layout::baseCanvas, {});
    EXPECT_EQ(row["x"].width, std::round(920 * 16500.0 / 32500));
    EXPECT_EQ(row["z"].maxX(), 960);
    EXPECT_TRUE(Layout::frames({}, Layout::baseCanvas, {}).empty());
}

TEST(MapLayoutRules, ClusterRowsAndRuns) {
    Rect frame{0, 0, 400, 300};
    auto cluster = Layout::placeCluster(frame, {node("a", MapTier::card, 100), node("w", MapTier::lit, 100, true)}, 30, 0.44);
    EXPECT_EQ(cluster["a"].y, 70 + 26 + 11) << "lead 30, a working node's band, centred in the 52-point row";
    EXPECT_EQ(cluster["w"].y, 96);
    // Two wide cards make two rows, row 0 shifted left and row 1 right.
    auto rows = Layout::placeCluster(frame, {node("p", MapTier::card, 300), node("q", MapTier::card, 300)}, 0, 0.5);
    EXPECT_EQ(rows["p"].x, 12 + 188 - 150 - 12);
    EXPECT_EQ(rows["q"].x, 12 + 188 - 150 + 12);
    auto wide = Layout::placeCluster(frame, {node("r", MapTier::card, 360)}, 0, 0.9);
    EXPECT_EQ(wide["r"].x, 400 - 12 - 360) << "never closer than 12 to the side";
    EXPECT_EQ(rows["q"].y, 40 + 30 + 12);

    using Runs = std::vector<std::pair<double, double>>;
    EXPECT_EQ(Layout::runs(50, {{100, 40, 100, 30}}, 10, 400, 6, 14), (Runs{{10, 86}, {214, 400}}));
    EXPECT_EQ(Layout::runs(50, {}, 10, 400, 6, 14), (Runs{{10, 400}}));
    EXPECT_EQ(Layout::runs(50, {}, 400, 400, 6, 14), Runs{});
    EXPECT_EQ(Layout::runs(50, {{100, 0, 100, 43}}, 10, 400, 6, 14), (Runs{{10, 400}})) << "ends above the band";

    EXPECT_EQ(Layout::clusterSlot({100, 50, 400, 300}, {100, 30}), (Rect{100 + 12 + 165 - 50, 120, 100, 30}));
}

TEST(MapLayoutRules, PackingAnArea) {
    Rect frame{0, 0, 470, 269};
    EXPECT_EQ(Layout::packArea({"empty", 80, {}}, frame), MapRects{}) << "nothing to place fits";
    auto packed = Layout::packArea(area("a", 1, 2, 6), frame);
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->size(), 9u);
    EXPECT_FALSE(overlapsAny(*packed));
    Rect name = Layout::nameBox(frame, 80);
    for (auto& [id, rect] : *packed) {
        EXPECT_FALSE(rect.intersects(name)) << id;
        EXPECT_LE(rect.maxY(), frame.maxY()) << id;
    }
    EXPECT_EQ(Layout::packArea(area("a", 1, 2, 6), frame), packed) << "same inputs, same rectangles";

    // Far too many labels: no tidy packing; the fallback counts what it leaves out and keeps the bottom row free.
    auto crowded = area("c", 0, 1, 80);
    EXPECT_FALSE(Layout::packArea(crowded, frame));
    auto fallback = Layout::fallbackPack(crowded, frame);
    EXPECT_GT(fallback.hidden, 0);
    EXPECT_EQ(fallback.nodes.size() + fallback.hidden, 81u);
    for (auto& [id, rect] : fallback.nodes) EXPECT_LE(rect.maxY(), frame.maxY() - Layout::moreRowHeight) << id;
}

TEST(MapLayoutRules, StoredPositionsComeBack) {
    Rect frame{100, 40, 300, 200};
    MapAreaInput area{"a", 60, {node("n", MapTier::card, 80)}};
    std::map<std::string, AreasFile::Position> stored{{"n", {"a", 0.5, 0.25, std::nullopt}}};
    auto placed = Layout::placeArea(area, frame, stored);
    EXPECT_EQ(placed.nodes["n"], (Rect{250, 90, 80, 30}));
    EXPECT_TRUE(placed.fresh.empty());

    // Another area's position does not count: packed afresh.
    stored["n"].areaID = "b";
    auto fresh = Layout::placeArea(area, frame, stored);
    EXPECT_EQ(fresh.nodes, *Layout::packArea(area, frame));
    EXPECT_EQ(fresh.fresh, std::set<std::string>{"n"});

    // A contested spot: the lit node wins, the card moves 4 left.
    MapAreaInput two{"a", 60, {node("c", MapTier::card, 80), node("l", MapTier::lit, 80)}};
    std::map<std::string, AreasFile::Position> same{{"c", {"a", 0.5, 0.25, 30}}, {"l", {"a", 0.5, 0.25, 52}}};
    auto contested = Layout::placeArea(two, frame, same);
    EXPECT_EQ(contested.nodes["l"], (Rect{250, 90, 80, 52}));
    EXPECT_NE(contested.nodes["c"], (Rect{250, 101, 80, 30}));
    EXPECT_FALSE(contested.nodes["c"].intersects(contested.nodes["l"]));
    EXPECT_TRUE(contested.fresh.empty()) << "a remembered node that moved keeps its stored position";

    // A new node lands nearest the target point and is fresh.
    MapAreaInput added{"a", 60, {node("n", MapTier::card, 80), node("new", MapTier::card, 60)}};
    stored["n"].areaID = "a";
    stored["n"].y = 0.8;
    auto withNew = Layout::placeArea(added, frame, stored);
    EXPECT_EQ(withNew.fresh, std::set<std::string>{"new"});
    Point target{100 + 12 + 276 * 0.44, 150};
    EXPECT_NEAR(withNew.nodes["new"].midX(), target.x, 1.01);
    EXPECT_NEAR(withNew.nodes["new"].midY(), target.y, 1.01);
}

TEST(MapLayoutRules, FreeField) {
    auto empty = Layout::field({}, 960, 486);
    EXPECT_EQ(empty.canvas, (Size{960, 486}));
    EXPECT_TRUE(empty.nodes.empty());

    auto one = Layout::field({node("l", MapTier::lit, 200)}, 960, 486);
    EXPECT_EQ(one.nodes["l"], (Rect{380, 173, 200, 52}));

    std::vector<MapNodeInput> five;
    for (int i = 0; i < 5; ++i) five.push_back(node("l" + std::to_string(i), MapTier::lit, 100));
    auto rows = Layout::field(five, 960, 486);
    EXPECT_EQ(rows.nodes["l4"].y - rows.nodes["l0"].y, 90);

    std::vector<MapNodeInput> cardInputs;
    for (int i = 0; i < 9; ++i) cardInputs.push_back(node("c" + std::to_string(i), MapTier::card, 100));
    auto cards = Layout::field(cardInputs, 960, 486);
    EXPECT_EQ(cards.nodes["c0"].maxY(), 199 - 6) << "the first row above the centre";
    EXPECT_EQ(cards.nodes["c4"].y, 199 + 6) << "the second below";
    EXPECT_EQ(cards.nodes["c0"].y - cards.nodes["c8"].y, 48) << "the third above the first";

    std::vector<MapNodeInput> many;
    for (int i = 0; i < 400; ++i) many.push_back(node("x" + std::to_string(i), MapTier::label, 90));
    auto grown = Layout::field(many, 960, 486);
    EXPECT_GT(grown.canvas.height, 486);
    EXPECT_EQ(std::fmod(grown.canvas.height - 486, 96), 0);
    EXPECT_EQ(grown.nodes.size(), 400u);
    EXPECT_FALSE(overlapsAny(grown.nodes));
}

// Writes a layout's geometry into the file, as the areas model stores it.
void store(AreasFile& file, const Layout::Result& result) {
    file.canvas = AreasFile::Frame{0, 0, result.canvas.width, result.canvas.height};
    if (result.freshFrames) {
        file.frames.clear();
        for (auto& [id, r] : result.frames) file.frames[id] = {r.x, r.y, r.width, r.height};
    }
    for (auto& [id, position] : result.positions) file.positions[id] = position;
}

TEST(MapLayout, AFreshLayoutSettlesAndStoredGeometryKeepsEveryNode) {
    std::vector<MapAreaInput> areas{area("a", 1, 3, 9), area("b", 0, 2, 14), area("c", 2, 1, 5), area("d", 0, 0, 20)};
    std::vector<MapNodeInput> added{node("new1", MapTier::label, 70), node("new2", MapTier::label, 70)};
    AreasFile file;
    auto first = Layout::layout(areas, file, added);
    EXPECT_TRUE(first.freshFrames);
    EXPECT_EQ(first.rects.size(), 13u + 16 + 8 + 20 + 2);
    EXPECT_EQ(Layout::layout(areas, file, added), first) << "deterministic";
    EXPECT_EQ(first.positions.size(), first.rects.size() - 2) << "every area node is fresh";
    ASSERT_TRUE(first.justAdded);
    EXPECT_EQ(first.rects["new1"].x, 104);
    EXPECT_EQ(first.rects["new2"].x, 104 + 70 + 22);

    store(file, first);
    auto second = Layout::layout(areas, file, added);
    EXPECT_FALSE(second.freshFrames);
    EXPECT_EQ(second.rects, first.rects) << "the stored layout comes back unchanged";
    AreasFile again = file;
    store(again, second);
    EXPECT_EQ(again, file) << "storing the second layout changes nothing";

    // A project moved into another area keeps every other node where it was and lands in "b".
    auto moved = areas;
    auto project = moved[0].nodes.back();
    moved[0].nodes.pop_back();
    moved[1].nodes.push_back(project);
    file.positions.erase(project.id);
    auto third = Layout::layout(moved, file, added);
    EXPECT_EQ(third.rects.size(), first.rects.size());
    for (auto& [id, rect] : first.rects) {
        if (id != project.id) {
            EXPECT_EQ(third.rects[id], rect) << id;
        }
    }
    EXPECT_TRUE(third.frames.at("b").contains(third.rects[project.id].center()));
    EXPECT_EQ(third.positions.size(), 1u);
    EXPECT_EQ(third.positions[project.id].areaID, "b");

    // Losing one frame lays every frame out afresh.
    file.frames.erase("c");
    EXPECT_TRUE(Layout::layout(areas, file, added).freshFrames);
}

TEST(MapLayout, UntrustworthyStoredGeometryCountsAsNotStored) {
    std::vector<MapAreaInput> areas{area("a", 0, 1, 3), area("b", 0, 1, 3)};
    AreasFile file;
    auto fresh = Layout::layout(areas, file, {});
    store(file, fresh);
    ASSERT_FALSE(Layout::layout(areas, file, {}).freshFrames);
    double bad[] = {1e9, -5, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 20001};
    for (double value : bad) {
        AreasFile frame = file, canvas = file;
        frame.frames["a"].width = value;
        canvas.canvas->height = value;
        for (const AreasFile* edited : {&frame, &canvas}) {
            auto result = Layout::layout(areas, *edited, {});
            EXPECT_TRUE(result.freshFrames) << value;
            EXPECT_EQ(result.canvas, fresh.canvas) << value;
            EXPECT_EQ(result.rects, fresh.rects) << value;
        }
    }
    AreasFile large = file;
    large.canvas->width = 20000;
    EXPECT_FALSE(Layout::layout(areas, large, {}).freshFrames) << "20,000 points is still stored";

    // Frames that cannot hold their projects: laid out afresh rather than hiding them.
    AreasFile tiny = file;
    for (auto& [id, frame] : tiny.frames) frame.width = frame.height = 60;
    auto relaid = Layout::layout(areas, tiny, {});
    EXPECT_TRUE(relaid.freshFrames);
    EXPECT_TRUE(relaid.hidden.empty());
    EXPECT_EQ(relaid.rects, fresh.rects);
}

TEST(MapLayout, CrowdedStoredFramesStayUnlessAFreshLayoutHidesFewer) {
    auto hiddenIn = [](const Layout::Result& result) {
        int total = 0;
        for (auto& [id, count] : result.hidden) total += count;
        return total;
    };
    std::vector<MapAreaInput> areas{area("a", 1, 2, 1500), area("b", 0, 1, 40)};
    AreasFile file;
    auto fresh = Layout::layout(areas, file, {});
    ASSERT_GT(hiddenIn(fresh), 0) << "more labels than the largest canvas holds";
    store(file, fresh);
    auto stored = Layout::layout(areas, file, {});
    EXPECT_FALSE(stored.freshFrames);
    EXPECT_GT(hiddenIn(stored), 0);
    EXPECT_LE(hiddenIn(stored), hiddenIn(fresh));

    // Stored frames that hide more than a fresh layout would give way to it.
    AreasFile shrunk = file;
    for (auto& [id, frame] : shrunk.frames) frame.width = frame.height = 200;
    auto relaid = Layout::layout(areas, shrunk, {});
    EXPECT_TRUE(relaid.freshFrames);
    EXPECT_EQ(relaid.rects, fresh.rects);
    EXPECT_EQ(relaid.hidden, fresh.hidden);
}

// The frame search trying every canvas in turn, none passed by.
std::pair<Size, MapRects> searchedInFull(const std::vector<MapAreaInput>& areas) {
    Layout::Packings packings;
    for (double scale = 1.0;; scale += 0.1) {
        Size canvas{std::round(scale * 960), std::round(scale * 552)};
        auto fit = scale >= 2.4 ? Layout::frames(areas, canvas, {}) : Layout::widened(areas, canvas, packings);
        if (!fit) continue;
        for (auto& [id, frame] : *fit) canvas.width = std::max(canvas.width, frame.maxX());
        return {canvas, *fit};
    }
}

int hiddenIn(const std::map<std::string, int>& hidden) {
    int total = 0;
    for (auto& [id, count] : hidden) total += count;
    return total;
}

// Eight areas of `each` projects, as the map shows many.
std::vector<MapAreaInput> eightAreas(int each) {
    std::vector<MapAreaInput> areas;
    for (int i = 0; i < 8; ++i) areas.push_back(area(std::string(1, char('a' + i)), 1, 2, each - 3));
    return areas;
}

std::vector<MapAreaInput> withWideCard(std::vector<MapAreaInput> areas) {
    areas.back().nodes.insert(areas.back().nodes.begin() + 1, node("wide", MapTier::card, 900));
    return areas;
}

TEST(MapLayout, ACanvasIsPassedByOnlyWhereNoWideningPacksEveryArea) {
    struct Case {
        const char* name;
        std::vector<MapAreaInput> areas;
        // Canvases below the largest passed by without packing, at least.
        int passed;
    };
    Case cases[] = {
        {"a few", {area("a", 1, 3, 9), area("b", 0, 2, 14)}, 0},
        {"one crowded area widens", {area("a", 4, 8, 120), area("b", 0, 1, 3)}, 0},
        {"twice as many labels", {area("a", 4, 8, 240), area("b", 0, 1, 3)}, 1},
        {"more labels than any canvas holds", {area("a", 1, 2, 1500), area("b", 0, 1, 40)}, 14},
        {"eight areas of 50", eightAreas(50), 5},
        {"eight areas of 100", eightAreas(100), 10},
        {"eight areas of 200", eightAreas(200), 14},
        {"a card wider than its share", withWideCard(eightAreas(100)), 10},
        {"one id twice", {area("a", 0, 1, 300), area("b", 0, 1, 3), area("a", 0, 1, 3)}, 14},
    };
    for (auto& [name, areas, passed] : cases) {
        Layout::Packings packings;
        int passedBy = 0, failed = 0;
        for (double scale = 1.0; scale < 2.4; scale += 0.1) {
            Size canvas{std::round(scale * 960), std::round(scale * 552)};
            bool fits = Layout::widened(areas, canvas, packings).has_value();
            failed += !fits;
            if (!Layout::packsNowhere(areas, canvas, packings)) continue;
            ++passedBy;
            EXPECT_FALSE(fits) << name << " at " << canvas.width;
        }
        EXPECT_GE(passedBy, passed) << name << ", of " << failed << " where no widening packs";
        auto fresh = Layout::layout(areas, AreasFile{}, {});
        auto [canvas, frames] = searchedInFull(areas);
        EXPECT_EQ(fresh.canvas, canvas) << name;
        EXPECT_EQ(fresh.frames, frames) << name;
    }
}

// Each area's stored labels on a grid over its frame, at most 120 points apart across and 50 down,
// those past the grid on its first spot: a label at least 50 wide leaves less than the smallest
// label's 74 with its margins, a row less than a label's 34 high band.
void scatterLabels(const std::vector<MapAreaInput>& areas, AreasFile& file) {
    for (const auto& each : areas) {
        const auto& frame = file.frames.at(each.id);
        double across = frame.width - 140, down = frame.height - 66;
        int columns = static_cast<int>(std::ceil(across / 120)) + 1, rows = static_cast<int>(std::ceil(down / 50)) + 1;
        int k = 0;
        for (const auto& node : each.nodes) {
            auto stored = file.positions.find(node.id);
            if (node.tier != MapTier::label || stored == file.positions.end()) continue;
            int spot = k < columns * rows ? k : 0;
            ++k;
            stored->second.x = (20 + across / (columns - 1) * (spot % columns)) / frame.width;
            stored->second.y = (40 + down / (rows - 1) * (spot / columns)) / frame.height;
        }
    }
}

TEST(MapLayout, StoredFramesGiveWayExactlyWhenOtherFramesOfTheFullSearchHideFewer) {
    struct Case {
        const char* name;
        std::vector<MapAreaInput> areas;
        // Stored frames scaled from the fresh ones, or a fixed side.
        double scale, side;
        // The stored labels on a grid that leaves no room between them for another.
        bool scattered;
        bool replaced;
    };
    Case cases[] = {
        {"crowded, as laid out", {area("a", 1, 2, 1500), area("b", 0, 1, 40)}, 1, 0, false, false},
        {"crowded, shrunk", {area("a", 1, 2, 1500), area("b", 0, 1, 40)}, 0, 200, false, true},
        {"crowded, grown", {area("a", 1, 2, 1500), area("b", 0, 1, 40)}, 1.5, 0, false, false},
        {"eight of 200, as laid out", eightAreas(200), 1, 0, false, false},
        {"eight of 200, places scattered", eightAreas(200), 1, 0, true, false},
        {"eight of 200, at three quarters", eightAreas(200), 0.75, 0, false, true},
        {"eight of 200, at three quarters, places scattered", eightAreas(200), 0.75, 0, true, true},
        {"eight of 100, at half", eightAreas(100), 0.5, 0, false, true},
        {"widening, shrunk", {area("a", 4, 8, 120), area("b", 0, 1, 3)}, 0, 300, false, true},
        {"widening, as laid out", {area("a", 4, 8, 120), area("b", 0, 1, 3)}, 1, 0, false, false},
    };
    for (auto& [name, areas, scale, side, scattered, replaced] : cases) {
        AreasFile file;
        auto fresh = Layout::layout(areas, file, {});
        store(file, fresh);
        for (auto& [id, frame] : file.frames) {
            if (side > 0) frame = {frame.x * side / 1000, frame.y * side / 1000, side, side};
            else frame = {frame.x * scale, frame.y * scale, frame.width * scale, frame.height * scale};
        }
        file.canvas->width *= side > 0 ? 1 : scale;
        file.canvas->height *= side > 0 ? 1 : scale;
        if (scattered) scatterLabels(areas, file);

        // The full check: what the stored frames hide against what the full search's frames would,
        // where those frames are not the stored ones.
        int storedHidden = 0, freshHidden = 0;
        bool sameFrames = true;
        auto [canvas, frames] = searchedInFull(areas);
        for (const auto& each : areas) {
            const auto& stored = file.frames.at(each.id);
            storedHidden += Layout::placeArea(each, stored, file.positions).hidden;
            const Rect& frame = frames.at(each.id);
            sameFrames = sameFrames && frame == Rect{stored.x, stored.y, stored.width, stored.height};
            if (!Layout::packArea(each, frame)) freshHidden += Layout::fallbackPack(each, frame).hidden;
        }
        EXPECT_EQ(freshHidden, hiddenIn(fresh.hidden)) << name;
        if (scattered) {
            EXPECT_LT(freshHidden, storedHidden) << name << ": scattered places hide more";
        }
        bool giveWay = storedHidden > 0 && !sameFrames && freshHidden < storedHidden;
        EXPECT_EQ(giveWay, replaced) << name << ": the case tests what it says";

        auto result = Layout::layout(areas, file, {});
        EXPECT_EQ(result.freshFrames, giveWay) << name;
        if (giveWay) {
            EXPECT_EQ(result, fresh) << name;
        } else {
            EXPECT_EQ(hiddenIn(result.hidden), storedHidden) << name;
        }
    }
}

TEST(MapLayout, CrowdedAreasWidenThenGrowTheCanvas) {
    AreasFile none;
    auto empty = Layout::layout({}, none, {node("j", MapTier::label, 60)});
    EXPECT_EQ(empty.canvas, (Size{960, 552}));
    EXPECT_EQ(empty.justAdded->y, 18);

    std::vector<MapAreaInput> crowded{area("a", 4, 8, 120), area("b", 0, 1, 3)};
    auto result = Layout::layout(crowded, none, {});
    EXPECT_GT(result.canvas.width, 960);
    EXPECT_EQ(result.canvas.height, std::round(result.canvas.width / 960 * 552));
    EXPECT_TRUE(Layout::packArea(crowded[0], result.frames["a"]));
    EXPECT_TRUE(result.hidden.empty());
    EXPECT_FALSE(overlapsAny(result.rects));

    // The just-added strip stops at the canvas edge.
    std::vector<MapNodeInput> wide;
    for (int i = 0; i < 12; ++i) wide.push_back(node("w" + std::to_string(i), MapTier::label, 100));
    auto strip = Layout::layout({area("a", 0, 0, 2)}, none, wide);
    int placed = 0;
    for (auto& area : wide) placed += strip.rects.contains(area.id);
    EXPECT_EQ(placed, 7) << "104 + 7 × 122 − 22 fits 960, an eighth does not";
    EXPECT_EQ(strip.canvas.height, std::max(552.0, strip.justAdded->y + 48));
}

TEST(MapLayoutRules, LabelsTooWideForAnyCountOfRowsDoNotPack) {
    Rect frame{0, 0, 400, 300};
    for (double width : {1e19, 4e19, std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(Layout::packLabels({}, frame, {node("l", MapTier::label, width)}, 0, 40, 8)) << width;
    }
}

TEST(MapLayout, FramesAreNeverNegativeAndHoldTheirNodes) {
    // Eight areas; one named 822 points wide holds a card wider than that name.
    for (double card : {655.0, 839.0, 1367.0}) {
        std::vector<MapAreaInput> areas;
        for (int i = 0; i < 7; ++i) areas.push_back(area(std::string(1, char('a' + i)), 0, 1, 2));
        MapAreaInput named{"h", 822, {node("h-card", MapTier::card, card)}};
        for (std::size_t at : {std::size_t(2), areas.size()}) {
            auto placed = areas;
            placed.insert(placed.begin() + static_cast<std::ptrdiff_t>(at), named);
            auto result = Layout::layout(placed, AreasFile{}, {});
            for (const auto& each : placed) {
                const Rect& frame = result.frames.at(each.id);
                EXPECT_GE(frame.width, Layout::minimumWidth(each)) << card << " " << each.id;
                EXPECT_LE(frame.maxX(), result.canvas.width) << card << " " << each.id;
                for (const auto& member : each.nodes) {
                    if (!result.rects.contains(member.id)) continue;
                    const Rect& rect = result.rects.at(member.id);
                    EXPECT_TRUE(rect.x >= frame.x && rect.maxX() <= frame.maxX()) << card << " " << member.id;
                    EXPECT_TRUE(rect.y >= frame.y && rect.maxY() <= frame.maxY())
                        << card << " " << member.id << " at y " << rect.y << " in a frame from " << frame.y << " to "
                        << frame.maxY();
                }
            }
            EXPECT_TRUE(result.hidden.empty()) << card;
        }
    }

    // An area more crowded than the largest canvas holds: what it cannot show is counted, never
    // drawn past its frame.
    std::vector<MapAreaInput> areas;
    for (int i = 0; i < 7; ++i) areas.push_back(area(std::string(1, char('a' + i)), 0, 1, 2));
    MapAreaInput crowded = area("h", 20, 200, 6, 822);
    crowded.nodes.push_back(node("h-wide", MapTier::card, 1367));
    areas.push_back(crowded);
    auto result = Layout::layout(areas, AreasFile{}, {});
    const Rect& frame = result.frames.at("h");
    int shown = 0;
    for (const auto& member : crowded.nodes) {
        if (!result.rects.contains(member.id)) continue;
        ++shown;
        const Rect& rect = result.rects.at(member.id);
        EXPECT_TRUE(rect.y >= frame.y && rect.maxY() <= frame.maxY())
            << member.id << " at y " << rect.y << " in a frame from " << frame.y << " to " << frame.maxY();
    }
    EXPECT_EQ(shown + result.hidden["h"], static_cast<int>(crowded.nodes.size()));
}

}  // namespace
}  // namespace vesk
