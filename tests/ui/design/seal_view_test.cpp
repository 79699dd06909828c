// Seals drawn in a window: pigment, state marks, size rules.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/fixed.h>
#include <gtkmm/window.h>

#include "support/gtk_warnings.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/design_system.h"
#include "ui/design/activity_ring.h"
#include "ui/design/seal_view.h"

namespace vesk::testing {
namespace {

// Checks seals, their state marks and the ring around a running seal, partly by number and partly
// by drawing them in real windows. The drawing tests load the design system, present a window,
// wait until the seal has its size, then render it and compare single pixels with premultiplied
// colours. The sampled points belong to the seal sizes used, so changing a size means moving its
// points. Transitions are timed by the running main loop, and the glow images sit in a cache
// shared by the whole process, which keeps its entries from one test to the next.
TEST(SealView, SizeRules) {
    struct Case {
        double side, radius, one, two;
    };
    // Sides 14, 28 and 36 have numbers of their own. The row for 20 matches plain proportions of
    // the side: 0.27 * 20 = 5.4, 0.55 * 20 = 11 and 0.48 * 20 = 9.6, whereas 0.27 * 28 would be
    // 7.56, not 7.5. An empty monogram is sized like one letter.
    for (const Case& c : std::vector<Case>{{14, 4, 8.5, 7.5}, {28, 7.5, 15.5, 14}, {36, 9.5, 19, 17}, {20, 5.4, 11, 9.6}}) {
        EXPECT_DOUBLE_EQ(seal_view::cornerRadius(c.side), c.radius) << c.side;
        EXPECT_DOUBLE_EQ(seal_view::monogramSize(c.side, 0), c.one) << c.side;
        EXPECT_DOUBLE_EQ(seal_view::monogramSize(c.side, 1), c.one) << c.side;
        EXPECT_DOUBLE_EQ(seal_view::monogramSize(c.side, 2), c.two) << c.side;
    }
}

TEST(SealView, DrawsPigmentDotAndBadges) {
    DesignSystem::shared();
    Gtk::Window window;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 16);
    row->set_margin(16);
    auto* plain = Gtk::make_managed<Seal>(SealPigment::madder, seal_view::Options{.monogram = "At", .size = 28});
    auto* calling = Gtk::make_managed<Seal>(SealPigment::cerulean,
                                            seal_view::Options{.monogram = "B", .size = 28, .state = SealState::needsYou});
    auto* done = Gtk::make_managed<Seal>(SealPigment::rawUmber,
                                         seal_view::Options{.monogram = "C", .size = 28, .state = SealState::done});
    auto* failed = Gtk::make_managed<Seal>(SealPigment::rawUmber,
                                           seal_view::Options{.monogram = "D", .size = 28, .state = SealState::failed});
    for (auto* seal : {plain, calling, done, failed}) row->append(*seal);
    window.set_child(*row);
    window.present();
    // failed is the last in the row, so once it has its width the others have been placed too.
    ASSERT_TRUE(runUntil([&] { return failed->get_mapped() && failed->get_width() == 28; }));
    ASSERT_TRUE(testing::laidOutAndDrawn(*failed));
    // Renders the widget by itself, so x and y count from the seal's own top left corner: the dot
    // is sampled at the top right, the badges at the bottom right.
    auto pixel = [](Gtk::Widget& widget, int x, int y) { return render(widget).premultiplied(x, y); };
    EXPECT_EQ(pixel(*plain, 4, 22), premultiplied(seal_pigment::rgba(SealPigment::madder))) << "pigment below the sheen";
    EXPECT_EQ(pixel(*calling, 26, 2), premultiplied(vesk_color::value(VeskColor::Token::needsYou, {})));
    EXPECT_EQ(pixel(*done, 26, 23), premultiplied(VeskRGBA::hex(0x2F8A60)));
    EXPECT_EQ(pixel(*failed, 23, 26), premultiplied(VeskRGBA::hex(0xB83A4B)));
    render(*row, screenshotPath("seals.png"));
}

TEST(SealView, AMarkThatGoesFadesOutOverTheSeal) {
    DesignSystem::shared();
    Gtk::Window window;
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 16);
    row->set_margin(16);
    auto* done = Gtk::make_managed<Seal>(SealPigment::rawUmber,
                                         seal_view::Options{.monogram = "C", .size = 28, .state = SealState::done});
    auto* calling = Gtk::make_managed<Seal>(
        SealPigment::cerulean, seal_view::Options{.monogram = "B", .size = 28, .state = SealState::needsYou});
    // The same seals with no mark, as they should end.
    auto* plainDone = Gtk::make_managed<Seal>(SealPigment::rawUmber, seal_view::Options{.monogram = "C", .size = 28});
    auto* plainCalling =
        Gtk::make_managed<Seal>(SealPigment::cerulean, seal_view::Options{.monogram = "B", .size = 28});
    for (auto* seal : {done, calling, plainDone, plainCalling}) row->append(*seal);
    window.set_child(*row);
    window.present();
    const auto badge = premultiplied(VeskRGBA::hex(0x2F8A60));
    const auto needsYou = premultiplied(vesk_color::value(VeskColor::Token::needsYou, {}));
    // Waits for the marks' full colours, not just for a size: the marks must have finished
    // arriving before they are told to leave.
    ASSERT_TRUE(runUntil([&] {
        return plainCalling->get_width() == 28 && render(*done).premultiplied(26, 23) == badge &&
               render(*calling).premultiplied(26, 2) == needsYou;
    })) << "the badge and the dot drawn";
    // Both go plain: each mark is still drawn as it leaves, then the seal shows its pigment alone.
    const auto pigment = render(*plainDone).premultiplied(26, 23);
    // The plain seal's rounded corner leaves this pixel less than opaque, so a dot over it shows
    // as a higher alpha.
    const auto corner = render(*plainCalling).premultiplied(26, 2);
    for (auto* seal : {done, calling}) seal->setState(SealState::plain);
    // Both flags stay set once a frame has shown the mark. Marks dropped at once would leave them
    // false, even though the final pixels would be right.
    bool badgeLeaving = false, dotLeaving = false;
    ASSERT_TRUE(runUntil(
        [&] {
            // The alpha check keeps an empty rendering from passing for a badge.
            const auto badgeAt = render(*done).premultiplied(26, 23);
            badgeLeaving = badgeLeaving || (badgeAt[3] > 0 && badgeAt != pigment);
            dotLeaving = dotLeaving || render(*calling).premultiplied(26, 2)[3] > corner[3];
            // Ends the wait only when both seals have finished, so the comparisons after it see
            // the final state.
            return !done->marks().transitioning() && !calling->marks().transitioning();
        },
        5000));
    EXPECT_TRUE(badgeLeaving) << "the badge fading out";
    EXPECT_TRUE(dotLeaving) << "the dot shrinking away";
    EXPECT_EQ(render(*done).premultiplied(26, 23), pigment);
    EXPECT_EQ(render(*calling).premultiplied(26, 2), corner);
}

TEST(SealView, AZoomedSealIsDrawnFromTheZoomsOwnPixels) {
    // Under a zoom a seal's edges are the drawing's own at that many pixels a point, not a texture of
    // the unzoomed seal stretched or squeezed.
    DesignSystem::shared();
    const seal_view::Options options{.size = 14};
    for (const double zoom : {2.0, 1.5, 0.5}) {
        Gtk::Window window;
        auto* zoomed = Gtk::make_managed<Gtk::Fixed>();
        // Room for the scaled seal in whole pixels: 28, 21 and 7 for the three zooms.
        const int side = static_cast<int>(std::ceil(14 * zoom));
        zoomed->set_size_request(side, side);
        auto* seal = Gtk::make_managed<Seal>(SealPigment::madder, options);
        zoomed->put(*seal, 0, 0);
        // A null transform stands for the identity. The Fixed keeps its own reference, so the one
        // made here is released right after.
        GskTransform* scaling = gsk_transform_scale(nullptr, static_cast<float>(zoom), static_cast<float>(zoom));
        gtk_fixed_set_child_transform(zoomed->gobj(), seal->gobj(), scaling);
        gsk_transform_unref(scaling);
        window.set_child(*zoomed);
        window.present();
        // The transform changes only how the child is drawn; its allocated width stays 14 at every
        // zoom.
        ASSERT_TRUE(runUntil([&] { return seal->get_mapped() && seal->get_width() == 14; }));
        const Rendered drawn = render(*zoomed);

        // The expected picture: the same drawing code run straight into an image through a cairo
        // context with the same scale.
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
        cairo_t* cairo = cairo_create(image);
        cairo_scale(cairo, zoom, zoom);
        seal_view::draw(cairo, SealPigment::madder, options);
        cairo_destroy(cairo);
        // Cairo may still hold back drawing; the flush has to come before the bytes are read.
        cairo_surface_flush(image);
        int worst = 0;
        // Rows can be padded, so the step from one to the next comes from cairo and not from side
        // * 4.
        const int stride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const std::uint8_t* expected = cairo_image_surface_get_data(image) + y * stride + x * 4;
                const auto got = drawn.premultiplied(x, y);
                // On a little-endian machine cairo stores blue, green, red, alpha, while the
                // rendering gives red first. So channel 0 is compared with byte 2 and channel 2
                // with byte 0; green and alpha keep their places.
                for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(got[c] - expected[c == 3 ? 3 : 2 - c]));
            }
        }
        cairo_surface_destroy(image);
        // Two steps out of 255 are allowed for rounding between the two ways of drawing.
        EXPECT_LE(worst, 2) << "zoom " << zoom;
    }
}

TEST(ActivityRing, GeometryGlowAndBreath) {
    struct Case {
        double seal, outset, radius;
    };
    // The radius includes the outset: for 16 it is 0.27 * 16 + 3 = 7.32, while the larger seals
    // get whole numbers. The outset itself goes from 3 to 4 between sides 19 and 22.
    for (const Case& c : std::vector<Case>{{16, 3, 0.27 * 16 + 3}, {18, 3, 8}, {19, 3, 8}, {22, 4, 9}, {28, 4, 11}, {32, 4, 13}}) {
        const auto g = activity_ring::geometry(c.seal);
        EXPECT_DOUBLE_EQ(g.outset, c.outset) << c.seal;
        EXPECT_DOUBLE_EQ(g.radius, c.radius) << c.seal;
    }
    using State = ActivityRing::State;
    struct Breath {
        State state;
        bool moving;
        double time, ring, glow;
    };
    // Without motion a running ring holds fixed values, and a quiet one stays dim with no glow. In
    // motion a breath rises for 1.6 seconds and falls for 1.6; at 0.8 both values are half way,
    // the ring at (0.7 + 1) / 2 = 0.85 and the glow at (0.45 + 0.9) / 2 = 0.675.
    for (const Breath& c : std::vector<Breath>{{State::running, false, 0.8, 1, 0.7},
                                               {State::quiet, true, 0.8, 0.45, 0},
                                               {State::running, true, 0, 0.7, 0.45},
                                               {State::running, true, 0.8, 0.85, 0.675},
                                               {State::running, true, 1.6, 1, 0.9},
                                               {State::running, true, 3.2, 0.7, 0.45}}) {
        const auto shown = ActivityRing::breathing(c.state, c.moving, c.time);
        EXPECT_NEAR(shown.ring, c.ring, 1e-6) << c.time;
        EXPECT_NEAR(shown.glow, c.glow, 1e-6) << c.time;
    }

    // The glow of a 22-point seal: clear inside the box, brightest just outside it, fading away.
    const VeskRGBA glow = VeskRGBA::hex(0xF0B865);
    // The box is the seal with its outset on both sides, 22 + 2 * 4 = 30, and 18 pixels around it
    // leave room for the glow: 18 + 30 + 18 = 66. The radius 9 is the one geometry gives for 22.
    auto texture = GlowImages::image(66, 66, {18, 18, 30, 30}, 9, glow, 1);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->get_width(), 66);
    std::vector<std::uint8_t> bytes(66 * 66 * 4);
    texture->download(bytes.data(), 66 * 4);
    // Each pixel takes four bytes with alpha last. The box's top edge is at y = 18, so 19 is just
    // inside it and 16 just outside.
    auto alpha = [&](int x, int y) { return bytes[(y * 66 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(33, 33), 0);
    EXPECT_EQ(alpha(33, 19), 0) << "inside the box's edge";
    EXPECT_GT(alpha(33, 16), alpha(33, 8));
    EXPECT_GT(alpha(33, 8), alpha(33, 0));
    // Comparing the pointers shows that equal arguments return the stored texture and not a new
    // one of the same look.
    EXPECT_EQ(GlowImages::image(66, 66, {18, 18, 30, 30}, 9, glow, 1), texture) << "drawn once";
    EXPECT_FALSE(GlowImages::image(0, 66, {18, 18, 30, 30}, 9, glow, 1)) << "empty size";
}

TEST(ActivityRing, GlowCacheEmptiesBeyondItsLimit) {
    const VeskRGBA glow = VeskRGBA::hex(0xF0B865);
    // Starts from whatever earlier tests left in the cache. The width grows with the count, so
    // each call asks for an image not yet made in this loop.
    while (GlowImages::count() <= GlowImages::kLimit) {
        GlowImages::image(8 + GlowImages::count(), 8, {2, 2, 4, 4}, 1, glow, 1);
        // Without this a cache that stored nothing would keep the loop running forever.
        if (GlowImages::count() == 0) break;
    }
    // The cache may go one past its limit; it is the next new image that empties it, after which
    // that image is the only entry.
    ASSERT_EQ(GlowImages::count(), GlowImages::kLimit + 1);
    GlowImages::image(7, 7, {2, 2, 3, 3}, 1, glow, 1);
    EXPECT_EQ(GlowImages::count(), 1u);
}

TEST(SealMarks, TransitionsGrowFadeAndOnlyFadeWhenReduced) {
    using Mark = SealMarks::Mark;
    struct Case {
        Mark mark;
        bool entering;
        double t;
        bool reduced;
        double opacity, scale;
    };
    // A time of 5 seconds stands for a finished transition. The dot only changes size, the badge
    // fades and grows from 0.6, and the ring fades in at full size but shrinks to 0.6 as it
    // leaves. With reduced motion the scale stays 1 and only the opacity changes, within 0.15
    // seconds.
    for (const Case& c : std::vector<Case>{
             {Mark::dot, true, 0, false, 1, 0.01},
             {Mark::dot, true, 5, false, 1, 1},
             {Mark::dot, false, 5, false, 1, 0.01},
             {Mark::badge, true, 0, false, 0, 0.6},
             {Mark::badge, true, 5, false, 1, 1},
             {Mark::ring, true, 0, false, 0, 1},
             {Mark::ring, false, 0.18, false, 0, 0.6},
             {Mark::ring, false, 0, false, 1, 1},
             {Mark::dot, true, 0, true, 0, 1},
             {Mark::badge, false, 0.15, true, 0, 1},
             {Mark::ring, true, 0.15, true, 1, 1},
         }) {
        const auto shown = SealMarks::presence(c.mark, c.entering, c.t, c.reduced);
        EXPECT_NEAR(shown.opacity, c.opacity, 1e-3) << int(c.mark) << c.entering << c.t << c.reduced;
        EXPECT_NEAR(shown.scale, c.scale, 1e-3) << int(c.mark) << c.entering << c.t << c.reduced;
    }
}

TEST(SealMarks, RunningSealWearsTheRingUntilItNeedsYou) {
    DesignSystem::shared();
    Gtk::Window window;
    Gtk::Box box, inner;
    // The 66 wide ring widget reaches (66 - 22) / 2 = 22 points past the seal on each side, so a
    // margin of 30 keeps it inside the rendered box.
    inner.set_margin(30);
    auto* seal = Gtk::make_managed<Seal>(SealPigment::cobaltTeal,
                                         seal_view::Options{.monogram = "R", .size = 22, .state = SealState::running});
    inner.append(*seal);
    box.append(inner);
    window.set_child(box);
    window.present();
    ASSERT_TRUE(runUntil([&] { return seal->get_width() == 22 && seal->marks().ring(); }));
    // The result is not checked here, so that a timeout is reported by the next line with the
    // width it found.
    runUntil([&] { return seal->marks().ring()->get_width() == 66; }, 20000);
    EXPECT_EQ(seal->marks().ring()->get_width(), 66);
    double x = 0, y = 0;
    // The ring lies outside the seal, so the whole box is rendered and the seal's place in it is
    // needed to find the pixels.
    seal->translate_coordinates(box, 0, 0, x, y);
    // The ring's path: 4.75 points outside the seal, 1.5 wide.
    const auto before = render(box, screenshotPath("seal-running.png"));
    // 11 is the middle of the 22 wide seal, and 5 above its top edge falls on the ring's line.
    EXPECT_GT(before.premultiplied(int(x) + 11, int(y) - 5)[3], 60) << "ring above the seal";

    seal->setState(SealState::needsYou);
    // ring() stays set while the ring fades out and turns empty only once it is gone.
    ASSERT_TRUE(runUntil([&] { return !seal->marks().ring(); }, 3000)) << "the ring leaves";
    ASSERT_TRUE(testing::laidOutAndDrawn(box));
    const auto after = render(box, screenshotPath("seal-needs-you.png"));
    EXPECT_LT(after.premultiplied(int(x) + 11, int(y) - 5)[3], 10);
    EXPECT_TRUE(close(after.premultiplied(int(x) + 20, int(y) + 1), premultiplied(vesk_color::value(VeskColor::Token::needsYou, {}))));
}

TEST(SealMarks, AManagedRunningSealLetsGoOfItsRingWhenItGoes) {
    DesignSystem::shared();
    // Counts GTK's warnings with this text, so it has to be in place before the seal is destroyed.
    GtkWarnings finalizedWithChildren("still has children");
    Gtk::Window window;
    Gtk::Box box;
    auto* seal = Gtk::make_managed<Seal>(SealPigment::madder, seal_view::Options{.monogram = "R", .size = 22, .state = SealState::running});
    box.append(*seal);
    window.set_child(box);
    window.present();
    ASSERT_TRUE(runUntil([&] { return seal->get_width() == 22; }));
    box.remove(*seal);  // the last reference: GTK disposes and finalizes it
    // Lets work still queued by the removal run, so a late warning is counted as well.
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_EQ(finalizedWithChildren.count(), 0);
}

}  // namespace
}  // namespace vesk::testing
