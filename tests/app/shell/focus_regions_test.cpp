// Tab and Shift+Tab go round the window's regions, and the arrow keys move in the wall's tab list,
// pressed on the keyboard in a window of many tabs.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/shell/browser_windows.h"
#include "app/shell/main_menu.h"
#include "app/shell/shell_fixture.h"
#include "app/shell/vesk_window.h"
#include "support/rendering.h"
#include "support/xdotool.h"
#include "ui/design/appearance_settings.h"
#include "ui/startpage/start_card_rows.h"
#include "ui/wall/pin_tile.h"
#include "ui/wall/tab_list.h"
#include "ui/wall/tab_row.h"
#include "ui/wall/wall_view.h"
#include "ui/wall/window_root_view.h"

namespace vesk {
namespace {

using testing::runUntil;

class FocusRegions : public testing::ShellFixture {
protected:
    enum class Region { none, wall, strip, page, panel, elsewhere };

    std::unique_ptr<VeskAppDelegate> delegate;
    std::unique_ptr<MainMenu> menu;
    std::shared_ptr<BrowserWindows::Entry> entry;

    // A window of 54 pages with two links each, the first shown.
    void launch() {
        std::vector<std::string> titles;
        for (int i = 0; i < 54; ++i) titles.push_back("Page " + std::to_string(i));
        writeSession({titles});
        for (const auto& title : titles)
            testing::writeFile(folder / (title + ".html"),
                               "<title>" + title + "</title><a href='#one'>One</a> <a href='#two'>Two</a>");
        delegate = makeDelegate();
        menu = std::make_unique<MainMenu>(testing::testApplication(), *delegate);
        delegate->activate();
        entry = delegate->windows().entries().front();
        entry->window->set_default_size(1200, 800);
        entry->window->present();
        ASSERT_TRUE(runUntil([&] { return entry->window->get_mapped() && entry->window->rootView(); }));
        BrowserModel& browser = *entry->model;
        ASSERT_TRUE(runUntil([&] { return browser.active() && !browser.active()->loading.get(); }, 10000));
    }

    void TearDown() override {
        if (entry) entry->window->set_visible(false);
        if (delegate) delegate->shutdown();
    }

    Gtk::Widget* focus() const { return entry->window->get_focus(); }

    // The window as it stands, light and dark, when pictures are asked for.
    void pictures(const std::string& name) {
        if (testing::screenshotPath(name + "-light.png").empty()) return;
        for (bool dark : {false, true}) {
            AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
            ASSERT_TRUE(testing::laidOutAndDrawn(*entry->window));
            testing::render(*entry->window, testing::screenshotPath(name + (dark ? "-dark.png" : "-light.png")));
        }
        AppearanceSettings::shared().setOverride(std::nullopt);
    }

    Region regionOf(Gtk::Widget* widget) const {
        if (!widget) return Region::none;
        WindowRootView& root = *entry->window->rootView();
        if (widget->is_ancestor(root.wallView())) return Region::wall;
        if (widget->is_ancestor(root.panelSlot())) return Region::panel;
        if (std::string(G_OBJECT_TYPE_NAME(widget->gobj())) == "WebKitWebView") return Region::page;
        if (root.card() && widget->is_ancestor(*root.card())) return Region::strip;
        return Region::elsewhere;
    }

    // Presses `key` and answers where the focus went; it must stay on something shown.
    Gtk::Widget* press(const std::string& key) {
        Gtk::Widget* before = focus();
        testing::xdotoolLive(*entry->window, "key " + key);
        runUntil([&] { return focus() != before; }, 1000);  // a link inside the page keeps the view focused
        EXPECT_TRUE(testing::paintedFrames(*entry->window));
        Gtk::Widget* now = focus();
        EXPECT_TRUE(now && now->get_mapped()) << key << " leaves the focus on nothing shown";
        return now;
    }

    // The regions one key walks through from the address field until it is back there.
    struct Round {
        std::vector<Region> regions;  // each region once, in the order reached
        int rows = 0;                 // stops on the rows of the wall's list
        bool back = false;            // the focus came back to the address field
    };
    Round walk(const std::string& key) {
        AddressField* field = editLocation(*entry->window, *entry->model);
        EXPECT_TRUE(field);
        Round round;
        if (!field) return round;
        Gtk::Widget* start = focus();
        for (int i = 0; i < 40 && !round.back; ++i) {
            Gtk::Widget* now = press(key);
            if (!now) break;
            if (dynamic_cast<TabRowView*>(now)) ++round.rows;
            Region region = regionOf(now);
            if (round.regions.empty() || round.regions.back() != region) round.regions.push_back(region);
            // The field's own buttons (the star, the zoom level) are stops of the strip.
            round.back = now == start || (now->is_ancestor(*field) && dynamic_cast<Gtk::Text*>(now));
        }
        return round;
    }
};

TEST_F(FocusRegions, TabAndShiftTabGoRoundTheRegionsWithOneStopForTheTabList) {
    launch();
    struct Case {
        const char* key;
        std::vector<Region> regions;
    };
    Case cases[] = {
        {"Tab", {Region::strip, Region::page, Region::wall, Region::strip}},
        {"shift+Tab", {Region::strip, Region::wall, Region::page, Region::strip}},
    };
    for (const auto& each : cases) {
        Round round = walk(each.key);
        EXPECT_TRUE(round.back) << each.key << " comes back round to the address field";
        EXPECT_EQ(round.regions, each.regions) << each.key;
        EXPECT_EQ(round.rows, 1) << each.key << ": the list of 54 tabs is one stop";
    }
}

TEST_F(FocusRegions, TheArrowKeysMoveAlongTheTabList) {
    launch();
    BrowserModel& browser = *entry->model;
    const auto tabs = browser.orderedTabs();
    ASSERT_GE(tabs.size(), 3u);
    browser.select(tabs[1]);
    ASSERT_TRUE(editLocation(*entry->window, browser));
    TabRowView* row = nullptr;
    for (int i = 0; i < 40 && !row; ++i) row = dynamic_cast<TabRowView*>(press("shift+Tab"));
    ASSERT_TRUE(row) << "Shift+Tab reaches the list";
    auto focusedTab = [&]() -> std::string {
        auto* shown = dynamic_cast<TabRowView*>(focus());
        return shown ? shown->tab()->id() : "";
    };
    EXPECT_EQ(focusedTab(), tabs[1]->id()) << "the list is entered at the selected tab";
    press("Down");
    EXPECT_EQ(focusedTab(), tabs[2]->id());
    press("Up");
    press("Up");
    EXPECT_EQ(focusedTab(), tabs[0]->id());
    EXPECT_EQ(browser.active(), tabs[1]) << "moving along the list selects nothing";
    // Far down the list the rows are built as the focus reaches them.
    // A busy machine may build a row after its key's wait is over: the focus then gets there late.
    for (std::size_t i = 1; i < tabs.size(); ++i) press("Down");
    EXPECT_TRUE(runUntil([&] { return focusedTab() == tabs.back()->id(); }, 10000)) << focusedTab();
    press("Down");
    EXPECT_EQ(focusedTab(), tabs.back()->id()) << "the focus stays at the end";
}

// A pinned tab's tile and the start page's tab rows are stops of Tab; Return shows their tab.
TEST_F(FocusRegions, PinnedTilesAndTheStartPagesTabRowsAreStops) {
    launch();
    BrowserModel& browser = *entry->model;
    TabPointer pinned = browser.orderedTabs()[3];
    browser.togglePin(pinned);
    auto reach = [&]<class Stop>(const char* key, Stop*) -> Stop* {
        for (int i = 0; i < 40; ++i)
            if (auto* stop = dynamic_cast<Stop*>(press(key))) return stop;
        return nullptr;
    };
    for (const char* key : {"Tab", "shift+Tab"}) {
        ASSERT_TRUE(editLocation(*entry->window, browser));
        PinTile* tile = reach(key, static_cast<PinTile*>(nullptr));
        ASSERT_TRUE(tile) << key << " reaches the pinned tile";
        EXPECT_EQ(tile->tab(), pinned);
    }
    pictures("pin-tile-focus");
    press("Return");
    EXPECT_TRUE(runUntil([&] { return browser.active() == pinned; })) << "Return shows the pinned tab";

    // The start page lists the window's tabs on its cards.
    browser.newTab();
    ASSERT_TRUE(runUntil([&] { return testing::firstMapped<StartTabRowView>(*entry->window) != nullptr; }, 10000));
    ASSERT_TRUE(editLocation(*entry->window, browser));
    StartTabRowView* row = reach("Tab", static_cast<StartTabRowView*>(nullptr));
    ASSERT_TRUE(row) << "Tab reaches a tab row of the start page";
    TabPointer listed = row->tab();
    pictures("start-row-focus");
    press("Return");
    EXPECT_TRUE(runUntil([&] { return browser.active() == listed; })) << "Return shows the row's tab";
}

}  // namespace
}  // namespace vesk
