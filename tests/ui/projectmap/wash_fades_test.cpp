// The washes' fades on their own clock: how they come, change, go and are let go.
#include "ui/projectmap/wash_fades.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// The index also places the rectangle, 100 apart and 80 wide, so wash(1) starts at x 100 and no
// two washes share a rectangle. A test can therefore tell a wash by its place.
WashFades::Wanted wash(std::size_t index, double opacity = 1, bool noMatch = false) {
    return {index, {index * 100.0, 0, 80, 60}, opacity, noMatch};
}

std::vector<std::size_t> indices(const std::vector<WashFades::Drawn>& drawn) {
    std::vector<std::size_t> out;
    for (const auto& each : drawn) out.push_back(each.index);
    return out;
}

// Times are handed in as plain seconds, so nothing here waits or needs a frame clock.
TEST(WashFades, TheFirstShowAtOnceAndLaterOnesEaseInAfterAPause) {
    WashFades fades;
    fades.want({{"A", wash(0)}}, false, 10);
    EXPECT_EQ(fades.level("A", 10), 1) << "a wash of the first scene is simply shown";
    EXPECT_FALSE(fades.moving(10));

    // Each want gives the whole set, so A is repeated; leaving it out would make it fade. B waits
    // until 20.1 and eases until 20.5, which puts 20.3 inside the ease and 20.55 past it.
    fades.want({{"A", wash(0)}, {"B", wash(1)}}, false, 20);
    EXPECT_EQ(fades.level("B", 20.05), 0) << "a later wash waits 0.1 s";
    EXPECT_TRUE(fades.moving(20.05));
    EXPECT_GT(*fades.level("B", 20.3), 0);
    EXPECT_LT(*fades.level("B", 20.3), 1);
    EXPECT_EQ(fades.level("B", 20.55), 1) << "and eases in within 0.4 s";
    EXPECT_FALSE(fades.moving(20.55));

    fades.want({{"A", wash(0)}, {"B", wash(1)}, {"C", wash(2)}}, true, 30);
    EXPECT_GT(*fades.level("C", 30.01), 0) << "under reduced motion without the pause";
    EXPECT_EQ(fades.level("C", 30.16), 1);
}

TEST(WashFades, AChangeEasesAsItsCauseAsks) {
    struct Case {
        const char* what;
        bool noMatch;
        bool movingAt0_16;
    };
    // The probe at 1.16 lies between the two ends, 1.15 and 1.18, so it tells which duration was
    // used. By 1.2 both have arrived.
    for (const Case& c : {Case{"a find leaving the area out dims it in 0.15 s", true, false},
                          Case{"another change eases with the swap's 0.18 s", false, true}}) {
        WashFades fades;
        fades.want({{"A", wash(0)}}, false, 0);
        fades.want({{"A", wash(0, 0.4, c.noMatch)}}, false, 1);
        EXPECT_EQ(fades.moving(1.16), c.movingAt0_16) << c.what;
        EXPECT_DOUBLE_EQ(*fades.level("A", 1.2), 0.4) << c.what;
    }
}

TEST(WashFades, AWashNoLongerWantedFadesWhereItWasUntilLetGo) {
    WashFades fades;
    fades.want({{"A", wash(0)}, {"B", wash(1)}}, false, 0);
    fades.want({{"A", wash(0)}}, false, 1);
    ASSERT_EQ(fades.drawn({"A", "B"}, 1).size(), 2u) << "a leaving wash is still drawn";
    EXPECT_EQ(fades.drawn({"A", "B"}, 1)[1].rect, wash(1).rect) << "where it was";
    fades.dropFaded(1.3);
    EXPECT_TRUE(fades.level("B", 1.3)) << "kept while it fades";
    fades.dropFaded(1.6);
    EXPECT_FALSE(fades.level("B", 1.6)) << "let go once faded";
    EXPECT_EQ(fades.level("A", 1.6), 1);

    // A leaves at 3 and is wanted again at 3.2, before its fade has ended. If it were still marked
    // as leaving, dropFaded(4) would remove it.
    fades.want({{"A", wash(0)}}, false, 2);
    fades.want({}, false, 3);
    fades.want({{"A", wash(0)}}, false, 3.2);
    fades.dropFaded(4);
    EXPECT_EQ(fades.level("A", 4), 1) << "a wash wanted again while leaving comes back";
}

TEST(WashFades, TheFieldIsDrawnFirstThenTheAreasInOrderThenThoseLeaving) {
    WashFades fades;
    fades.want({{WashFades::kField, wash(3)}, {"A", wash(0)}, {"B", wash(1)}, {"C", wash(2)}}, false, 0);
    fades.want({{WashFades::kField, wash(3)}, {"A", wash(0)}, {"B", wash(1)}}, false, 1);
    // C was dropped at 1 and is still fading at 1.2, so it comes last although the given order
    // does not name it.
    EXPECT_EQ(indices(fades.drawn({"B", "A"}, 1.2)), (std::vector<std::size_t>{3, 1, 0, 2}));
    EXPECT_TRUE(fades.drawn({"B", "A"}, 1.2).back().easing);
    EXPECT_FALSE(fades.drawn({"B", "A"}, 1.2).front().easing);
}

}  // namespace
}  // namespace vesk
