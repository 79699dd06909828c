// The features' stylesheets stand over the design system's in the table's fixed order.

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "core/files/preferences.h"
#include "support/testing.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"

namespace vesk::testing {
namespace {

std::string colourRule(const char* colour) { return std::string(".vesk-table-order { color: ") + colour + "; }\n"; }

// Where two features set the same property, the later one of the table wins, though its views
// were made first; a feature's second rules change nothing; a regeneration builds the rules again.
TEST(FeatureStyles, TheTableOrderDecidesAndEachFeatureInstallsOnce) {
    DesignSystem::shared();
    Gtk::Window window;
    auto* label = Gtk::make_managed<Gtk::Label>("order");
    label->add_css_class("vesk-table-order");
    window.set_child(*label);
    window.present();
    ASSERT_TRUE(runUntil([&] { return label->get_mapped(); }));
    auto green = [&] {
        auto colour = label->get_style_context()->get_color();
        return colour.get_green() == 1 && colour.get_red() == 0 && colour.get_blue() == 0;
    };

    // The design system keeps the rules for the rest of the run: they own what they count.
    auto builds = std::make_shared<int>(0);
    DesignSystem::install(FeatureStyles::toasts, [builds] {
        ++*builds;
        return colourRule("#00FF00");
    });
    DesignSystem::install(FeatureStyles::wall, [] { return colourRule("#FF0000"); });
    EXPECT_TRUE(runUntil(green));

    auto second = std::make_shared<int>(0);
    DesignSystem::install(FeatureStyles::toasts, [second] {
        ++*second;
        return colourRule("#0000FF");
    });
    EXPECT_EQ(*builds, 1);

    Preferences::shared().set(DesignSystem::kTextScaleKey, 1.2);
    EXPECT_EQ(*builds, 2);
    Preferences::shared().remove(DesignSystem::kTextScaleKey);
    EXPECT_EQ(*builds, 3);
    EXPECT_EQ(*second, 0) << "a feature's second rules are never built";
    EXPECT_TRUE(runUntil(green)) << "the first rules of a feature stay";
}

// A table of sized rules writes each rule as the one-rule form does, in the table's order.
TEST(FeatureStyles, SizedTablesWriteTheirRulesInOrder) {
    EXPECT_EQ(css::sized({{".a", 12}, {".b label", 13.5, " font-weight: 600;"}}),
              css::sized(".a", 12) + css::sized(".b label", 13.5, " font-weight: 600;"));
    EXPECT_EQ(css::sized({}), "");
}

}  // namespace
}  // namespace vesk::testing
