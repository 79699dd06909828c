// The dock's two buttons: which of the seven layouts fits a width, how the rest is shared, text
// scale and the locale's digit grouping.

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "core/wallscreen/dock_layout.h"

namespace vesk {
namespace {

// Fixed widths per character: labels 0.5 of the size, counts 0.6. Records what it measured.
class FixedMeasure : public DockTextMeasure {
public:
    double label(const std::string& text, double size) const override {
        asked.insert({text, size});
        return 0.5 * size * text.size();
    }
    double count(const std::string& text, double size) const override {
        asked.insert({text, size});
        return 0.6 * size * text.size();
    }
    mutable std::set<std::pair<std::string, double>> asked;
};

DockLayout layout(double width, std::optional<int> count, double scale = 1, std::string locale = "en_US") {
    FixedMeasure measure;
    return DockLayout::make(width, count, {measure, scale, locale});
}

// At scale 1: "Projects" 50, "History" 44, "123" 20 points wide.
TEST(DockLayout, PicksTheFirstCandidateThatFits) {
    struct Case {
        double width;
        std::optional<int> count;
        double padding, iconGap;
        bool icon, showsCount;
        double projects, history;
    };
    const Case cases[] = {
        {300, 123, 10, 8, true, true, 147, 147},            // wide: halves
        {212, 123, 10, 8, true, true, 119, 87},             // candidate 1 exactly, no leftover
        {211, 123, 8, 6, true, true, 113 + 5.5, 81 + 5.5},  // margins shrink before the count goes
        {190, 123, 6, 5, true, true, 108, 76},
        {189, 123, 10, 8, true, false, 93 + 1.5, 87 + 1.5},
        {166, 123, 6, 5, true, false, 82 + 1, 76 + 1},
        {163, 123, 8, 6, false, false, 78.5, 78.5},  // icons go last
        {132, std::nullopt, 8, 6, false, false, 66, 60},
        {131, 123, 6, 6, false, false, 62.5, 62.5},  // nothing fits: halves, bare
        {6, 123, 6, 6, false, false, 0, 0},
        {0, std::nullopt, 6, 6, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        DockLayout got = layout(c.width, c.count);
        EXPECT_EQ(got.padding, c.padding);
        EXPECT_EQ(got.iconGap, c.iconGap);
        EXPECT_EQ(got.projects, (DockLayout::Button{c.projects, c.icon, c.showsCount}));
        EXPECT_EQ(got.history, (DockLayout::Button{c.history, c.icon, false}));
        if (c.width > DockLayout::spacing) {
            EXPECT_DOUBLE_EQ(got.projects.width + got.history.width + DockLayout::spacing, c.width);
        }
    }
}

TEST(DockLayout, NoCountOrZeroOrNegativeNeverShowsOne) {
    for (std::optional<int> count : {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{-5}}) {
        FixedMeasure measure;
        DockLayout got = DockLayout::make(400, count, {measure, 1, "en_US"});
        EXPECT_FALSE(got.projects.showsCount);
        EXPECT_EQ(got.padding, 10);  // candidate 4
        EXPECT_TRUE(got.projects.showsIcon);
        EXPECT_EQ(measure.asked.size(), 2u);  // the two labels only
    }
}

TEST(DockLayout, TextScaleMeasuresLargerAndFallsToLaterCandidates) {
    FixedMeasure measure;
    DockLayout::make(250, 123, {measure, 1.3, "en_US"});
    EXPECT_TRUE(measure.asked.contains({"Projects", 16.5}));
    EXPECT_TRUE(measure.asked.contains({"123", 14.5}));
    EXPECT_EQ(layout(250, 123, 1).padding, 10);
    DockLayout scaled = layout(250, 123, 1.3);  // icons 19.5 wide push it to candidate 2
    EXPECT_EQ(scaled.padding, 8);
    EXPECT_TRUE(scaled.projects.showsCount);
    EXPECT_EQ(DockLayout::scaled(15, 1.3), 19.5);
    EXPECT_EQ(DockLayout::scaled(12.5, 1), 12.5);
    EXPECT_EQ(DockLayout::scaled(11, 1.1), 12);  // 12.1 to the nearest half
}

TEST(DockLayout, CountIsMeasuredWithTheLocalesGrouping) {
    for (auto [locale, text] : {std::pair{"en_US", "1,234"}, std::pair{"de_DE", "1.234"}}) {
        FixedMeasure measure;
        DockLayout::make(400, 1234, {measure, 1, locale});
        EXPECT_TRUE(measure.asked.contains({text, 11})) << locale;
    }
}

}  // namespace
}  // namespace vesk
