// Text scale, type styles, elevation layers and the motion curves.

#include <cmath>

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "support/testing.h"
#include "ui/design/design_system.h"
#include "ui/design/metrics.h"
#include "ui/design/text_scale.h"

namespace vesk::testing {
namespace {

// Compares the arithmetic behind text sizes, type styles, shadows and animation with fixed
// numbers, and lays out one real label to see that the line height reaches GTK. The text factor is
// state shared by the whole process: Factor sets it for one scope and puts it back to 1, not to
// the value before, when the scope ends. The checks that don't name a factor count on it being 1,
// so code that changes it here should go through Factor.
struct Factor {
    explicit Factor(double value) { vesk_text_scale::setFactor(value); }
    ~Factor() { vesk_text_scale::setFactor(1); }
};

TEST(VeskTextScale, NormalisesScalesAndTitles) {
    struct Stored {
        double stored;
        double factor;
    };
    // Zero, negative and NaN count as unset and give 1. Other values go to the nearest tenth and
    // are then held between 0.9 and 1.3: 1.26 gives 1.3, 0.5 gives 0.9 and 7 gives 1.3.
    for (const Stored& c : std::vector<Stored>{{0, 1}, {-2, 1}, {std::nan(""), 1}, {1.34, 1.3}, {0.94, 0.9},
                                               {1.15, 1.2}, {1.26, 1.3}, {1.04, 1}, {0.5, 0.9}, {7, 1.3}}) {
        EXPECT_DOUBLE_EQ(vesk_text_scale::normalized(c.stored), c.factor) << c.stored;
    }
    struct Size {
        double size, factor, scaled;
    };
    // At factor 1 a size keeps its fraction, as 7.3 does. At the other factors the product is
    // rounded to a whole size: 13.5 * 1.1 = 14.85 gives 15, and 17 * 1.3 = 22.1 gives 22.
    for (const Size& c : std::vector<Size>{{13.5, 1, 13.5}, {7.3, 1, 7.3}, {13.5, 1.1, 15}, {17, 1.3, 22},
                                           {11, 0.9, 10}, {11.5, 1.2, 14}}) {
        EXPECT_DOUBLE_EQ(vesk_text_scale::pt(c.size, c.factor), c.scaled) << c.size << " at " << c.factor;
    }
    EXPECT_EQ(vesk_text_scale::title(1.3), "130%");
    EXPECT_EQ(vesk_text_scale::title(1.1), "110%");
}

TEST(VeskTextScale, FittingSizeStepsDownToSeven) {
    // No text fits a width of 0, so the size goes all the way down and stops at 7.
    EXPECT_DOUBLE_EQ(vesk_text_scale::pt(12, "12345", 0, Pango::Weight::NORMAL), 7);
    EXPECT_DOUBLE_EQ(vesk_text_scale::pt(7, "12345", 0, Pango::Weight::NORMAL), 7);
    EXPECT_DOUBLE_EQ(vesk_text_scale::pt(12, "1", 500, Pango::Weight::NORMAL), 12);
    double fitted = vesk_text_scale::pt(12, "1234567890", 50, Pango::Weight::SEMIBOLD);
    EXPECT_LT(fitted, 12);
    EXPECT_GT(fitted, 7);
}

TEST(VeskTextStyle, ChromeTypesAndCompensations) {
    auto serif = VeskTextStyle::displayXL.font(VeskChromeType::serif);
    EXPECT_EQ(serif.get_family(), "serif");
    auto sans = VeskTextStyle::displayXL.font(VeskChromeType::sans);
    EXPECT_EQ(sans.get_family(), "sans-serif");
    EXPECT_EQ(sans.get_weight(), Pango::Weight::SEMIBOLD);
    EXPECT_DOUBLE_EQ(VeskTextStyle::displayXL.letterSpacing(VeskChromeType::sans), -0.34 - 0.336);
    EXPECT_DOUBLE_EQ(VeskTextStyle::displayS.letterSpacing(VeskChromeType::sans), 0);
    VeskTextStyle italicSerif = VeskTextStyle::displayM;
    // Only the serif face keeps the italic; in sans the style comes out upright, with medium
    // weight in its place.
    italicSerif.italic = true;
    EXPECT_EQ(italicSerif.font(VeskChromeType::sans).get_weight(), Pango::Weight::MEDIUM);
    EXPECT_EQ(italicSerif.font(VeskChromeType::sans).get_style(), Pango::Style::NORMAL);
    EXPECT_EQ(italicSerif.font(VeskChromeType::serif).get_style(), Pango::Style::ITALIC);
    // Set last, so the checks above run at factor 1. Pango counts font sizes in units of
    // 1/PANGO_SCALE.
    Factor factor(1.2);
    EXPECT_EQ(VeskTextStyle::body.font(VeskChromeType::serif).get_size(), 16 * PANGO_SCALE);
    EXPECT_NE(VeskTextStyle::body.css(VeskChromeType::serif).find("font-size: 16px;"), std::string::npos);
}

TEST(VeskTextStyle, LineSpacingReachesTheLineHeightAndIsNeverNegative) {
    for (auto chrome : {VeskChromeType::serif, VeskChromeType::sans}) {
        double natural = vesk_text_scale::naturalLineHeight(VeskTextStyle::body.font(chrome));
        // The spacing is what the font's own line lacks of 20, held at 0 or more. These bounds
        // make sure the body font does lack some, or the subtraction below would not apply.
        ASSERT_GT(natural, 10);
        ASSERT_LT(natural, 20) << "the body font's own lines are shorter than its line height";
        EXPECT_NEAR(VeskTextStyle::body.lineSpacing(chrome), 20 - natural, 0.01);
        VeskTextStyle tight = VeskTextStyle::body;
        tight.lineHeight = 8;
        EXPECT_EQ(tight.lineSpacing(chrome), 0) << "taller lines of the font stay as they are";
        tight.lineHeight.reset();
        EXPECT_EQ(tight.lineSpacing(chrome), 0) << "no line height, no spacing";
        EXPECT_EQ(tight.css(chrome).find("line-height"), std::string::npos);
    }

    // Two lines of body text take two line heights.
    DesignSystem::shared();
    Gtk::Window window;
    Gtk::Label label("one\ntwo");
    label.add_css_class("vesk-body");
    window.set_child(label);
    window.present();
    ASSERT_TRUE(runUntil([&] { return label.get_height() > 0; }));
    EXPECT_NEAR(label.get_height(), 40, 1);
    // label is declared after window and so destroyed first; it is taken out while both still
    // exist.
    window.unset_child();
}

TEST(VeskElevation, LayersPerAppearance) {
    const VeskAppearance linenDark{.dark = true, .wall = VeskWall::linen};
    EXPECT_TRUE(vesk_elevation::shadows(VeskElevation::e0, {}).empty());
    EXPECT_EQ(vesk_elevation::css(VeskElevation::e0, {}), "none");
    // The wall levels keep light linen layers in dark mode; the paper levels turn dark.
    EXPECT_EQ(vesk_elevation::shadows(VeskElevation::cardOnWall, linenDark)[1].color, VeskRGBA::hex(0x3C2C14, 0.12));
    EXPECT_EQ(vesk_elevation::shadows(VeskElevation::e3, linenDark)[0].color, VeskRGBA::hex(0xE6EBF1, 0.13));
    auto label = vesk_elevation::shadows(VeskElevation::label, {});
    EXPECT_FALSE(label[0].isRing()) << "a y offset with blur 0 casts a shadow";
    EXPECT_TRUE(vesk_elevation::shadows(VeskElevation::e1, {})[0].isRing());
    auto darkCard = vesk_elevation::shadows(VeskElevation::cardOnWall, {.dark = true});
    ASSERT_EQ(darkCard.size(), 3u);
    EXPECT_TRUE(darkCard[1].inset);
    // Layers are written in the order shadows() returns them, as x, y, blur, spread and colour. A
    // ring has only a spread, here 0.5px.
    EXPECT_EQ(vesk_elevation::css(VeskElevation::cardOnWall, {.dark = true}),
              "0px 12px 34px 0px rgba(0,0,0,0.45), inset 0px 0.5px 0px 0px rgba(214,232,255,0.08), "
              "0px 0px 0px 0.5px rgba(0,0,0,0.6)");
}

TEST(VeskMotion, CurvesAndSprings) {
    struct Frame {
        const char* name;
        VeskAnimation animation;
        double t, progress, tolerance;
    };
    // Times are in seconds. hoverIn and dismiss are both sampled half way through 0.12 and mirror
    // each other: 0.6846 + 0.3154 = 1.
    for (const Frame& f : std::vector<Frame>{
             {"start", VeskMotion::hoverIn, 0, 0, 0},
             {"ease out is ahead at half time", VeskMotion::hoverIn, 0.06, 0.6846, 0.001},
             {"ease in is behind at half time", VeskMotion::dismiss, 0.06, 0.3154, 0.001},
             {"ease in-out is half way at half time", VeskMotion::reduced, 0.075, 0.5, 0.001},
             {"curves end at their duration", VeskMotion::route, 0.38, 1, 0},
             {"a spring starts at rest", VeskMotion::stamp, 0, 0, 0},
         }) {
        EXPECT_NEAR(f.animation.progress(f.t), f.progress, f.tolerance) << f.name;
    }
    // Samples two seconds in steps of a millisecond; a peak above 1 is how far a spring shoots
    // past its end.
    auto peak = [](const VeskAnimation& a) {
        double best = 0;
        for (double t = 0; t < 2; t += 0.001) best = std::max(best, a.progress(t));
        return best;
    };
    EXPECT_GT(peak(VeskMotion::stamp), 1.1) << "stamp overshoots visibly";
    EXPECT_GT(peak(VeskMotion::settle), 1.05);
    EXPECT_LT(peak(VeskMotion::toastIn), 1.01) << "toastIn barely does";
    EXPECT_NEAR(VeskMotion::panel.settlingTime(), 0.3, 0.15);
    EXPECT_EQ(VeskMotion::chosen(VeskMotion::toastIn, true), VeskMotion::reduced);
    EXPECT_EQ(VeskMotion::chosen(VeskMotion::toastIn, false), VeskMotion::toastIn);
}

}  // namespace
}  // namespace vesk::testing
