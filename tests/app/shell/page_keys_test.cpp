// Keys other browsers have for a page, pressed for real in a managed window.
#include <gtest/gtest.h>

#include "app/shell/main_menu.h"
#include "app/shell/vesk_window.h"
#include "shell_fixture.h"
#include "support/window_manager.h"
#include "support/xdotool.h"

namespace vesk {
namespace {

using testing::runUntil;

class PageKeys : public testing::ShellFixture {};

TEST_F(PageKeys, CtrlUShowsThePagesSourceInANewTabAfterIt) {
    testing::WindowManager manager;
    ASSERT_TRUE(manager.running) << "openbox did not start";
    writeSession({{"Alpha", "Beta"}});
    auto delegate = makeDelegate();
    MainMenu menu(testing::testApplication(), *delegate);
    delegate->startup();
    delegate->activate();
    auto entry = delegate->windows().entries().front();
    BrowserModel& browser = *entry->model;
    ASSERT_TRUE(testing::waitUntilViewable(*entry->window));
    TabPointer alpha = browser.active();
    ASSERT_TRUE(runUntil([&] { return alpha->title.get() == "Alpha" && !alpha->loading.get(); }, 20000));
    std::size_t placed = 1;  // after the page, and after a source of it opened before
    for (const char* keys : {"ctrl+u", "ctrl+alt+u"}) {
        browser.select(alpha);
        auto before = browser.orderedTabs().size();
        testing::xdotoolLive(*entry->window, std::string("key ") + keys);
        ASSERT_TRUE(runUntil([&] { return browser.orderedTabs().size() == before + 1; }, 20000)) << keys;
        TabPointer source = browser.active();
        EXPECT_EQ(source->url.get(), "view-source:" + alpha->url.get()) << keys;
        EXPECT_EQ(source->title.get(), "Source of Alpha") << keys;
        EXPECT_EQ(browser.orderedTabs().at(placed++), source) << keys << ": right after its page";
    }
    delegate->shutdown();
}

}  // namespace
}  // namespace vesk
