/*
 * Scrolls the list by key or back to the top, and checks the motion through the vertical
 * adjustment and the final place through rowTop(). A glide runs over several frames, so the tests
 * wait on gliding() before they judge where it ended. Row positions are read after a layout, since
 * a new adjustment value alone does not move the widgets.
 */
#include "ui/history/timeline_scroll.h"

#include <set>

#include "timeline_fixture.h"

namespace vesk {
namespace {

using testing::runUntil;

class TimelineScrollTest : public testing::TimelineFixture {
protected:
    TimelineScroll scroll{timeline};

    Glib::RefPtr<Gtk::Adjustment> adjustment() { return scroller.get_vadjustment(); }
    // Runs until the glide ends, answering the scrolls it passed through.
    std::set<double> glideToItsEnd() {
        // A set keeps distinct values in ascending order, so its size counts the different places
        // and its last element is the furthest down, not the latest.
        std::set<double> passed;
        auto watch = adjustment()->signal_value_changed().connect([&] { passed.insert(adjustment()->get_value()); });
        EXPECT_TRUE(runUntil([&] { return !scroll.gliding(); }));
        // The handler refers to the local set, so it must be gone before the function returns.
        watch.disconnect();
        return passed;
    }
};

TEST_F(TimelineScrollTest, AFarRowGlidesToTheTopOrTheCentreAndStopsThere) {
    show(numbered(1000, 0));
    struct Case {
        const char* key;
        bool centre;
    };
    // After r700 the list jumps to the start and after r400 to the end, so that r400 and then r10
    // are far away and unbuilt.
    for (auto [key, centre] : {Case{"r700", false}, Case{"r400", true}, Case{"r10", false}}) {
        SCOPED_TRACE(key);
        ASSERT_EQ(timeline.content(key), nullptr) << "not built before the scroll";
        scroll.scrollTo(key, centre);
        ASSERT_TRUE(runUntil([&] { return scroll.gliding(); }));
        EXPECT_GT(glideToItsEnd().size(), 2u) << "it moves there over several frames";
        auto top = rowTop(key);
        ASSERT_TRUE(top);
        // In a scroller 260 high, a centred row of 60 has its top at (260 - 60) / 2 = 100.
        double expected = centre ? (scroller.get_height() - 60) / 2.0 : 0;
        EXPECT_NEAR(*top, expected, 1);
        // Far from there again for the next row.
        adjustment()->set_value(key == std::string("r700") ? 0 : adjustment()->get_upper());
        ASSERT_TRUE(testing::laidOutAndDrawn(scroller));
    }
}

TEST_F(TimelineScrollTest, UnderReduceMotionARowLaidOutIsPlacedAtOnceAndAnUnknownOneNot) {
    show(numbered(40, 0));
    AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
    ASSERT_TRUE(runUntil([&] { return DesignSystem::shared().reduceMotion() && timeline.content("r2"); }));
    // The list is still at scroll 0, so the row's top is also the scroll value that brings it to
    // the top edge.
    auto top = rowTop("r2");
    ASSERT_TRUE(top && *top > 0);
    scroll.scrollTo("r2", false);
    EXPECT_EQ(adjustment()->get_value(), *top);
    EXPECT_FALSE(scroll.gliding());
    scroll.scrollTo("elsewhere", false);
    EXPECT_EQ(adjustment()->get_value(), *top);
    EXPECT_FALSE(scroll.gliding());
    ASSERT_TRUE(testing::laidOutAndDrawn(scroller));
    // The fallback of -100 makes a row without a place fail the check.
    EXPECT_NEAR(rowTop("r2").value_or(-100), 0, 1);
}

TEST_F(TimelineScrollTest, TheSpringBackToTheTopStartsFromThePlaceHeld) {
    show(numbered(200, 0));
    adjustment()->set_value(3000);
    ASSERT_TRUE(testing::laidOutAndDrawn(scroller));
    ASSERT_EQ(adjustment()->get_value(), 3000);
    scroll.holdPlace();
    // The new day's rows come in at the top.
    adjustment()->set_value(0);
    scroll.springToTop(false);
    EXPECT_TRUE(scroll.gliding()) << "from the moment it waits for the rows";
    auto passed = glideToItsEnd();
    ASSERT_FALSE(passed.empty());
    // The largest value is exactly 3000, so the glide also never went below the held place.
    EXPECT_EQ(*passed.rbegin(), 3000) << "it starts where the list was held";
    EXPECT_TRUE(std::any_of(passed.begin(), passed.end(), [](double at) { return at > 0 && at < 3000; }))
        << "it passes the rows between";
    EXPECT_EQ(adjustment()->get_value(), 0);

    // Held at the top, nothing springs.
    scroll.holdPlace();
    scroll.springToTop(false);
    EXPECT_FALSE(scroll.gliding());
}

TEST_F(TimelineScrollTest, StoppedItGlidesNoFurther) {
    show(numbered(200, 0));
    scroll.scrollTo("r150", false);
    // Waiting for a value above 0 makes the stop fall in mid-glide, not before the list has moved.
    ASSERT_TRUE(runUntil([&] { return scroll.gliding() && adjustment()->get_value() > 0; }));
    scroll.stop();
    EXPECT_FALSE(scroll.gliding());
    double at = adjustment()->get_value();
    ASSERT_TRUE(testing::paintedFrames(scroller, 4));
    EXPECT_EQ(adjustment()->get_value(), at);
}

}  // namespace
}  // namespace vesk
