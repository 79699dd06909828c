/*
 * Checks the setting that ties one tab layout to a stored preference and to the open browser
 * windows. It starts from the stored string; choosing a layout passes it on to the windows and
 * into preferences, while reload() takes up a layout that a window switched to by itself. The
 * tests that need windows call open() before they make the setting.
 */
#include <gtest/gtest.h>

#include "core/files/preferences.h"
#include "core/settingsscreen/tab_layout_setting.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;

class TabLayoutSettingTest : public ::testing::Test {
protected:
    TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    std::vector<std::shared_ptr<BrowserModel>> windows;
    int writes = 0;

    void open(int count) {
        for (int i = 0; i < count; ++i) {
            BrowserModel::Options options;
            options.preferences = &preferences;
            windows.push_back(BrowserModel::make(std::move(options)));
        }
        // The key is cleared before the counter is connected, so nothing that happens while the
        // windows are made counts as a write.
        preferences.remove(TabLayoutSetting::kKey);
        // The comparison adds 1 for this key and 0 for another.
        preferences.changed().connect([this](const std::string& key) { writes += key == TabLayoutSetting::kKey; });
    }
    TabLayoutSetting setting() {
        // Hands over a copy of the window list as it stands at each call. The lambda holds the
        // fixture, so the setting must not outlive it.
        return TabLayoutSetting([this] { return windows; }, &preferences);
    }
    std::vector<TabLayout> layouts() const {
        std::vector<TabLayout> out;
        for (const auto& each : windows) out.push_back(each->tabLayout.get());
        return out;
    }
};

TEST_F(TabLayoutSettingTest, StartsHorizontalOnlyForTheExactStoredString) {
    struct Case {
        std::optional<std::string> stored;
        TabLayout start;
    };
    for (const Case& each : std::vector<Case>{{std::nullopt, TabLayout::vertical},
                                              {"horizontal", TabLayout::horizontal},
                                              {"Horizontal", TabLayout::vertical},
                                              {"vertical", TabLayout::vertical}}) {
        // The cases share one preferences object, so the case with nothing stored has to remove
        // the previous value.
        each.stored ? preferences.set(TabLayoutSetting::kKey, *each.stored)
                    : preferences.remove(TabLayoutSetting::kKey);
        auto made = setting();
        EXPECT_EQ(made.layout().get(), each.start) << each.stored.value_or("(none)");
        // No windows are open in this test, so reload() has no layout to follow and must keep the
        // one it started with.
        made.reload();
        EXPECT_EQ(made.layout().get(), each.start) << "reload leaves a start it cannot read";
    }
}

TEST_F(TabLayoutSettingTest, ChoosingALayoutSwitchesTheWindowsThatDifferAndStoresIt) {
    open(3);
    windows[1]->tabLayout.set(TabLayout::horizontal);
    int thirdChanges = 0;
    windows[1]->tabLayout.changed().connect([&] { ++thirdChanges; });
    auto made = setting();

    // open() removed the key, so the setting starts vertical and this choice changes nothing.
    made.setLayout(TabLayout::vertical);
    EXPECT_EQ(writes, 0) << "the layout already chosen touches nothing";

    made.setLayout(TabLayout::horizontal);
    EXPECT_EQ(layouts(), std::vector<TabLayout>(3, TabLayout::horizontal));
    // Zero over both calls: choosing vertical did not pull this window over, and choosing
    // horizontal skipped it because it already had that layout.
    EXPECT_EQ(thirdChanges, 0);
    EXPECT_EQ(preferences.get<std::string>(TabLayoutSetting::kKey, ""), "horizontal");
}

TEST_F(TabLayoutSettingTest, ReloadFollowsAWindowThatSwitchedItselfAndLeavesTheOthers) {
    open(2);
    auto made = setting();
    windows[0]->setTabLayout(TabLayout::horizontal);
    made.reload();
    EXPECT_EQ(made.layout().get(), TabLayout::horizontal);
    // The second window stays vertical: reload() takes a layout in but does not hand it on.
    EXPECT_EQ(layouts(), (std::vector<TabLayout>{TabLayout::horizontal, TabLayout::vertical}));
}

}  // namespace
}  // namespace vesk
