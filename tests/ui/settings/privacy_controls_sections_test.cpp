// The Privacy pane's HTTPS-Only and quit-clearing sections over preferences of their own, shown in a
// window of their own.

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "core/browsingdata/quit_clearing.h"
#include "core/files/preferences.h"
#include "core/httpsonly/https_only_mode.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/settings/privacy_controls_sections.h"

namespace vesk {
namespace {

using Kinds = BrowsingDataKinds;

TEST(PrivacyControlsSections, SwitchesWriteTheSettingsAndFollowThem) {
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    Gtk::Window window;
    auto* sections = Gtk::make_managed<PrivacyControlsSections>(preferences);
    window.set_default_size(560, 640);
    window.set_child(*sections);
    window.present();
    ASSERT_TRUE(testing::runUntil([&] { return sections->get_mapped(); }));
    EXPECT_TRUE(testing::showsLabel(*sections, "Clear history and website data when Vesk quits"));
    EXPECT_TRUE(testing::showsLabel(*sections, "HTTPS-Only Mode"));

    // Off by default; the kinds wait, greyed, until clearing at quit is on.
    EXPECT_FALSE(sections->httpsOnly().get_active());
    EXPECT_FALSE(sections->clearOnQuit().get_active());
    for (const auto& [kind, toggle] : sections->kindSwitches()) {
        EXPECT_EQ(toggle->get_active(), (quit_clearing::defaultKinds & kind) != 0) << kind;
        EXPECT_FALSE(toggle->get_sensitive()) << kind;
    }
    EXPECT_EQ(quit_clearing::kindsToClear(preferences), std::nullopt);
    EXPECT_TRUE(sections->reopensTabs().get_active());
    EXPECT_FALSE(sections->reopensTabs().get_sensitive());

    sections->httpsOnly().set_active(true);
    EXPECT_TRUE(preferences.get<bool>(HTTPSOnlyMode::key, false));
    sections->clearOnQuit().set_active(true);
    ASSERT_TRUE(testing::runUntil([&] { return sections->kindSwitches().front().second->get_sensitive(); }));
    for (const auto& [kind, toggle] : sections->kindSwitches()) {
        if (kind == Kinds::cache) toggle->set_active(false);
        if (kind == Kinds::downloadsList) toggle->set_active(true);
    }
    EXPECT_EQ(quit_clearing::kindsToClear(preferences),
              (Kinds{Kinds::history | Kinds::siteData | Kinds::downloadsList}));
    // Reopening the tabs is asked only while history goes.
    ASSERT_TRUE(sections->reopensTabs().get_sensitive());
    sections->reopensTabs().set_active(false);
    EXPECT_FALSE(preferences.get<bool>(quit_clearing::reopensTabsKey, true));
    for (const auto& [kind, toggle] : sections->kindSwitches())
        if (kind == Kinds::history) toggle->set_active(false);
    EXPECT_FALSE(sections->reopensTabs().get_sensitive());
    for (const auto& [kind, toggle] : sections->kindSwitches())
        if (kind == Kinds::history) toggle->set_active(true);

    if (!testing::screenshotPath("privacy-controls-light.png").empty()) {
        for (bool dark : {false, true}) {
            bool restyled = false;
            auto restyle = DesignSystem::shared().changed().connect([&] { restyled = true; });
            AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
            testing::runUntil([&] { return restyled; }, 2000);  // no change when already light
            restyle.disconnect();
            testing::screenshotScreen(*sections, dark ? "privacy-controls-dark.png" : "privacy-controls-light.png");
        }
        AppearanceSettings::shared().setOverride(std::nullopt);
    }

    // Set elsewhere (another window's pane): the switches follow.
    preferences.set(HTTPSOnlyMode::key, false);
    preferences.set(quit_clearing::enabledKey, false);
    ASSERT_TRUE(testing::runUntil(
        [&] { return !sections->httpsOnly().get_active() && !sections->clearOnQuit().get_active(); }));
    EXPECT_FALSE(sections->kindSwitches().front().second->get_sensitive());
    window.unset_child();
}

}  // namespace
}  // namespace vesk
