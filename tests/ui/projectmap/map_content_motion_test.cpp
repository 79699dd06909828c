// The map's motion on its own clock: where a node is drawn on its way, how it rises and tilts, how
// nodes and names fade, and the frames it asks for until everything is at rest.
#include "ui/projectmap/map_content_motion.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "support/testing.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/metrics.h"

namespace vesk {
namespace {

// Counts the calls and does nothing else, so a test can tell from settles that the motion came to
// rest and from frames that drawing was asked for on the way.
struct CountingHost : MapContentMotion::Host {
    virtual ~CountingHost() = default;
    int frames = 0, settles = 0;
    void frame(double, bool) override { ++frames; }
    void settled() override { ++settles; }
};

struct MotionTest : ::testing::Test {
    void TearDown() override { AppearanceSettings::shared().setOverride(std::nullopt); }
    // The motion is built from the widget and the host, so both are declared before it and
    // destroyed after it.
    Gtk::Box widget;
    CountingHost host;
    MapContentMotion motion{widget, host};
};

const Rect kFrom{0, 0, 100, 30}, kTo{200, 100, 100, 30};

TEST_F(MotionTest, ANodeGoesToItsNewPlaceFromWhereItWasDrawnAsItsWayAsks) {
    struct Case {
        const char* what;
        MapContentMotion::Way way;
        bool arranging;
        double restsAfter;  // seconds; 0 for at once
    };
    const double delay = 0.2;
    for (const Case& c :
         {Case{"landing", {}, false, VeskMotion::land.settlingTime()},
          Case{"springing back from a refused drop",
               {.returning = true},
               false,
               VeskAnimation{VeskAnimation::Curve::spring, 0, 0.35, 0.85}.settlingTime()},
          Case{"in a wave while tidied", {.tidyDelay = delay}, true, delay + VeskMotion::tidy.settlingTime()},
          Case{"carried", {.dragged = true}, false, 0}}) {
        // A motion of its own for the case, since the key "a" is used again and a node already
        // known would glide from its last place instead of being put there.
        MapContentMotion each{widget, host};
        each.setArranging(c.arranging);
        EXPECT_EQ(each.place("a", kFrom, c.way, 10).rect, kFrom) << c.what << ": a new node is drawn where it is put";
        EXPECT_FALSE(each.nodesMoving()) << c.what;
        Rect first = each.place("a", kTo, c.way, 11).rect;
        if (c.restsAfter == 0) {
            EXPECT_EQ(first, kTo) << c.what << " goes at once";
            EXPECT_FALSE(each.nodesMoving()) << c.what;
            continue;
        }
        EXPECT_EQ(first, kFrom) << c.what << " starts where the node was drawn";
        EXPECT_TRUE(each.nodesMoving()) << c.what;
        // The clock is an argument, so no time passes here. For the tidied case halfway means (0.2
        // + settling) / 2 after the start, which is past the wait as long as the settling takes
        // longer than 0.2 s.
        Rect between = each.place("a", kTo, c.way, 11 + c.restsAfter / 2).rect;
        EXPECT_GT(between.x, kFrom.x) << c.what;
        EXPECT_NE(between, kTo) << c.what;
        EXPECT_EQ(each.place("a", kTo, c.way, 11 + c.restsAfter + 0.01).rect, kTo) << c.what;
        EXPECT_FALSE(each.nodesMoving()) << c.what << " rests once there";
    }

    AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
    motion.place("b", kFrom, {}, 0);
    EXPECT_EQ(motion.place("b", kTo, {}, 1).rect, kTo) << "reduced motion moves at once";
    EXPECT_FALSE(motion.nodesMoving());
}

TEST_F(MotionTest, TheBestRisesTheCarriedTiltsAndBothSettleBack) {
    // The rectangle stays the same throughout, so lift and tilt alone change. A call both sets the
    // target for its flags and reads the value at its time, which is why the first call after a
    // change still returns the old value.
    auto placed = [&](MapContentMotion::Way way, double now) { return motion.place("a", kFrom, way, now); };
    EXPECT_EQ(placed({}, 0).lift, 0);
    EXPECT_EQ(placed({.best = true}, 1).lift, 0) << "rising starts from the ground";
    EXPECT_GT(placed({.best = true}, 1.1).lift, 0);
    EXPECT_NEAR(placed({.best = true}, 3).lift, 1, 1e-3) << "risen";
    EXPECT_GT(placed({}, 3.05).lift, 0) << "and settling back";
    EXPECT_NEAR(placed({}, 5).lift, 0, 1e-3);

    EXPECT_EQ(placed({.dragged = true}, 6).tilt, 0);
    EXPECT_GT(placed({.dragged = true}, 6.1).tilt, 0);
    EXPECT_NEAR(placed({.dragged = true}, 8).tilt, 1, 1e-3) << "carried";
    EXPECT_NEAR(placed({}, 9).tilt, 1, 1e-3) << "let go, it eases back";
    EXPECT_GT(placed({}, 9.05).tilt, 0);
    EXPECT_NEAR(placed({}, 10).tilt, 0, 1e-3);

    AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
    EXPECT_EQ(placed({.dragged = true, .best = true}, 11).lift, 0) << "reduced motion does not rise";
    EXPECT_EQ(placed({.dragged = true, .best = true}, 11).tilt, 0) << "nor tilt";
}

TEST_F(MotionTest, ANodesOpacityEasesQuicklyWhileFindingElseWithTheSwap) {
    struct Case {
        const char* what;
        bool finding;
        // Sampled 0.16 s after the fade began, between the two durations: a find's 0.15 s is over
        // and the level is 0.4, while a fade of 0.18 s is still above it.
        bool easingAt0_16;
    };
    for (const Case& c :
         {Case{"a find fades in 0.15 s", true, false}, Case{"another change takes the swap's 0.18 s", false, true}}) {
        MapContentMotion each{widget, host};
        EXPECT_EQ(each.fade("a", 1, c.finding, 0), 1) << c.what << ": a new node is simply shown";
        EXPECT_EQ(each.fade("a", 0.4, c.finding, 1), 1) << c.what;
        double at = *each.opacity("a", 1.16);
        EXPECT_EQ(at > 0.4 + 1e-6, c.easingAt0_16) << c.what;
        EXPECT_DOUBLE_EQ(*each.opacity("a", 1.2), 0.4) << c.what;
    }
    motion.forget("a");
    EXPECT_FALSE(motion.opacity("a", 2)) << "a node that went is forgotten";
}

TEST_F(MotionTest, NamesEaseInAfterTheFirstAreasAndALeavingOneFadesWhereItWasUntilLetGo) {
    EXPECT_EQ(motion.fadeName("A", 1, true, 0), 1) << "a name of the first areas is simply shown";
    // Splits the names in two: "A" came before this call and stands at 1 at once, "B" comes after
    // it and starts at 0. With its wait, "B" is still at 0 after 0.1 s and full after 0.4 s.
    motion.areasShown();
    EXPECT_EQ(motion.fadeName("B", 1, true, 1), 0) << "a later one waits 0.18 s";
    EXPECT_EQ(motion.nameLevel("B", 1.1), 0);
    EXPECT_DOUBLE_EQ(*motion.nameLevel("B", 1.4), 1);
    EXPECT_DOUBLE_EQ(motion.fadeName("A", 0.6, false, 2), 1) << "a find dims it";
    EXPECT_DOUBLE_EQ(*motion.nameLevel("A", 2.16), 0.6) << "in 0.15 s";

    // The frames run on a widget that is shown.
    Gtk::Window window;
    Gtk::Box parent;
    window.set_child(parent);
    window.present();
    MapContentMotion shown{parent, host};
    Gtk::Box unplaced, placed;
    unplaced.set_parent(parent);
    // This motion is separate from the fixture's, so it has no box for "B" although the other one
    // faded that name. Times now come from VeskFade's clock, as real frames carry the fade on.
    shown.nameLeaves("B", &unplaced, VeskFade::now());
    EXPECT_EQ(unplaced.get_parent(), nullptr) << "a name never placed goes at once";
    EXPECT_TRUE(shown.leavingNames().empty());

    placed.set_parent(parent);
    shown.namePlaced("A", {10, 20, 80, 22});
    shown.nameLeaves("A", &placed, VeskFade::now());
    ASSERT_EQ(shown.leavingNames().size(), 1u);
    EXPECT_EQ(shown.leavingNames()[0].box, (Rect{10, 20, 80, 22})) << "it fades where it was placed";
    EXPECT_FALSE(placed.get_can_target()) << "taking no input";
    EXPECT_TRUE(shown.moving());
    ASSERT_TRUE(vesk::testing::runUntil([&] { return host.settles > 0; }));
    EXPECT_TRUE(shown.leavingNames().empty()) << "let go once faded";
    EXPECT_EQ(placed.get_parent(), nullptr);
    EXPECT_GT(host.frames, 1) << "the host drew each frame on the way";
    EXPECT_FALSE(shown.moving());
    // The box is declared after the window and so destroyed before it; it is taken out of the
    // window first.
    window.unset_child();
}

}  // namespace
}  // namespace vesk
