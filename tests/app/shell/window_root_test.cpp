// The browser window hosts the window root: the wall beside the page card, no system title bar,
// the wall's commands reach the root, the page strip runs under the window controls, and the window
// draws in light and dark.

#include <functional>

#include <gtest/gtest.h>
#include <gtkmm/settings.h>

#include "app/shell/main_menu.h"
#include "shell_fixture.h"
#include "support/rendering.h"
#include "ui/design/design_system.h"
#include "ui/pagestrip/page_strip.h"
#include "ui/wall/tab_list.h"
#include "ui/wall/wall_view.h"

namespace vesk {
namespace {

class BrowserWindowRoot : public testing::ShellFixture {};

TEST_F(BrowserWindowRoot, TheWallStandsBesideThePageAndFollowsItsCommands) {
    writeSession({{"Alpha", "Beta", ""}});
    auto delegate = makeDelegate();
    delegate->willFinishLaunching();
    delegate->didFinishLaunching();
    MainMenu menu(testing::testApplication(), *delegate);
    auto entry = delegate->windows().entries().front();
    VeskWindow& window = *entry->window;
    ASSERT_TRUE(testing::runUntil([&] { return window.rootView() && window.rootView()->layout() && window.rootView()->get_width() > 0; }));
    WindowRootView& root = *window.rootView();
    EXPECT_FALSE(window.get_titlebar()->get_visible()) << "no system title bar";
    auto layout = *root.layout();
    EXPECT_EQ(layout.wall, WindowLayout::Wall::full);
    double x = 0, y = 0;
    root.card()->translate_coordinates(root, 0, 0, x, y);
    EXPECT_EQ(x, layout.card.x);
    EXPECT_EQ(y, layout.card.y);
    EXPECT_TRUE(testing::runUntil([&] { return root.wallView().list().builtRows().size() >= 3; }))
        << "the new-tab row and the two pages";

    ASSERT_TRUE(testing::testApplication().lookup_action("toggleWall")->get_enabled());
    testing::testApplication().activate_action("toggleWall");
    EXPECT_FALSE(entry->model->sidebarVisible.get());
    EXPECT_TRUE(testing::runUntil([&] { return root.layout()->wall == WindowLayout::Wall::hidden; }));
    // With the wall hidden the window controls sit over the strip, which leads with the wall toggle.
    std::function<PageStrip*(Gtk::Widget&)> findStrip = [&](Gtk::Widget& widget) -> PageStrip* {
        if (auto* found = dynamic_cast<PageStrip*>(&widget)) return found;
        for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
            if (auto* found = findStrip(*child)) return found;
        }
        return nullptr;
    };
    PageStrip* strip = findStrip(window);
    ASSERT_TRUE(strip);
    EXPECT_GT(root.layout()->stripLeadingInset, 0);
    EXPECT_TRUE(testing::runUntil([&] { return strip->wallToggle().get_visible() && strip->wallToggle().get_mapped(); }));
    // The strip's paper and hairline run under the window controls at both ends; only its row makes room.
    EXPECT_EQ(strip->get_width(), root.card()->get_width());
    testing::spin(400);
    testing::render(root, testing::screenshotPath("browser-hidden-wall-light.png"));
    g_signal_emit_by_name(strip->wallToggle().gobj(), "clicked");
    EXPECT_TRUE(testing::runUntil([&] { return root.layout()->wall == WindowLayout::Wall::full; }));
    EXPECT_TRUE(testing::runUntil([&] { return !strip->wallToggle().get_visible(); }));

    testing::testApplication().activate_action("newTabGroup");
    EXPECT_EQ(entry->model->manualGroups.get().size(), 1u) << "the selected tab makes a group";
    EXPECT_EQ(root.wall().renamingGroupID.get(), entry->model->manualGroups.get().front().id);

    EXPECT_TRUE(testing::runUntil([&] { return entry->model->active()->title.get() == "Alpha" && !entry->model->active()->loading.get(); }, 20000));
    // A press on a row shows that tab's live page.
    TabPointer beta;
    for (const auto& tab : entry->model->tabs.get()) {
        if (tab->title.get() == "Beta") beta = tab;
    }
    ASSERT_TRUE(beta);
    root.wall().pressRow(beta, {});
    EXPECT_TRUE(testing::runUntil([&] { return window.get_title() == "Beta" && !entry->model->active()->loading.get(); }, 20000));
    testing::spin(200);
    testing::render(root, testing::screenshotPath("browser-light.png"));
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
    testing::spin(200);
    testing::render(*window.rootView(), testing::screenshotPath("browser-dark.png"));
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    testing::spin(50);
}

}  // namespace
}  // namespace vesk
