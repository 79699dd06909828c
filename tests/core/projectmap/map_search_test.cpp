/*
 * Tests which entries a typed query finds and which parts of their names get marked. The first
 * test goes through the whole search with one entry at a time, the second checks the letter
 * matching and the joining of marks alone. No result means no match, while an empty list of marks
 * means that only the path matched.
 */
#include "core/projectmap/map_search.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Range = MapSearch::Range;
using Marks = std::vector<Range>;

std::optional<Marks> marks(std::string_view query, std::string name, std::string path = "/src/project") {
    auto found = MapSearch::matches(query, {{"p", std::move(name), std::move(path)}});
    // Asking first matters, because indexing with a missing key would insert an empty entry and
    // turn a miss into a match.
    if (!found.contains("p")) return std::nullopt;
    return found["p"].marks;
}

// All words of the query must be found, in any order. Offsets and lengths count bytes, so "café"
// is marked with 5. Words that touch or overlap share one mark: "we" and "bt" in "webtools" give 0
// to 4. Two letters have to stand together, which is why "mp" misses "map".
TEST(MapSearch, MatchesNamesThenPaths) {
    struct Case {
        const char* query;
        const char* name;
        const char* path;
        std::optional<Marks> expected;
    };
    Case cases[] = {
        {"", "anything", "/a", std::nullopt},
        {"  \t ", "anything", "/a", std::nullopt},
        {"CAFE", "café au lait", "/a", Marks{{0, 5}}},
        {"ＣＡＦＥ", "Cafe", "/a", Marks{{0, 4}}},
        {"mpm", "map model", "/a", Marks{{0, 1}, {2, 1}, {4, 1}}},
        {"mp", "map", "/x/mpx", Marks{}},
        {"mp", "map", "/x/y", std::nullopt},
        {"tool web", "Web tools", "/a", Marks{{0, 3}, {4, 4}}},
        {"abc", "a12345bc", "/a", std::nullopt},
        {"web eb", "web", "/a", Marks{{0, 3}}},
        {"we bt", "webtools", "/a", Marks{{0, 4}}},
        {"shop zzz", "shop", "/work/shop-zzz", Marks{}},
        {"shop zzz", "shop", "/work/shop", std::nullopt},
        // Marks are ranges of the name as written: the folded "ss" of "ß" marks its two bytes.
        {"strasse", "Straße", "/a", Marks{{0, 7}}},
        {"sse", "Straße", "/a", Marks{{4, 3}}},
        {"e", "Straße", "/a", Marks{{6, 1}}},
    };
    for (const auto& c : cases) EXPECT_EQ(marks(c.query, c.name, c.path), c.expected) << c.query << " in " << c.name;
}

TEST(MapSearch, SubsequencesAndMerging) {
    // Positions index the characters of the text, and the smallest span wins: 7 to 9 beats the
    // earlier 0 to 4.
    EXPECT_EQ(MapSearch::subsequence(U"mpm", U"map model"), (std::vector<std::size_t>{0, 2, 4}));
    EXPECT_EQ(MapSearch::subsequence(U"ab", U"a_b"), std::nullopt) << "too short";
    EXPECT_EQ(MapSearch::subsequence(U"abc", U"a_b_c__abc"), (std::vector<std::size_t>{7, 8, 9})) << "the tightest wins";
    EXPECT_EQ(MapSearch::subsequence(U"abc", U"a_bc_a_bc"), (std::vector<std::size_t>{0, 2, 3})) << "leftmost of equals";
    EXPECT_EQ(MapSearch::merged({{5, 2}, {0, 3}, {3, 1}, {9, 1}}), (Marks{{0, 4}, {5, 2}, {9, 1}}));

    // Two entries share the id "a"; the later one, which does not match, leaves the earlier match
    // in place.
    auto all = MapSearch::matches("shop", {{"a", "Shop", "/a"}, {"b", "blog", "/b"}, {"a", "zzz", "/z"}});
    EXPECT_EQ(all.size(), 1u);
    EXPECT_TRUE(all.contains("a"));
}

}  // namespace
}  // namespace vesk
