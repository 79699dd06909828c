/*
 * Walks the keyboard focus over the rows' buttons, by direct calls and by key presses sent to the
 * live window, and compares the window's focus with the expected button. Each test first waits
 * until the controls it needs are built. Key presses and far rows take effect later, so those
 * results are waited for.
 */
#include "ui/history/timeline_focus.h"

#include <tuple>

#include "support/xdotool.h"
#include "timeline_fixture.h"
#include "ui/history/timeline_scroll.h"

namespace vesk {
namespace {

using testing::runUntil;

class TimelineFocusTest : public testing::TimelineFixture {
protected:
    TimelineScroll scroll{timeline};
    TimelineFocus walk{timeline, scroll};
};

TEST_F(TimelineFocusTest, StepsThroughTheRowsControlsAndPastRowsWithoutAny) {
    // The controls in order are a/0, a/1 and c/0; b is a gap to skip, and d offers nothing after
    // c/0.
    show({{"a", 2}, {"b", 0}, {"c", 1}, {"d", 0}});
    ASSERT_TRUE(runUntil([&] { return control("a", 1) && control("c"); }));
    struct Case {
        const char* name;
        std::string fromRow;
        std::size_t fromControl;
        bool forward;
        bool arrow;
        bool kept;  // the walk keeps the key
        std::string toRow;
        std::size_t toControl;
    };
    // Forward from a/1 skips b and lands on c/0; back from c/0 lands on a/1, the nearest, not a/0.
    // Past c/0 the focus stays put either way, and only the result differs: true for an arrow,
    // false for Tab.
    const Case cases[] = {
        {"on within a row", "a", 0, true, false, true, "a", 1},
        {"on past a row without controls", "a", 1, true, true, true, "c", 0},
        {"back past a row without controls", "c", 0, false, false, true, "a", 1},
        {"back within a row", "a", 1, false, true, true, "a", 0},
        {"an arrow stays past the last control", "c", 0, true, true, true, "c", 0},
        {"Tab leaves past the last control", "c", 0, true, false, false, "c", 0},
        {"an arrow stays before the first control", "a", 0, false, true, true, "a", 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        ASSERT_TRUE(control(each.fromRow, each.fromControl)->grab_focus());
        EXPECT_EQ(walk.move(each.forward, each.arrow), each.kept);
        EXPECT_EQ(focus(), control(each.toRow, each.toControl));
    }
    // The list's keys walk it so.
    ASSERT_TRUE(control("a")->grab_focus());
    // Each press starts where the one before ended: a/0 to a/1, then c/0, then back to a/1.
    for (auto [keys, row, index] :
         {std::tuple{"Down", "a", 1}, std::tuple{"Down", "c", 0}, std::tuple{"shift+Tab", "a", 1}}) {
        SCOPED_TRACE(keys);
        testing::xdotoolLive(window, std::string("key ") + keys);
        EXPECT_TRUE(runUntil([&] { return focus() == control(row, static_cast<std::size_t>(index)); }, 3000));
    }
}

TEST_F(TimelineFocusTest, ARowTheListHasNotMadeIsScrolledToAndFocusedInSight) {
    show(numbered(2000));
    ASSERT_TRUE(runUntil([&] { return control("r0") != nullptr; }));
    ASSERT_EQ(timeline.row("r1500"), nullptr) << "the list makes only the rows near its visible part";
    ASSERT_TRUE(control("r0")->grab_focus());
    const std::pair<long, bool> walks[] = {{1500, true}, {20, false}};
    for (auto [index, forward] : walks) {
        SCOPED_TRACE(index);
        std::string key = "r" + std::to_string(index);
        EXPECT_TRUE(walk.focusFrom(index, forward));
        // Without the first check, a missing button and an absent focus would compare equal, both
        // being null.
        ASSERT_TRUE(runUntil([&] { return control(key) && focus() == control(key); }));
        ASSERT_TRUE(runUntil([&] {
            auto top = rowTop(key);
            // The whole row of 60 must be in sight: a top at 200 needs a scroller at least 260
            // high.
            return top && *top >= 0 && *top + 60 <= scroller.get_height();
        })) << "the focused row is scrolled into sight";
    }
}

TEST_F(TimelineFocusTest, TheFocusComingIntoTheScrollerGoesToTheFirstRowWithAControl) {
    show({{"head", 0}, {"note", 0}, {"a", 1}, {"b", 1}});
    ASSERT_TRUE(runUntil([&] { return control("a") != nullptr; }));
    ASSERT_TRUE(before.grab_focus());
    testing::xdotoolLive(window, "key Tab");
    EXPECT_TRUE(runUntil([&] { return focus() == control("a"); }, 3000));
}

}  // namespace
}  // namespace vesk
