// A frame callback held by its owner: it stops with the owner and after its widget is gone.

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "support/gtk_warnings.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"

namespace vesk::testing {
namespace {

// The callback's own return value decides whether the tick goes on, and a tick holds one callback
// at a time. The first half ends a tick from inside, the second replaces a running one and then
// stops it from outside.
TEST(FrameTick, RunsUntilTheFrameSaysStopAndARestartReplacesIt) {
    Gtk::Window window;
    auto* box = Gtk::make_managed<Gtk::Box>();
    window.set_child(*box);
    window.present();
    FrameTick tick;
    int first = 0, second = 0;
    // True at 1 and 2 and false at 3, so the callback runs for exactly three frames and the tick
    // ends with no call to stop().
    tick.start(*box, [&](const Glib::RefPtr<Gdk::FrameClock>&) { return ++first < 3; });
    EXPECT_TRUE(tick.running());
    ASSERT_TRUE(runUntil([&] { return !tick.running(); }));
    EXPECT_EQ(first, 3);

    // Neither of these callbacks ever returns false, so the first can only end by being replaced
    // and the second only by stop().
    tick.start(*box, [&](const Glib::RefPtr<Gdk::FrameClock>&) { return ++first > 0; });
    tick.start(*box, [&](const Glib::RefPtr<Gdk::FrameClock>&) { return ++second > 0; });
    // Read after the second start, so whatever the first callback counted up to its replacement is
    // allowed for; from here on it must not move.
    const int before = first;
    ASSERT_TRUE(runUntil([&] { return second >= 3; }));
    EXPECT_EQ(first, before);
    tick.stop();
    EXPECT_FALSE(tick.running());
    const int stopped = second;
    // An unchanged count proves nothing unless frames were really painted in the meantime.
    ASSERT_TRUE(testing::paintedFrames(*box, 3)) << "frames go on without the tick";
    EXPECT_EQ(second, stopped);
    window.destroy();
}

TEST(FrameTick, StartIfIdleLeavesARunningTickAndStartsOnceItEnds) {
    Gtk::Window window;
    window.present();
    FrameTick tick;
    int first = 0, second = 0;
    tick.startIfIdle(window, [&](const Glib::RefPtr<Gdk::FrameClock>&) { return ++first < 3; });
    EXPECT_TRUE(tick.running()) << "an idle tick starts";
    // This callback would never end by itself. That running() still turns false below shows it was
    // dropped, not queued behind the first.
    tick.startIfIdle(window, [&](const Glib::RefPtr<Gdk::FrameClock>&) { return ++second > 0; });
    ASSERT_TRUE(runUntil([&] { return !tick.running(); }));
    EXPECT_EQ(first, 3) << "the running tick goes on to its own end";
    EXPECT_EQ(second, 0);

    // second is still 0 here, so the callback goes on at 1 and ends at 2.
    tick.startIfIdle(window, [&](const Glib::RefPtr<Gdk::FrameClock>&) { return ++second < 2; });
    ASSERT_TRUE(runUntil([&] { return !tick.running(); }));
    EXPECT_EQ(second, 2) << "a tick that has ended starts again";
    window.destroy();
}

TEST(FrameTick, StopsWithItsHolderAndOutlivesItsWidget) {
    Gtk::Window window;
    auto* box = Gtk::make_managed<Gtk::Box>();
    window.set_child(*box);
    window.present();
    int ran = 0;
    // The optional lets the tick be destroyed in the middle of the test while its box and window
    // live on.
    auto holder = std::make_optional<FrameTick>();
    holder->start(*box, [&](const Glib::RefPtr<Gdk::FrameClock>&) { return ++ran > 0; });
    ASSERT_TRUE(runUntil([&] { return ran >= 2; }));
    holder.reset();
    const int held = ran;
    ASSERT_TRUE(testing::paintedFrames(*box, 3)) << "frames go on without the tick";
    EXPECT_EQ(ran, held);

    GtkWarnings problems("");
    FrameTick orphan;
    orphan.start(*box, [&](const Glib::RefPtr<Gdk::FrameClock>&) { return true; });
    // The box is managed and the window was its parent, so it goes away here while the tick still
    // stands. box must not be used after this line.
    window.unset_child();
    EXPECT_FALSE(orphan.running());
    // Stopping a tick whose widget is already gone must pass without a GTK warning.
    orphan.stop();
    EXPECT_EQ(problems.count(), 0);
    window.destroy();
}

// A frame that takes longer than the fade has left (a loaded machine) is followed by one more that
// shows where the fade came to rest, never left part way.
TEST(FrameTick, WhileMovingEndsOnTheSettledLevelAfterASlowFrame) {
    Gtk::Window window;
    auto* box = Gtk::make_managed<Gtk::Box>();
    window.set_child(*box);
    window.present();
    FrameTick tick;
    VeskFade fade(0);
    // The fade takes 0.05 s from 0 to 1, and the 80 ms sleep in the first frame outlasts it.
    fade.set(1, VeskAnimation{VeskAnimation::Curve::easeOut, 0.05}, VeskFade::now());
    std::vector<double> shown;
    whileMoving(*box, tick, fade, [&] {
        // The level is read before the sleep, so the first value is still below 1 though the fade
        // is over when the callback returns. Only a further call can record the 1.
        shown.push_back(fade.level(VeskFade::now()));
        if (shown.size() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(80));
    });
    ASSERT_TRUE(runUntil([&] { return !tick.running(); }));
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.front(), 1);
    EXPECT_EQ(shown.back(), 1) << "the last frame shows the settled level";
    window.destroy();
}

}  // namespace
}  // namespace vesk::testing
