// Pigments by hash, neighbour-avoiding assignment and unique monograms.

#include <gtest/gtest.h>

#include "core/seals/seal_assignment.h"

namespace vesk::testing {
namespace {

using seal_assignment::Item;
using P = SealPigment;

TEST(SealPigment, HashesTheStoredBytes) {
    struct Case {
        const char* key;
        std::uint32_t hash;
        P pigment;
    };
    // Both the hash and the pigment drawn from it are pinned, because a change in either would
    // recolour projects that have no chosen pigment.
    for (const Case& c : std::vector<Case>{
             {"", 0x811C9DC5u, P::manganeseViolet},
             {"a", 0xE40C292Cu, P::caputMortuum},
             {"abc", 0x1A47E90Bu, P::madder},
         }) {
        EXPECT_EQ(seal_pigment::fnv1a(c.key), c.hash) << c.key;
        EXPECT_EQ(seal_pigment::hashed(c.key), c.pigment) << c.key;
    }
    // Both strings display as é, but one is a single code point and the other an e with a
    // combining accent. Their bytes differ, so their hashes do too.
    EXPECT_NE(seal_pigment::fnv1a("\u00E9"), seal_pigment::fnv1a("e\u0301")) << "no normalisation";
    // Raw values run from 0 to 7, so 8 is the first one out of range.
    EXPECT_EQ(seal_pigment::fromRawValue(8), std::nullopt);
    EXPECT_EQ(seal_pigment::rgba(P::ultramarine), VeskRGBA::hex(0x3149A3));
}

// Keys chosen by their hashed pigments.
std::string keyFor(P pigment, int skip = 0) {
    for (int i = 0;; ++i) {
        std::string key = "k" + std::to_string(i);
        // A single item has no neighbours, so the pigment it gets is its hashed one. The decrement
        // runs only after a match, so skip counts matching keys: 0 returns the first, 1 the
        // second.
        if (seal_assignment::pigments({{key, "", {}}}).front() == pigment && skip-- == 0) return key;
    }
}

// Results come back in item order with one for each item. Repeated keys are not dropped at this
// level, as the doubled madder key shows; SealBook does that before it assigns.
TEST(SealAssignment, StepsPastColouredNeighboursOnly) {
    const std::string umber = keyFor(P::rawUmber), umber2 = keyFor(P::rawUmber, 1), madder = keyFor(P::madder);
    // Same hash side by side: the second wraps from 7 to 0.
    EXPECT_EQ(seal_assignment::pigments({{umber, "", {}}, {umber2, "", {}}}),
              (std::vector<P>{P::rawUmber, P::ultramarine}));
    // A chosen ultramarine after it: the middle item moves one further.
    EXPECT_EQ(seal_assignment::pigments({{umber, "", {}}, {umber2, "", {}}, {"x", "", P::ultramarine}}),
              (std::vector<P>{P::rawUmber, P::cerulean, P::ultramarine}));
    // An uncoloured later neighbour does not count; the later item steps away instead.
    EXPECT_EQ(seal_assignment::pigments({{madder, "", {}}, {madder, "", {}}}), (std::vector<P>{P::madder, P::caputMortuum}));
    // Chosen pigments stay, even side by side.
    EXPECT_EQ(seal_assignment::pigments({{"a", "", P::madder}, {"b", "", P::madder}}),
              (std::vector<P>{P::madder, P::madder}));
}

TEST(SealAssignment, AllPigmentsTakenKeepsTheHashedOne) {
    std::vector<Item> items;
    for (P pigment : allSealPigments) items.push_back({"", "", pigment});
    items.push_back({"abc", "", std::nullopt});
    // This callback replaces the usual side-by-side neighbours, naming for an item the indices
    // that count. Here it names all nine items, so the last one finds all eight pigments taken and
    // falls back to its hash.
    auto everyone = [&](int) {
        std::vector<int> all;
        for (int i = 0; i < 9; ++i) all.push_back(i);
        return all;
    };
    EXPECT_EQ(seal_assignment::pigments(items, everyone).back(), P::madder);
    // Indices out of range are ignored.
    EXPECT_EQ(seal_assignment::pigments({{"abc", "", {}}}, [](int) { return std::vector<int>{-1, 5}; }).front(), P::madder);
}

TEST(SealAssignment, MonogramsOfWorkedExamples) {
    struct Case {
        std::vector<std::string> names;
        std::map<std::string, std::string> monograms;
    };
    // A lone initial is a capital, and names that share one take a second letter. Clashes ignore
    // case: Alpha holds "Al", so alps moves on to "ap", although it is listed first. When no
    // letter is left to try, a number follows, as in "a2" for aaa. Names without a letter or digit
    // all share the dot, so uniqueness does not extend to them. Capitalising ß yields "SS", so
    // even a lone initial can be two characters long.
    for (const Case& c : std::vector<Case>{
             {{"Atlas"}, {{"Atlas", "A"}}},
             {{"alpha", "apex"}, {{"alpha", "al"}, {"apex", "ap"}}},
             {{"alps", "Alpha"}, {{"Alpha", "Al"}, {"alps", "ap"}}},
             {{"Ann", "Anna"}, {{"Ann", "An"}, {"Anna", "Aa"}}},
             {{"aa", "aaa"}, {{"aa", "aa"}, {"aaa", "a2"}}},
             {{"a", "A"}, {{"A", "A2"}, {"a", "a3"}}},
             {{"2fast", "2slow"}, {{"2fast", "2f"}, {"2slow", "2s"}}},
             {{"#", "%", ""}, {{"#", "\u00B7"}, {"%", "\u00B7"}, {"", "\u00B7"}}},
             {{"stra\u00DFe"}, {{"stra\u00DFe", "S"}}},
             {{"\u00DFx"}, {{"\u00DFx", "SS"}}},
             {{"\u00C9cole", "E\u0301cole"}, {{"\u00C9cole", "\u00C9"}, {"E\u0301cole", "\u00C9"}}},
             {{"x", "x"}, {{"x", "X"}}},
             {{}, {}},
             {{"\U0001F600 Zed"}, {{"\U0001F600 Zed", "Z"}}},
         }) {
        EXPECT_EQ(seal_assignment::monograms(c.names), c.monograms) << ::testing::PrintToString(c.names);
    }
    EXPECT_EQ(seal_assignment::monogram("atlas", {}), "A");
    // The second argument holds the other names, and the result matches what the pair gets in the
    // table above.
    EXPECT_EQ(seal_assignment::monogram("alps", {"Alpha"}), "ap");
}

}  // namespace
}  // namespace vesk::testing
