// A fade eases between levels with its animation, starts again from where it stands, and jumps
// without one; a follow-up after the next frame sees that frame's layout, also while frames run
// back to back.

#include <gtest/gtest.h>

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "support/testing.h"
#include "ui/design/after_frame.h"
#include "ui/design/fade.h"

namespace vesk {
namespace {

using testing::runUntil;

TEST(VeskFade, EasesJumpsAndTurnsAroundMidway) {
    VeskFade fade;
    EXPECT_DOUBLE_EQ(fade.level(0), 0);
    fade.set(1, VeskMotion::hoverIn, 10);  // ease-out over 0.12 s
    EXPECT_DOUBLE_EQ(fade.level(10), 0);
    double midway = fade.level(10.06);
    EXPECT_GT(midway, 0.5) << "an ease-out is past half at half time";
    EXPECT_LT(midway, 1);
    EXPECT_TRUE(fade.moving(10.06));
    EXPECT_DOUBLE_EQ(fade.level(10.13), 1);
    EXPECT_FALSE(fade.moving(10.13));

    fade.set(0, VeskMotion::hoverOut, 20);
    double turned = fade.level(20.09);
    fade.set(1, VeskMotion::hoverIn, 20.09);  // back before it settled: from where it stood
    EXPECT_DOUBLE_EQ(fade.level(20.09), turned);
    EXPECT_DOUBLE_EQ(fade.level(20.22), 1);

    fade.set(0, std::nullopt, 30);  // no animation: at once
    EXPECT_DOUBLE_EQ(fade.level(30), 0);
    EXPECT_FALSE(fade.moving(30));
    fade.set(0, VeskMotion::hoverIn, 31);  // the same target starts nothing
    EXPECT_FALSE(fade.moving(31));
}

TEST(AfterFrame, SeesTheNewLayoutWhileFramesRunBackToBack) {
    Gtk::Window window;
    Gtk::Box frame;
    Gtk::Box block;
    block.set_size_request(40, 40);
    block.set_halign(Gtk::Align::START);
    frame.append(block);
    window.set_child(frame);
    auto* waiting = Gtk::make_managed<Gtk::Box>();  // laid out from its first frame on
    int early = -1;
    after_frame::once(*waiting, [&] { early = waiting->get_width(); });
    waiting->set_size_request(30, 10);
    frame.append(*waiting);
    window.present();
    ASSERT_TRUE(runUntil([&] { return block.get_width() == 40; }));
    // A tick callback keeps frames coming, as an activity ring does.
    guint tick = block.add_tick_callback([](const Glib::RefPtr<Gdk::FrameClock>&) { return true; });
    ASSERT_TRUE(runUntil([&] { return early >= 0; }));
    EXPECT_EQ(early, 30);

    int seen = 0, cancelledRan = 0;
    block.set_size_request(90, 40);
    after_frame::once(block, [&] { seen = block.get_width(); });
    after_frame::once(block, [&] { ++cancelledRan; }).disconnect();
    EXPECT_TRUE(runUntil([&] { return seen != 0; }));
    EXPECT_EQ(seen, 90);
    EXPECT_EQ(cancelledRan, 0) << "both wait for the same frame";
    block.remove_tick_callback(tick);
}

}  // namespace
}  // namespace vesk
