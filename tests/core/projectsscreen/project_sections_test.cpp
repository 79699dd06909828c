/*
 * Checks how projects are split into at-work, this-week and earlier sections, how the earlier
 * section is reordered, and how routes and searches change a node's look. Nodes are built by age
 * against one fixed clock, so the results don't depend on when the tests run. The look takes two
 * steps: marks() turns route and match state into flags, and tone() turns those flags into opacity
 * and saturation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <unicode/locid.h>

#include "core/projectsscreen/project_sections.h"

namespace vesk::projects_screen {
namespace {

const Date kNow = dateFromUnixSeconds(1.75e9);

// Takes an age in seconds rather than a date, so a larger number is older and a negative one lies
// in the future. An empty name falls back to the id.
ListNode node(std::string id, double age, bool atWork = false, std::string name = "", std::optional<std::string> area = {}) {
    return {id, name.empty() ? id : name, atWork, kNow - std::chrono::duration<double>(age), 1, std::move(area)};
}

std::vector<std::string> ids(const std::vector<ListNode>& nodes) {
    std::vector<std::string> made;
    for (const auto& n : nodes) made.push_back(n.id);
    return made;
}

// Being at work outranks age, so "old-lit" stays in the first section after 9e6 seconds, about 104
// days. A week is 604800 seconds: 604799 is still this week, exactly 604800 is already earlier. A
// future date counts as this week and sorts first as the newest.
TEST(ProjectSections, EveryProjectInExactlyOneSectionByTierAndAge) {
    auto made = sections({node("old-lit", 9e6, true), node("week", 604799), node("edge", 604800), node("future", -60),
                          node("b", 100), node("a", 100)},
                         kNow, EarlierOrder::newest, {});
    EXPECT_EQ(ids(made.atWork), std::vector<std::string>{"old-lit"});
    EXPECT_EQ(ids(made.thisWeek), (std::vector<std::string>{"future", "a", "b", "week"})) << "ties by id";
    EXPECT_EQ(ids(made.earlier), std::vector<std::string>{"edge"});
}

TEST(ProjectSections, EarlierOrders) {
    UErrorCode status = U_ZERO_ERROR;
    // Sets ICU's process-wide default locale first, because collation rules differ by language and
    // the expected place of É relies on English ones.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    // The repeated "a1" shows that an area's first position counts. If the last one did, "/B"
    // would sort after "/a" and "/z" from "a2".
    std::vector<AreasFile::Area> areas{{.id = "a1", .name = "One"}, {.id = "a2", .name = "Two"}, {.id = "a1", .name = "Dup"}};
    std::vector<ListNode> newestFirst{node("/z", 7e5, false, "zeta", "a2"), node("/B", 8e5, false, "Beta", "a1"),
                                      node("/b", 9e5, false, "beta"), node("/e", 1e6, false, "Émile", "gone"),
                                      node("/a", 1.1e6, false, "alpha", "a2")};

    EXPECT_EQ(ids(sortEarlier(newestFirst, EarlierOrder::newest, areas)), ids(newestFirst));
    EXPECT_EQ(ids(sortEarlier(newestFirst, EarlierOrder::alphabetical, areas)),
              (std::vector<std::string>{"/a", "/B", "/b", "/e", "/z"}))
        << "case-blind ties keep newest first; É sorts with E";
    EXPECT_EQ(ids(sortEarlier(newestFirst, EarlierOrder::area, areas)),
              (std::vector<std::string>{"/B", "/a", "/z", "/b", "/e"}))
        << "first area first, unknown and missing areas last, each by lower-cased name";
    // With no areas known, every node falls into the last group and the lower-cased name alone
    // decides. That comparison isn't the alphabetical one: "émile" lands after "zeta" here, as its
    // first UTF-8 byte is above any ASCII letter.
    EXPECT_EQ(ids(sortEarlier(newestFirst, EarlierOrder::area, {})), (std::vector<std::string>{"/a", "/B", "/b", "/z", "/e"}));
}

TEST(ProjectSections, OrderCycleAndStoredValues) {
    EXPECT_EQ(earlierOrder("grid"), EarlierOrder::newest);
    EXPECT_EQ(title(earlierOrder("")), "Newest first");
    std::vector<std::string> stored;
    // Unknown stored text falls back to newest, so the cycle starts there and three steps bring it
    // back to newest.
    EarlierOrder order = earlierOrder("unknown");
    for (int i = 0; i < 3; ++i) {
        order = nextOrder(order);
        stored.push_back(storedValue(order));
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"alphabetical", "area", "newest"}));
    EXPECT_EQ(title(EarlierOrder::alphabetical), "A to Z");
    EXPECT_EQ(title(EarlierOrder::area), "By area");
}

TEST(ProjectSections, PreferredWidthAndAreaName) {
    // Width grows as 180 times the count to the power 0.35, about 264 for three. Zero is treated
    // like one, and 1000 would give about 2020 but stops at 300.
    EXPECT_DOUBLE_EQ(preferredWidth(0), 180);
    EXPECT_DOUBLE_EQ(preferredWidth(1), 180);
    EXPECT_NEAR(preferredWidth(3), 180 * std::pow(3, 0.35), 1e-9);
    EXPECT_DOUBLE_EQ(preferredWidth(1000), 300);
    std::vector<AreasFile::Area> areas{{.id = "a1", .name = "Tools"}};
    EXPECT_EQ(areaName(node("/x", 0, false, "", "a1"), areas), "Tools");
    EXPECT_EQ(areaName(node("/x", 0, false, "", "a9"), areas), std::nullopt);
    EXPECT_EQ(areaName(node("/x", 0), areas), std::nullopt);
}

TEST(ProjectSections, MarksAndTones) {
    MapRoute route{"best", {"alt"}};
    // The match result has three states: none means no search is running and sets no mark, while
    // false marks the node as unmatched. With dims off, a node outside the route keeps its normal
    // look.
    struct Case { std::string id; std::optional<MapRoute> route; std::optional<bool> matched; bool dims; ListMarks marks; double opacity; double saturation; };
    Case cases[] = {
        {"x", std::nullopt, std::nullopt, true, {}, 1, 1},
        {"best", route, std::nullopt, true, {RouteMark::best, false, false}, 1, 1},
        {"alt", route, std::nullopt, true, {RouteMark::alternate, false, false}, 1, 1},
        {"x", route, std::nullopt, true, {RouteMark::dimmed, false, false}, 0.55, 0.6},
        {"x", route, std::nullopt, false, {RouteMark::none, false, false}, 1, 1},
        {"x", std::nullopt, false, true, {RouteMark::none, false, true}, 0.28, 1},
        {"x", std::nullopt, true, true, {RouteMark::none, true, false}, 1, 1},
        {"x", route, false, true, {RouteMark::dimmed, false, true}, 0.28, 0.6},
    };
    for (const auto& c : cases) {
        auto made = marks(c.id, c.route, c.matched, c.dims);
        EXPECT_EQ(made, c.marks) << c.id;
        EXPECT_DOUBLE_EQ(tone(made).opacity, c.opacity) << c.id;
        EXPECT_DOUBLE_EQ(tone(made).saturation, c.saturation) << c.id;
    }
}

}  // namespace
}  // namespace vesk::projects_screen
