// Keys in the band layout, pressed on the keyboard.
#include <gtest/gtest.h>

#include "app/shell/browser_windows.h"
#include "app/shell/main_menu.h"
#include "app/shell/shell_fixture.h"
#include "app/shell/vesk_window.h"
#include "support/rendering.h"
#include "support/xdotool.h"
#include "ui/band/band_view.h"

namespace vesk {
namespace {

using testing::runUntil;

class BandKeys : public testing::ShellFixture {};

TEST_F(BandKeys, CtrlLOpensTheAddressFieldAtOnceWhenTheSelectedTabIsScrolledAway) {
    std::vector<std::string> titles;
    for (int i = 0; i < 30; ++i) titles.push_back("Page " + std::to_string(i));
    writeSession({titles});
    auto delegate = makeDelegate();
    MainMenu menu(testing::testApplication(), *delegate);
    delegate->activate();
    auto entry = delegate->windows().entries().front();
    BrowserModel& browser = *entry->model;
    browser.setTabLayout(TabLayout::horizontal);
    entry->window->present();
    ASSERT_TRUE(runUntil([&] { return entry->window->get_mapped() && entry->window->rootView(); }));
    BandView& band = entry->window->rootView()->bandView();
    browser.select(browser.tabs.get().front());
    auto adjustment = band.scroller().get_hadjustment();
    ASSERT_TRUE(runUntil([&] { return adjustment->get_upper() > adjustment->get_page_size() + 200; })) << "the band scrolls";
    ASSERT_TRUE(runUntil([&] { return adjustment->get_value() == 0; }));
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    ASSERT_TRUE(testing::paintedFrames(*entry->window));

    browser.openLocation();  // what Ctrl+L runs
    auto editing = [&] {
        for (auto* field : testing::all<AddressField>(band))
            if (field->editor().isEditing.get() && field->editor().text().has_focus()) return true;
        return false;
    };
    EXPECT_TRUE(runUntil(editing)) << "one press opens the field, in view";
    BandTab* tab = band.tabView(browser.tabs.get().front()->id());
    ASSERT_TRUE(tab);
    EXPECT_TRUE(runUntil([&] {
        double x = 0, y = 0;
        tab->translate_coordinates(band.scroller(), 0, 0, x, y);
        return x >= 0 && x + tab->get_width() <= band.scroller().get_width();
    })) << "the selected tab scrolls into view with its field";
    entry->window->set_visible(false);
    delegate->shutdown();
}

}  // namespace
}  // namespace vesk
