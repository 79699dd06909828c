// Live indicators in real windows: they move only in the focused window, in step with each other,
// and show their still forms under reduced motion.

#include <cstdlib>
#include <memory>
#include <unistd.h>

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "support/rendering.h"
#include "support/testing.h"
#include "support/xdotool.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/design/live_view.h"

namespace vesk::testing {
namespace {

// The process id keeps titles apart between test runs going on at once, and the counter between
// windows of one run.
std::string freshTitle() {
    static int count = 0;
    return "vesk-live-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
}

// Gives the keyboard focus to a window, again while a late focus request of another window
// takes it back.
bool focus(Gtk::Window& window) {
    // Up to four tries, and a window that is not yet viewable uses one up. Being active once is
    // not enough: focus has to hold through a further 200 ms, or the next try asks again. Callers
    // must check the result, as false means the focus was never kept.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (!waitUntilViewable(window) || !focusWindow(windowID(window))) continue;
        if (runUntil([&] { return window.is_active(); }, 1000)) {
            spin(200);
            if (window.is_active()) return true;
        }
    }
    return false;
}

// Members are destroyed in reverse order, so the row goes before the window that holds it.
struct TitledWindow {
    Gtk::Window window;
    std::string title = freshTitle();
    Gtk::Box row{Gtk::Orientation::HORIZONTAL, 8};

    TitledWindow() {
        window.set_title(title);
        window.set_default_size(160, 60);
        row.set_margin(12);
        window.set_child(row);
    }
    // ASSERT_TRUE returns from the function it stands in, which must return void. A failure here
    // leaves present() but not the test that called it.
    void present() {
        window.present();
        ASSERT_TRUE(runUntil([&] { return window.get_mapped(); }));
    }
};

std::vector<std::uint8_t> pixels(Gtk::Widget& widget) { return render(widget).bytes; }

// Overrides the motion setting for the scope of a test and clears the override at its end, also
// when an assertion returns early. Tests make it before their windows, so it outlives them.
class ReducedMotion {
public:
    explicit ReducedMotion(bool on) { AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = on}); }
    ~ReducedMotion() { AppearanceSettings::shared().setOverride(std::nullopt); }
};

TEST(LiveViews, PhaseCurves) {
    struct Turn {
        double time, angle, band;  // band: left edge for a 100-point strip
    };
    // One turn takes 1.1 s, so a quarter, 0.275 s, is a right angle, and 1.375 s gives the same
    // again. In that time the band moves evenly over twice the strip's length, from -100 through 0
    // at half time, and starts over at -100.
    for (const Turn& c : std::vector<Turn>{
             {0, 0, -100}, {0.275, M_PI / 2, -50}, {0.55, M_PI, 0}, {1.1, 0, -100}, {1.375, M_PI / 2, -50}}) {
        EXPECT_NEAR(Spinner::angleAt(c.time), c.angle, 1e-9) << c.time;
        EXPECT_NEAR(BrassSweep::bandOffsetAt(c.time, 100), c.band, 1e-9) << c.time;
    }
    // The pulse swings between 1 and 0.55 with a period of 1.2 s. At 0.3 s it is halfway, 0.775,
    // and 1.8 s matches 0.6 s.
    for (auto [time, opacity] : std::vector<std::pair<double, double>>{
             {0, 1}, {0.3, 0.775}, {0.6, 0.55}, {0.9, 0.775}, {1.2, 1}, {1.8, 0.55}}) {
        EXPECT_NEAR(Spinner::pulseAt(time), opacity, 1e-6) << time;
    }
}

TEST(LiveViews, SpinnersTurnOnlyInTheFocusedWindowAndInStep) {
    DesignSystem::shared();
    ReducedMotion motion(false);
    TitledWindow first, second;
    auto* early = Gtk::make_managed<Spinner>(20);
    first.row.append(*early);
    first.present();
    // Puts a clear gap between the two spinners' starts. If the angle came from a spinner's own
    // age, the later one would lag behind and the pixel comparison below would fail.
    spin(400);
    auto late = std::make_unique<Spinner>(20);  // outlives its removal below
    first.row.append(*late);
    auto* elsewhere = Gtk::make_managed<Spinner>(20);
    second.row.append(*elsewhere);
    second.present();

    ASSERT_TRUE(focus(first.window));
    // The widths are waited for too: renders are compared byte by byte, which needs both spinners
    // laid out at the same size.
    ASSERT_TRUE(runUntil([&] {
        return early->isLive() && late->isLive() && !elsewhere->isLive() && late->get_width() == 20 &&
               elsewhere->get_width() == 20;
    }));
    spin(100);  // renders read the last drawn frame
    EXPECT_EQ(pixels(*early), pixels(*late)) << "a spinner made later stands at the same angle";
    const auto before = pixels(*early);
    // The phase of the unfocused spinner is noted before the focused one is seen to move, so
    // equality afterwards shows that it stood still while frames were drawn.
    const double frozen = elsewhere->phaseTime();
    EXPECT_TRUE(runUntil([&] { return pixels(*early) != before; }, 20000)) << "turns in the focused window";
    EXPECT_EQ(elsewhere->phaseTime(), frozen) << "stands still in a window without focus";

    ASSERT_TRUE(focus(second.window));
    ASSERT_TRUE(runUntil([&] { return elsewhere->isLive() && !early->isLive(); }));
    spin(50);
    // The two phase times are compared for exact equality, which holds only if both spinners take
    // their time from the same frame.
    const double stopped = early->phaseTime();
    EXPECT_EQ(late->phaseTime(), stopped) << "both stopped at the same frame";
    // The shared phase runs on while nobody draws, so the spinner jumps to it and does not
    // continue from frozen. The tolerance covers the time between its last frame and this reading.
    EXPECT_NEAR(elsewhere->phaseTime(), activity_phase::elapsed(), 0.1) << "resumes at the shared phase";
    spin(300);
    EXPECT_EQ(early->phaseTime(), stopped);

    first.row.remove(*late);
    // The unique_ptr still owns the spinner after its removal, so it can be asked for its state.
    EXPECT_FALSE(late->isLive()) << "a spinner out of its window stops";
}

TEST(LiveViews, DelayedSpinnerShowsOnlyAfterItsDelay) {
    DesignSystem::shared();
    TitledWindow window;
    // The last argument is what sets the three apart: false shows the spinner at once, true makes
    // it wait.
    auto* atOnce = Gtk::make_managed<Spinner>(14, false, false);
    auto* delayed = Gtk::make_managed<Spinner>(14, false, true);
    auto leaving = std::make_unique<Spinner>(14, false, true);  // outlives its removal below
    for (auto* each : {atOnce, delayed, leaving.get()}) window.row.append(*each);
    window.present();
    EXPECT_TRUE(atOnce->revealed());
    EXPECT_FALSE(delayed->revealed());
    spin(100);
    // Taken out while its delay is still running. The wait for the other delayed spinner then
    // shows that the same delay has passed, and the removed one must not have been revealed by it.
    window.row.remove(*leaving);
    EXPECT_TRUE(runUntil([&] { return delayed->revealed(); }, 2000));
    EXPECT_FALSE(leaving->revealed());
}

TEST(LiveViews, LoadingSlotShowsTheSpinnerOnlyForLongLoads) {
    DesignSystem::shared();
    TitledWindow window;
    Gtk::Label idle("idle");
    LoadingSlot slot(idle);
    window.row.append(slot);
    window.present();

    slot.setLoading(true);
    spin(150);
    slot.setLoading(false);
    // Together with the 150 ms before, this goes past 0.3 s, so a delay left running after
    // setLoading(false) would show the spinner by now.
    spin(300);
    EXPECT_FALSE(slot.spinning()) << "a load under 0.3 s never shows the spinner";
    EXPECT_TRUE(idle.get_visible());

    slot.setLoading(true);
    spin(150);
    EXPECT_FALSE(slot.spinning());
    ASSERT_TRUE(runUntil([&] { return slot.spinning(); }, 1000));
    // The spinner takes the place of the idle content: while it spins the label is hidden, and
    // before that the label stays.
    EXPECT_FALSE(idle.get_visible());
    slot.setLoading(false);
    // Checked without running the main loop in between: the end of a load takes effect within the
    // call.
    EXPECT_FALSE(slot.spinning());
    // The slot and its label live on the stack, so the slot is taken out of the row while all of
    // them still exist.
    window.row.remove(slot);
}

TEST(LiveViews, ReducedMotionShowsStillForms) {
    DesignSystem::shared();
    ReducedMotion motion(true);
    TitledWindow window;
    auto* spinner = Gtk::make_managed<Spinner>(40);
    auto* sweep = Gtk::make_managed<BrassSweep>();
    sweep->set_size_request(60, 6);
    window.row.append(*spinner);
    window.row.append(*sweep);
    window.present();
    ASSERT_TRUE(focus(window.window));
    // Reduced motion does not make a view stop being live: the spinner in the focused window still
    // counts as live, it only draws a still form.
    ASSERT_TRUE(runUntil([&] { return spinner->isLive() && spinner->get_width() == 40; }));
    spin(100);

    // The still arc covers the top, left and bottom; the right side shows only the track.
    const auto image = render(*spinner, screenshotPath("spinner-still.png"));
    const VeskRGBA brass = vesk_color::value(VeskColor::Token::brass, {});
    // Both conditions must hold, so a pixel that is nearly transparent fails even when its hue is
    // right. The points tested lie one or two pixels inside each edge of the 40-point spinner.
    auto brassy = [&](int x, int y) {
        auto p = image.premultiplied(x, y);
        return p[3] > 60 && p[0] > p[2];  // brass: red well above blue
    };
    EXPECT_TRUE(brassy(20, 1)) << "top";
    EXPECT_TRUE(brassy(1, 20)) << "left";
    EXPECT_TRUE(brassy(20, 38)) << "bottom";
    EXPECT_FALSE(brassy(38, 20)) << "right";

    // The middle of the 60 by 6 strip, clear of its edges.
    const auto strip = render(*sweep).premultiplied(30, 3);
    EXPECT_TRUE(close(strip, premultiplied({brass.red, brass.green, brass.blue, 0.3}))) << "a still strip at 0.3 of brass";
    const auto first = pixels(*sweep);
    // Longer than a quarter of the band's 1.1 s cycle, enough for a moving band to change the
    // pixels.
    spin(300);
    EXPECT_EQ(pixels(*sweep), first) << "no band moves";
}

TEST(ActivityGlyph, GeometryAndFlickerCurve) {
    struct Case {
        double size, ring, width, dot;
    };
    // The measures are given for size 16 and scale in proportion: at 13 the ring radius is 6.2 *
    // 13 / 16 = 5.0375.
    for (const Case& c : std::vector<Case>{{16, 6.2, 1.3, 3.1}, {13, 6.2 * 13 / 16, 1.3 * 13 / 16, 3.1 * 13 / 16}}) {
        const auto g = activity_glyph::geometry(c.size);
        EXPECT_DOUBLE_EQ(g.ringRadius, c.ring);
        EXPECT_DOUBLE_EQ(g.ringWidth, c.width);
        EXPECT_DOUBLE_EQ(g.dotRadius, c.dot);
    }
    // The opacity climbs from 0.7 to 1 in the first 0.08 s, is back at 0.85 at 0.16 s and climbs
    // to 1 again by 0.2 s. Times before the start or after the end give full opacity, so a glyph
    // at rest is not dimmed.
    for (auto [t, opacity] : std::vector<std::pair<double, double>>{
             {0, 0.7}, {0.04, 0.85}, {0.08, 1}, {0.16, 0.85}, {0.18, 0.925}, {0.2, 1}, {-1, 1}, {1, 1}}) {
        EXPECT_NEAR(Flicker::opacityAt(t), opacity, 1e-9) << t;
    }
}

// At size 32 the lengths are twice those of size 16: a dot of radius 6.2 and a ring from 11.1 to
// 13.7 around the centre at 16.
TEST(ActivityGlyph, StillGlyphDrawsRingAndDotCentred) {
    DesignSystem::shared();
    TitledWindow window;
    auto* glyph = Gtk::make_managed<ActivityGlyph>(32, false, "Working");
    window.row.append(*glyph);
    window.present();
    ASSERT_TRUE(runUntil([&] { return glyph->get_width() == 32; }));
    const auto image = render(*glyph, screenshotPath("activity-glyph.png"));
    const VeskRGBA brass = vesk_color::value(VeskColor::Token::brass, {});
    // The dot is compared exactly, while the ring, drawn at part opacity, is allowed a small
    // rounding difference.
    EXPECT_EQ(image.premultiplied(16, 16), premultiplied(brass)) << "dot";
    // Ring at radius 12.4 with a 2.6 line, at 0.38: its middle at x = 16 + 12.4.
    EXPECT_TRUE(close(image.premultiplied(28, 16), premultiplied({brass.red, brass.green, brass.blue, 0.38})));
    // This pixel begins 8 from the centre, beyond the dot's 6.2 and short of the ring's inner edge
    // at 11.1.
    EXPECT_EQ(image.premultiplied(24, 16)[3], 0) << "gap between ring and dot";
}

// Each new token stands for an event. It starts a flicker only while the glyph is live, and only
// if the last flicker began long enough ago.
TEST(ActivityGlyph, LiveGlyphFlickersOncePerBurstAndOnlyWhenLive) {
    DesignSystem::shared();
    ReducedMotion motion(false);
    TitledWindow window, other;
    auto* glyph = Gtk::make_managed<LiveActivityGlyph>(13);
    window.row.append(*glyph);
    window.present();
    other.present();
    ASSERT_TRUE(focus(other.window));
    ASSERT_TRUE(runUntil([&] { return !glyph->isLive(); }));
    // This event comes while the other window has the focus and is lost; it is not kept for when
    // the glyph becomes live.
    glyph->setEventToken(1);
    EXPECT_FALSE(glyph->flickering()) << "no flicker without focus";

    ASSERT_TRUE(focus(window.window));
    ASSERT_TRUE(runUntil([&] { return glyph->isLive(); }));
    glyph->setEventToken(2);
    EXPECT_TRUE(glyph->flickering());
    ASSERT_TRUE(runUntil([&] { return !glyph->flickering(); }, 1000)) << "a flicker lasts 0.2 s";
    // Sent as soon as the 0.2 s flicker has ended, so still within 0.35 s of its start.
    glyph->setEventToken(3);
    EXPECT_FALSE(glyph->flickering()) << "events closer than 0.35 s flicker once";
    // With the 0.2 s of the flicker this makes about 0.5 s since token 2, past the 0.35 s. Token 3
    // is only about 0.3 s old, so the gap counts from the last flicker and not from the event that
    // was passed over.
    spin(300);
    glyph->setEventToken(4);
    EXPECT_TRUE(glyph->flickering());
}

}  // namespace
}  // namespace vesk::testing
