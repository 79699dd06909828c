// The rail of a window between 760 and 1000 points wide: its column of pins, divider, tabs and
// group tiles; presses that select once; the peek after a rest on its right edge; the private
// window's compact label; the destinations; the accessibility container, the rail's and the band's;
// the layout following a window resized by xdotool.

#include <gtest/gtest.h>

#include "core/gallery/gallery_model.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "ui/band/band_view.h"
#include "ui/rail/rail_view.h"
#include "ui/wall/wall_fixture.h"

namespace vesk::testing {
namespace {

// Tries the last width below and the first width at each of the two thresholds: 759 and 760, then
// 999 and 1000.
TEST(Rail, WidthsChooseHiddenRailRailFull) {
    for (auto [width, wall] : std::vector<std::pair<int, WindowLayout::Wall>>{{759, WindowLayout::Wall::hidden},
                                                                              {760, WindowLayout::Wall::rail},
                                                                              {999, WindowLayout::Wall::rail},
                                                                              {1000, WindowLayout::Wall::full}}) {
        // A new window for each width, so no layout is carried over from the width before.
        Root root("a b", width, 700);
        EXPECT_EQ(root.root->layout()->wall, wall) << width;
        RailView& rail = root.root->railView();
        // The rail exists at each of these widths, and the layout hides it through its child
        // visibility, so that is what is read. Its width of 72 is checked just where it is shown.
        EXPECT_EQ(rail.get_child_visible(), wall == WindowLayout::Wall::rail) << width;
        if (wall == WindowLayout::Wall::rail) {
            EXPECT_EQ(rail.get_width(), 72);
        }
    }
}

TEST(Rail, ColumnHoldsPinsADividerTabsAndGroupTiles) {
    Gallery gallery;
    Root root("P* a b c", 900, 700, {{"Research", {"b", "c"}}}, "a", BrowsingMode::normal, &gallery.model);
    RailView& rail = root.root->railView();
    // The five tiles are P, a, the group's own tile, b and c. They are counted before they are
    // indexed, since the column may fill after the window is made.
    ASSERT_TRUE(runUntil([&] { return rail.columnTiles().size() == 5; })) << rail.columnTiles().size();
    ASSERT_TRUE(rail.divider());
    auto tiles = rail.columnTiles();
    EXPECT_EQ(tiles[0]->get_tooltip_text(), "P");
    EXPECT_EQ(tiles[1]->get_tooltip_text(), "a");
    EXPECT_EQ(tiles[2]->get_tooltip_text(), "Research · 2 tabs");
    EXPECT_TRUE(tiles[0]->has_css_class("vesk-rail-tab"));
    EXPECT_TRUE(tiles[1]->has_css_class("selected"));
    // The column hands out its tiles as plain widgets, so the cast also proves that the group's
    // tile is a button that can be activated.
    auto* group = dynamic_cast<Gtk::Button*>(tiles[2]);
    ASSERT_TRUE(group);
    group->activate();  // the group tile collapses the group
    EXPECT_TRUE(runUntil([&] { return root.window.model->manualGroups.get().front().collapsed; }));
    // With b and c gone, P, a and the group's tile are left. The model changes first and the
    // column follows, so each is waited for.
    EXPECT_TRUE(runUntil([&] { return rail.columnTiles().size() == 3; })) << "its tabs leave the column";

    Root plain("a b", 900, 700);
    EXPECT_FALSE(plain.root->railView().divider()) << "no pins, no divider";
}

TEST(Rail, APressSelectsOnceAndAMovingCtrlPressTogglesOnlyOnce) {
    Root root("a b c", 900, 700, {}, "a");
    RailView& rail = root.root->railView();
    ASSERT_TRUE(runUntil([&] { return rail.columnTiles().size() == 3; }));
    auto* b = rail.columnTiles()[1];
    // The button is pressed and not released, so a selection that waited for the release would
    // never come and the wait would fail.
    xdotoolOn(root, pointerTo(root, *b, 16, 16) + " mousedown 1");
    EXPECT_TRUE(runUntil([&] { return root.window.selectedName() == "b"; })) << "the press itself selects";
    // Released before the next gesture; otherwise the Ctrl press below would begin with the button
    // already down.
    xdotoolOn(root, "mouseup 1");

    // A Ctrl press that moves while held picks the tab once, however many movements it reports.
    auto* c = rail.columnTiles()[2];
    // Ctrl goes down before the press and comes up after the release, so the whole gesture carries
    // it. The press and its three movements of 2 pixels make four events: if each toggled the tab,
    // it would end up unpicked.
    xdotoolOn(root,
              pointerTo(root, *c, 16, 16) +
                  " keydown ctrl mousedown 1 mousemove_relative 0 2 mousemove_relative 0 2 mousemove_relative 0 2 "
                  "mouseup 1 keyup ctrl");
    EXPECT_TRUE(runUntil([&] { return root.models->wall.multiSelection.get().contains(root.window.id("c")); }))
        << "picked, not toggled back";
    // Picking c adds to the multiple selection and leaves b as the selected tab.
    EXPECT_EQ(root.window.selectedName(), "b");
}

TEST(Rail, ARestOnTheRightEdgePeeksAQuickCrossingDoesNot) {
    Root root("a b", 900, 700);
    RailView& rail = root.root->railView();
    // No events are handled between the two calls, so the crossing is as quick as can be and does
    // not depend on timing. Leaving must drop the pending peek as well as keep the wall closed.
    rail.restOnEdge(true);
    rail.restOnEdge(false);  // crossed
    EXPECT_FALSE(rail.peekPending());
    EXPECT_FALSE(root.root->chrome().overlayWall.get());
    // The real pointer resting on the strip.
    xdotoolOn(root, pointerTo(root, rail.peekStrip(), 5, 300));
    EXPECT_TRUE(runUntil([&] { return root.root->chrome().overlayWall.get(); })) << "the wall laid over the page";
}

TEST(Rail, PrivateWindowsShowTheCompactLabelAndNoDestinations) {
    // A private window leaves these tiles out altogether, so their accessors return null, and the
    // label is there in their place.
    Root root("a", 900, 700, {}, "a", BrowsingMode::private_);
    RailView& rail = root.root->railView();
    EXPECT_TRUE(rail.privateLabel());
    EXPECT_FALSE(rail.composerTile());
    EXPECT_FALSE(rail.projectsTile());
    EXPECT_FALSE(rail.historyTile());
}

TEST(Rail, DestinationsToggleTheirSurfaceAndReadAsSelected) {
    Root root("a", 900, 700);
    RailView& rail = root.root->railView();
    rail.projectsTile()->activate();
    // The tile changes the surface in the model, and its selected look follows from there. Each is
    // waited for in turn.
    EXPECT_TRUE(runUntil([&] { return root.window.model->surface.get() == BrowserSurface::projects; }));
    EXPECT_TRUE(runUntil([&] { return rail.projectsTile()->has_css_class("selected"); }));
    // A second press on the same tile goes back to browsing instead of staying on the projects.
    rail.projectsTile()->activate();
    EXPECT_TRUE(runUntil([&] { return root.window.model->surface.get() == BrowserSurface::browse; }));
    EXPECT_EQ(rail.projectsTile()->get_tooltip_text(), "Projects  Shift+Ctrl+P");
    EXPECT_EQ(rail.historyTile()->get_tooltip_text(), "History  Ctrl+Y");
    EXPECT_EQ(rail.composerTile()->get_tooltip_text(), "Send a task or ask  Ctrl+E");
}

// The layout follows the window as xdotool resizes it across the thresholds.
TEST(Rail, AResizedWindowHidesShowsTheRailOrTheFullWall) {
    // Starts wide, so the first step goes straight from the full wall to none. The last step
    // narrows from 1000 to 760, which shows the rail coming back from the wide side too.
    Root root("a b", 1280, 700);
    for (auto [width, wall] : std::vector<std::pair<int, WindowLayout::Wall>>{{759, WindowLayout::Wall::hidden},
                                                                              {760, WindowLayout::Wall::rail},
                                                                              {999, WindowLayout::Wall::rail},
                                                                              {1000, WindowLayout::Wall::full},
                                                                              {760, WindowLayout::Wall::rail}}) {
        // xdotool's --sync waits for the window's size to change, but the toolkit hears of it
        // later. So the width, the layout and the rail's visibility are each waited for below.
        xdotoolOn(root, "windowsize --sync %1 " + std::to_string(width) + " 700");
        // The width is captured by an initializer because a lambda could not capture a structured
        // binding by name before C++20.
        EXPECT_TRUE(runUntil([&, width = width] { return root.root->get_width() == width; })) << root.root->get_width();
        EXPECT_TRUE(root.laidOut([wall = wall](const WindowLayout& layout) { return layout.wall == wall; })) << width;
        EXPECT_TRUE(runUntil([&, wall = wall] {
            return root.root->railView().get_child_visible() == (wall == WindowLayout::Wall::rail);
        })) << width;
    }
}

// Both layouts read as a "Tabs" group whose tabs read their titles.
TEST(Rail, RailAndBandAreTabsContainers) {
    auto check = [](Gtk::Widget& widget, GtkAccessibleRole role, const std::string& label) {
        EXPECT_TRUE(gtk_test_accessible_has_role(GTK_ACCESSIBLE(widget.gobj()), role)) << label;
        // GTK returns null when the property has the expected value, and otherwise a newly
        // allocated string with the value it found. That string is the caller's to free, and
        // g_free accepts null.
        char* differs = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                           label.c_str());
        EXPECT_FALSE(differs) << label << ": " << differs;
        g_free(differs);
    };
    Root railed("a b", 900, 700);
    RailView& rail = railed.root->railView();
    // The tile of b is taken by index, so both tiles have to be there first.
    ASSERT_TRUE(runUntil([&] { return rail.columnTiles().size() == 2; }));
    check(rail, GTK_ACCESSIBLE_ROLE_GROUP, "Tabs");
    check(*rail.columnTiles()[1], GTK_ACCESSIBLE_ROLE_TAB, "b");

    Root banded("a b", 1280, 700);
    // At 1280 the window would have the full wall; the horizontal tab layout turns it into the
    // band. The band is asked for its tabs once that layout is in place.
    banded.window.model->tabLayout.set(TabLayout::horizontal);
    ASSERT_TRUE(banded.laidOut([](const WindowLayout& layout) { return layout.wall == WindowLayout::Wall::band; }));
    BandView& band = banded.root->bandView();
    // The band finds a tab's view by id and gives null until it has made one.
    ASSERT_TRUE(runUntil([&] { return band.tabView(banded.window.id("b")); }));
    check(band, GTK_ACCESSIBLE_ROLE_GROUP, "Tabs");
    check(*band.tabView(banded.window.id("b")), GTK_ACCESSIBLE_ROLE_TAB, "b");
}

}  // namespace
}  // namespace vesk::testing
