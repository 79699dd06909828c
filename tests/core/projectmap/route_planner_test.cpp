#include "core/projectmap/route_planner.h"

#include <cmath>

#include <gtest/gtest.h>

#include "core/projectmap/route_line.h"

namespace vesk {
namespace {

using Points = std::vector<Point>;

RoutePlanner::Input open(Point start, Rect target, Rect bounds = {0, 0, 400, 400}) {
    return {start, target, bounds, {}, {}, {}};
}

int turns(const Points& points) {
    int count = 0;
    for (std::size_t i = 2; i < points.size(); ++i) {
        bool before = std::abs(points[i - 1].x - points[i - 2].x) < 0.01, after = std::abs(points[i].x - points[i - 1].x) < 0.01;
        if (before != after) ++count;
    }
    return count;
}

// Whether a polyline passes through the rectangle's inside.
bool crosses(const Points& line, const Rect& rect) {
    for (std::size_t i = 1; i < line.size(); ++i)
        for (int k = 0; k <= 40; ++k) {
            double t = k / 40.0;
            Point p{line[i - 1].x + (line[i].x - line[i - 1].x) * t, line[i - 1].y + (line[i].y - line[i - 1].y) * t};
            if (p.x > rect.x && p.x < rect.maxX() && p.y > rect.y && p.y < rect.maxY()) return true;
        }
    return false;
}

TEST(RoutePlanner, TooSmallGridsGiveNoRoute) {
    struct Case { Rect bounds; bool route; } cases[] = {
        {{0, 0, 8, 400}, false}, {{0, 0, 400, 8}, false}, {{0, 0, 0, 400}, false},
        {{0, 0, -20, 400}, false}, {{0, 0, 8.5, 8.5}, true},
    };
    for (const auto& c : cases) {
        auto route = RoutePlanner::plan(open({2, 1}, {16, 6, 40, 10}, c.bounds));
        EXPECT_EQ(route.has_value(), c.route) << c.bounds.width << "x" << c.bounds.height;
    }
}

TEST(RoutePlanner, AnOpenPlaneGoesDownThenRightWithOneTurn) {
    auto route = RoutePlanner::plan(open({40, 10}, {200, 200, 100, 40}));
    ASSERT_TRUE(route);
    EXPECT_EQ(*route, (Points{{40, 10}, {40, 220}, {199, 220}}));
    EXPECT_EQ(turns(*route), 1);
}

TEST(RoutePlanner, ObstaclesAndGoalsThatCannotBeReached) {
    // A wall right across the plane under the start, grown by its margin.
    auto walled = open({40, 10}, {200, 200, 100, 40});
    walled.obstacles = {{{0, 100, 400, 8}, 4}};
    EXPECT_FALSE(RoutePlanner::plan(walled));

    // Inside an obstacle the start cell is free, but only a free neighbour lets it leave.
    auto inside = open({40, 10}, {200, 200, 100, 40});
    inside.obstacles = {{{20, 0, 40, 16}, 0}};
    auto left = RoutePlanner::plan(inside);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->front(), (Point{40, 10}));
    inside.obstacles = {{{0, 0, 400, 60}, 0}};
    EXPECT_FALSE(RoutePlanner::plan(inside)) << "every neighbour blocked";

    // The approach cell boxed in on all sides.
    auto boxed = open({40, 10}, {200, 200, 100, 40});
    boxed.obstacles = {{{184, 208, 24, 24}, 0}};
    EXPECT_FALSE(RoutePlanner::plan(boxed));

    // A target above the start: the route never climbs.
    EXPECT_FALSE(RoutePlanner::plan(open({40, 200}, {200, 40, 100, 40})));
}

TEST(RoutePlanner, KeepsClearOfGrownObstacles) {
    auto input = open({40, 10}, {300, 300, 80, 30});
    Rect block{0, 150, 260, 40};
    input.obstacles = {{block, 8}};
    auto route = RoutePlanner::plan(input);
    ASSERT_TRUE(route);
    EXPECT_FALSE(crosses(*route, block.insetBy(-8, -8)));
    EXPECT_FALSE(crosses(RoutePlanner::path(*route, 10).flattened(), block.insetBy(-5, -5))) << "rounded corners stay clear";
    EXPECT_EQ(route->back(), (Point{299, 315}));
}

TEST(RoutePlanner, PrefersCheapCellsOverFewerTurns) {
    // Without lanes one turn; along a cheap top lane and a cheap column it takes three.
    auto input = open({40, 10}, {200, 200, 100, 40});
    EXPECT_EQ(turns(*RoutePlanner::plan(input)), 1);
    input.lanes = {{0, 16, 400, 8}, {184, 16, 8, 200}};
    auto laned = RoutePlanner::plan(input);
    ASSERT_TRUE(laned);
    EXPECT_EQ(*laned, (Points{{40, 10}, {40, 20}, {188, 20}, {188, 220}, {199, 220}}));
    // A lane too short to pay for two more turns is left alone.
    input.lanes = {{184, 16, 8, 24}};
    EXPECT_EQ(turns(*RoutePlanner::plan(input)), 1);
}

TEST(RoutePlanner, SimplifyAndRoundedPath) {
    struct Case { Points in, out; } cases[] = {
        {{}, {}},
        {{{0, 0}, {0.005, 0}}, {{0, 0}}},
        {{{0, 0}, {5, 0}, {10, 0}}, {{0, 0}, {10, 0}}},
        {{{0, 0}, {0, 5}, {0, 10}, {8, 10}}, {{0, 0}, {0, 10}, {8, 10}}},
        {{{0, 0}, {0, 10}, {0, 10}, {8, 10}, {8, 20}}, {{0, 0}, {0, 10}, {8, 10}, {8, 20}}},
    };
    for (const auto& c : cases) EXPECT_EQ(RoutePlanner::simplify(c.in), c.out) << c.in.size();

    using Kind = RoutePath::Element::Kind;
    EXPECT_TRUE(RoutePlanner::path({}, 10).elements.empty());
    auto two = RoutePlanner::path({{0, 0}, {0, 30}}, 10);
    ASSERT_EQ(two.elements.size(), 2u);
    EXPECT_EQ(two.elements[1].kind, Kind::line);
    // Two corners 12 points apart: each rounded with 6.
    auto path = RoutePlanner::path({{0, 0}, {0, 100}, {12, 100}, {12, 200}}, 10);
    ASSERT_EQ(path.elements.size(), 6u);
    EXPECT_EQ(path.elements[1].to, (Point{0, 94}));
    EXPECT_EQ(path.elements[2].kind, Kind::quad);
    EXPECT_EQ(path.elements[2].to, (Point{6, 100}));
    EXPECT_EQ(path.elements[3].to, (Point{6, 100}));
    EXPECT_EQ(path.elements[4].to, (Point{12, 106}));
    EXPECT_EQ(path.elements[5].to, (Point{12, 200}));
}

TEST(RoutePlanner, TrimmedKeepsTheFirstPartOfTheLength) {
    Points line{{0, 0}, {0, 10}, {30, 10}};
    EXPECT_EQ(trimmed(line, 0), (Points{{0, 0}, {0, 0}}));
    EXPECT_EQ(trimmed(line, 0.5), (Points{{0, 0}, {0, 10}, {10, 10}}));
    EXPECT_EQ(trimmed(line, 1), line);
}

// A scene of two areas side by side and a second row under them.
struct SceneFixture {
    MapScene scene;
    std::map<std::string, ProjectNode> nodes;
    SceneFixture() {
        scene.isField = false;
        scene.areas = {{"a", "Alpha", 2, {0, 0, 400, 200}, 0, 60, 0},
                       {"b", "Beta", 1, {430, 0.4, 300, 200}, 1, 50, 0},
                       {"c", "Gamma", 1, {0, 230, 730, 200}, 2, 70, 0}};
        scene.rects = {{"a1", {20, 40, 150, 30}}, {"a2", {200, 40, 150, 30}}, {"b1", {450, 100, 150, 52}},
                       {"c1", {300, 300, 150, 30}}};
        for (auto& [id, rect] : scene.rects) {
            ProjectNode node;
            node.id = id;
            node.name = "Project " + id;
            node.tier = MapTier::card;
            nodes[id] = node;
        }
        nodes["b1"].tier = MapTier::lit;
        nodes["b1"].live = ProjectLive{};
    }
    RouteLine line(std::optional<std::string> best, MapViewport viewport = {{0, 0, 900, 600}, 1}) const {
        return {std::move(best), scene, viewport, 100, {900, 700}, {60, 60}, nodes};
    }
};

TEST(RouteLine, QuestionFromTheScene) {
    SceneFixture f;
    EXPECT_FALSE(f.line(std::nullopt).plan());
    EXPECT_FALSE(f.line("hidden").plan()) << "a project that is not on the map draws nothing";

    auto question = f.line("c1").question();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->target, (Rect{328, 406, 150, 30})) << "in layer points, 2 up";
    EXPECT_EQ(question->bounds, (Rect{0, 60, 900, 640}));
    // First top: 100 + 8 + 8; the corridor halfway between it and the start.
    EXPECT_EQ(question->corridor, (Rect{0, 80, 900, 16}));
    std::vector<Rect> lanes{{428, 108, 30, 200}, {0, 108, 28, 200}, {758, 108, 142, 200}, {0, 308, 900, 38},
                            {0, 338, 28, 200}, {758, 338, 142, 200}};
    EXPECT_EQ(question->lanes, lanes);
    std::vector<RoutePlanner::Obstacle> obstacles{
        {{48, 148, 150, 30}, 8}, {{228, 148, 150, 30}, 8}, {{478, 208, 150, 52}, 8}, {{478, 182, 150, 26}, 4},
        {{34, 116, 90, 20}, 6},  {{464, 116.4, 80, 20}, 6}, {{34, 346, 100, 20}, 6}};
    EXPECT_EQ(question->obstacles, obstacles) << "the working node keeps its activity strip free";

    auto halved = f.line("c1", {{0, 0, 1800, 1200}, 0.5}).question();
    ASSERT_TRUE(halved);
    EXPECT_EQ(halved->target, (Rect{164, 252, 75, 15}));
}

TEST(RouteLine, PlansClearOfTheNodesAtEveryZoom) {
    SceneFixture f;
    for (double zoom : {1.0, 0.5}) {
        auto line = f.line("c1", {{0, 0, 900 / zoom, 600 / zoom}, zoom});
        auto plan = line.plan();
        ASSERT_TRUE(plan);
        ASSERT_TRUE(plan->reachesTarget) << zoom;
        auto drawn = RoutePlanner::path(plan->points, RouteLine::radius).flattened();
        auto question = line.question();
        for (const auto& obstacle : question->obstacles)
            EXPECT_FALSE(crosses(drawn, obstacle.rect.insetBy(3 - obstacle.margin, 3 - obstacle.margin)))
                << zoom << " " << obstacle.rect.x << "," << obstacle.rect.y;
        Rect target = question->target;
        EXPECT_EQ(plan->points.back(), (Point{target.x - 1, target.midY()}));
    }
}

TEST(RouteLine, BoxedInTargetsGetTheFallbackLine) {
    SceneFixture f;
    Rect t = f.scene.rects["c1"];
    f.scene.rects["w1"] = {t.x - 40, t.y - 40, 30, 120};
    f.scene.rects["w2"] = {t.x - 40, t.y - 40, t.width + 80, 30};
    f.scene.rects["w3"] = {t.x - 40, t.maxY() + 10, t.width + 80, 30};
    auto plan = f.line("c1").plan();
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->reachesTarget);
    EXPECT_EQ(plan->points, (Points{{60, 60}, {60, 88}, {328, 88}}));

    // With a lid under the start nothing is reachable; the end stays 40 right of the start and 120
    // short of the right edge.
    f.scene.rects["lid"] = {-28, -60, 2000, 30};
    for (auto [x, end] : {std::pair{10.0, 100.0}, {500.0, 528.0}, {2000.0, 780.0}}) {
        f.scene.rects["c1"].x = x;
        auto fallback = f.line("c1").plan();
        ASSERT_TRUE(fallback);
        EXPECT_FALSE(fallback->reachesTarget);
        EXPECT_EQ(fallback->points.back(), (Point{end, 88})) << x;
    }
}

TEST(RouteLine, TheFreeFieldHasNoLanes) {
    SceneFixture f;
    f.scene.areas.clear();
    f.scene.isField = true;
    auto question = f.line("c1").question();
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->lanes.empty());
    EXPECT_EQ(question->corridor, (Rect{0, 80, 900, 16})) << "halfway to 16 under the band";
}

TEST(RouteLine, ATargetOutOfViewStillGetsALine) {
    SceneFixture f;
    f.scene.rects["far"] = {1200, 300, 100, 30};
    f.nodes["far"] = f.nodes["c1"];
    auto beyond = f.line("far").plan();
    ASSERT_TRUE(beyond);
    EXPECT_TRUE(beyond->reachesTarget);
    EXPECT_EQ(beyond->points.back(), (Point{1227, 421}));
}

}  // namespace
}  // namespace vesk
