// How the wall looks and moves: titles that fade at their end, row pieces (spinner and agent seal
// among them) that turn with the selection, the lifted copy of a dragged row, rows that rise in and
// sink out, list edges that fade while rows lie beyond them, and the wall, overlay wall and panel
// sliding in and out; only fading with animations off.

#include <algorithm>
#include <any>
#include <cmath>

#include <gtest/gtest.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/settings.h>

#include "wall_fixture.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "ui/design/metrics.h"
#include "ui/design/seal_view.h"
#include "ui/wall/tab_title.h"

namespace vesk::testing {
namespace {

// The strongest ink in a band of columns of a rendering.
int inkIn(const Rendered& drawn, int from, int to) {
    // The band is clamped to the drawing, so columns outside it add nothing and a band wholly
    // outside gives 0. One strong pixel is enough to set the result, whatever the gaps between the
    // letters.
    int most = 0;
    for (int x = std::max(from, 0); x < std::min(to, drawn.width); ++x) {
        for (int y = 0; y < drawn.height; ++y) most = std::max(most, drawn.premultiplied(x, y)[3]);
    }
    return most;
}

TEST(TabTitle, ALongTitleFadesOverItsLastSixteenPointsInsteadOfAnEllipsis) {
    Root root("a b", 1280, 820, {}, "a");
    TabRowView* row = root.row("b");
    ASSERT_TRUE(row);
    std::string longTitle = "Mastering the Mountain Mammoth Migrations of the Mesozoic Meadows";
    // The title changes after the row was built, so the row has to take it over; settling before
    // the reads lets the new text be laid out first.
    root.window.tab("b")->title.set(longTitle);
    root.settle();
    const TabTitle& title = row->title();
    EXPECT_EQ(title.text(), longTitle) << "laid out whole, no ellipsis";
    EXPECT_TRUE(title.fades());
    EXPECT_FALSE(root.row("a")->title().fades()) << "a short title is drawn plainly";

    // The row hands out its title as const while rendering takes a widget it may change, hence the
    // cast.
    auto drawn = render(const_cast<TabTitle&>(title));
    int end = drawn.width;
    // The bands are counted back from the right end. With a 16-point fade, the columns from end -
    // 40 to end - 20 lie wholly before it, those from end - 8 to end - 4 in its second half, and
    // the last one where next to nothing is left.
    EXPECT_GT(inkIn(drawn, end - 40, end - 20), 150) << "full ink before the fade";
    // Measured against the ink before the fade and not a fixed number: if that is 200, this band
    // must stay under 120.
    EXPECT_LT(inkIn(drawn, end - 8, end - 4), inkIn(drawn, end - 40, end - 20) * 0.6) << "fading";
    EXPECT_LT(inkIn(drawn, end - 1, end), 30) << "clear at the end";
}

TEST(TabRowLooks, ThePiecesTurnToTheLabelsLookWithTheSelection) {
    Root root("a b c", 1280, 820, {}, "a");
    EXPECT_TRUE(runUntil([&] { return root.row("a")->selectedLevel() == 1; }));
    EXPECT_EQ(root.row("c")->selectedLevel(), 0);

    // One and a half seconds is long enough for the wait below to catch a level between the ends;
    // a very short animation could pass between two looks.
    root.window.model->selectionAnimation = [] { return std::any(VeskAnimation{VeskAnimation::Curve::easeInOut, 1.5}); };
    root.window.model->select(root.window.tab("c"));
    // Levels within 0.05 of either end don't count, so a row that jumped straight from 0 to 1
    // would fail here.
    EXPECT_TRUE(runUntil([&] {
        double level = root.row("c")->selectedLevel();
        return level > 0.05 && level < 0.95;
    })) << "on its way";
    EXPECT_TRUE(runUntil([&] { return root.row("c")->selectedLevel() == 1 && root.row("a")->selectedLevel() == 0; }, 4000));
    EXPECT_TRUE(runUntil([&] { return root.row("c")->title().level() == 1; })) << "the title's inks follow by the next frame";

    // An empty std::any stands for no animation. The levels are then read straight after the
    // selection, with no wait that could hide a late change.
    root.window.model->selectionAnimation = [] { return std::any{}; };
    root.window.model->select(root.window.tab("b"));
    EXPECT_EQ(root.row("b")->selectedLevel(), 1) << "without an animation, at once";
    EXPECT_EQ(root.row("c")->selectedLevel(), 0);
}

// The faintest ink around the spinner's ring: its track, wherever the moving arc is.
int trackInk(const Rendered& drawn, double cx, double cy, double radius) {
    // At eight points, 45 degrees apart, the strongest ink nearby is taken, and the least of these
    // eight is the answer. Points under the arc read stronger and drop out, so this holds as long
    // as the arc leaves at least one of the eight free.
    int faintest = 255;
    for (int step = 0; step < 8; ++step) {
        double angle = step * M_PI / 4;
        // The cast cuts the fraction off: with a centre of 17 and a radius of 6.2, step 0 gives
        // 23.2 and so column 23, and step 4 gives 10.8 and so column 10. The 3 by 3 search around
        // the pixel makes up for that. Nothing is clamped here, so the ring and one pixel around
        // it must lie inside the drawing.
        int px = static_cast<int>(cx + radius * std::cos(angle)), py = static_cast<int>(cy + radius * std::sin(angle));
        int strongest = 0;
        for (int x = px - 1; x <= px + 1; ++x) {
            for (int y = py - 1; y <= py + 1; ++y) strongest = std::max(strongest, drawn.premultiplied(x, y)[3]);
        }
        faintest = std::min(faintest, strongest);
    }
    return faintest;
}

TEST(TabRowLooks, ALoadingRowSpinsInTheLookOfItsSurface) {
    Root root("a b", 1280, 820, {}, "a");
    for (const char* name : {"a", "b"}) root.window.tab(name)->loading.set(true);
    // The selected row must have finished turning as well, or its track would be measured in a
    // look between the wall's and the label's.
    ASSERT_TRUE(runUntil([&] { return root.row("a")->spinning() && root.row("b")->spinning() && root.row("a")->selectedLevel() == 1; }));
    root.settle();
    // The spinner's 14-point ring stands where the 16-point favicon would, 9 points in.
    auto inkOf = [&](const char* name) {
        TabRowView& row = *root.row(name);
        // The favicon's column starts 9 points in and is 16 wide, so its centre is at 17. A
        // 14-point ring reaches out to 7 from there, and 6.2 lies just inside that edge.
        return trackInk(render(row), 9 + 8, row.get_height() / 2.0, 6.2);
    };
    EXPECT_GT(inkOf("b"), 150) << "the wall's strong track";
    EXPECT_LT(inkOf("a"), 80) << "on the label, the label's faint track";
}

TEST(TabRowLooks, AnAgentsTabCarriesItsSealAtTheFaviconsCorner) {
    Root root("a", 1280, 820, {}, "a");
    root.window.model->reconcileAgentTabs(
        {BackgroundAgentTab{.id = "agent-1", .owner = "Claude", .url = "https://example.com/", .title = "Docs", .projectPath = "/src/vesk"}});
    TabRowView* agentRow = nullptr;
    ASSERT_TRUE(runUntil([&] {
        // The row is found by its tab's owner, not by name; the cast passes over built rows that
        // are not tab rows.
        for (auto* widget : root.list().builtRows()) {
            if (auto* row = dynamic_cast<TabRowView*>(widget); row && row->tab()->agentOwner) agentRow = row;
        }
        return agentRow != nullptr;
    }));
    root.settle();
    auto seals = all<Seal>(*agentRow);
    ASSERT_EQ(seals.size(), 2u) << "one for the wall's look, one for the label's";
    double favicon = (agentRow->get_height() - 16) / 2.0;
    for (auto* seal : seals) {
        // Across, 9 + 16 - 14 + 5 = 16, so the seal ends at 30, 5 points past the favicon's right
        // edge at 25. Down, it starts 6 below the favicon's top and ends 4 below its bottom.
        EXPECT_EQ(frameOf(*seal, *agentRow), (Rect{9 + 16 - 14 + 5, favicon + 16 - 14 + 4, 14, 14}));
    }
    EXPECT_TRUE(all<Seal>(*root.row("a")).empty()) << "the user's own tabs carry none";
}

TEST(TabRowLooks, TheLiftedCopyStandsTwoPercentLargerOnlyWithAnimationsOn) {
    for (bool animated : {true, false}) {
        // Set before the root is built and declared ahead of it, so the setting covers the root's
        // whole life in each round.
        Animations animations(animated);
        Root root("a b c", 1280, 820, {}, "a");
        WallModel& wall = root.root->wall();
        wall.beginDrag(WallModel::Drag::Subject::tab(root.window.id("c")), {40, 300}, {0, 4});
        wall.updateDrag({40, 300}, {0, -20});
        root.settle();
        Gtk::Widget* lifted = root.root->wallView().floatingRow();
        ASSERT_TRUE(lifted) << animated;
        graphene_rect_t drawn;
        // The computed bounds include the widget's transform while get_width and get_height give
        // the size it was laid out at, so comparing the two shows the scale.
        ASSERT_TRUE(gtk_widget_compute_bounds(lifted->gobj(), root.root->wallView().gobj(), &drawn));
        double scale = animated ? WallView::liftedScale : 1;
        double width = lifted->get_width(), height = lifted->get_height();
        EXPECT_NEAR(drawn.size.width, width * scale, 0.01) << animated;
        EXPECT_NEAR(drawn.size.height, height * scale, 0.01) << animated;
        // The centre must not depend on the scale. For a row 200 wide at 1.02 it stays at 12 + 100
        // = 112; growing from the left edge would move it to 114.
        EXPECT_NEAR(drawn.origin.x + drawn.size.width / 2, 12 + width / 2, 0.01) << "about its centre: " << animated;
        wall.endDrag(false);
    }
}

TEST(TabListMotion, RowsRiseInAndSinkOutAndOnlyFadeWithAnimationsOff) {
    for (bool animated : {true, false}) {
        Animations animations(animated);
        Root root("a b c", 1280, 820, {}, "a");
        auto rowTop = [&](const std::string& name) { return frameOf(*root.row(name), root.list().rows()).y; };
        // Read while b still stands above c, as the mark for the last check of the round.
        double settledC = rowTop("c");

        root.window.model->close(root.window.tab("b"));
        EXPECT_TRUE(runUntil([&] { return root.list().leavingRows() == 1; }, 400)) << "it fades out: " << animated;
        EXPECT_TRUE(runUntil([&] { return root.list().leavingRows() == 0; })) << animated;

        // A tab new to the list: faint at first, and 4 points high only with animations on.
        root.window.model->newTab();
        TabRowView* fresh = nullptr;
        // The new tab's row goes by the name "-" here. The pointer is kept from the moment the row
        // first exists, so the samples can start early in its arrival.
        ASSERT_TRUE(runUntil([&] { return (fresh = root.row("-")) != nullptr; })) << animated;
        double faintest = fresh->get_opacity(), highest = rowTop("-");
        // The condition doubles as a sampler: each time it is asked it keeps the lowest opacity
        // and the smallest y so far, and it ends once the row is opaque.
        EXPECT_TRUE(runUntil([&] {
            faintest = std::min(faintest, fresh->get_opacity());
            highest = std::min(highest, rowTop("-"));
            return fresh->get_opacity() == 1;
        })) << "it arrives";
        EXPECT_LT(faintest, 1) << animated;
        // A smaller y is higher up. The one comparison serves both rounds: with animations the row
        // must have been above its final place, without them it must not.
        EXPECT_EQ(highest < rowTop("-"), animated) << animated;
        // One row has gone and one has come, so c ends where it began or higher, never lower.
        EXPECT_TRUE(runUntil([&] { return rowTop("c") <= settledC; }));
    }
}

TEST(TabListMotion, EdgesFadeOnlyWhileContentLiesBeyondThem) {
    struct Case {
        double offset, content, visible;
        bool top, bottom;
    };
    const Case cases[] = {
        {0, 300, 500, false, false},   // all in view
        {1, 1000, 500, false, true},   // one point scrolled: no fade yet
        {1.5, 1000, 500, true, true},
        {498, 1000, 500, true, true},
        {499, 1000, 500, true, false},  // one point left below: no fade
        {500, 1000, 500, true, false},
    };
    // An edge fades when more than one point lies beyond it. At offset 498 the rest below is 1000
    // - 500 - 498 = 2 and the bottom fades; at 499 it is 1 and does not.
    for (const auto& c : cases) {
        EXPECT_EQ(TabListView::edges(c.offset, c.content, c.visible), (TabListView::Edges{c.top, c.bottom}))
            << c.offset << " " << c.content << " " << c.visible;
    }

    std::string tabs;
    // Sixty rows are far more than an 820-point window can show, so there is content below the
    // bottom edge from the start.
    for (int i = 0; i < 60; ++i) tabs += "t" + std::to_string(i) + " ";
    Root root(tabs, 1280, 820);
    EXPECT_EQ(root.list().edges(), (TabListView::Edges{false, true}));
    // The outermost pixel row, half a pixel into the 20-point fade.
    VeskRGBA wall = VeskColor{VeskColor::Token::wall, 39.0 / 40}.resolved(DesignSystem::shared().appearance());
    // The outermost pixel's middle is 0.5 points into a fade of 20, which is 1/40 of the way, so
    // 39/40 of the wall's colour covers the rows there.
    auto bottomEdge = render(root.list());
    EXPECT_TRUE(close(bottomEdge.premultiplied(40, bottomEdge.height - 1), premultiplied(wall), 3))
        << "the rows fade into the wall at the bottom";
    // 120 points is past the one-point limit at the top and still far from the end of sixty rows,
    // so both edges should fade.
    root.list().get_vadjustment()->set_value(120);
    root.settle();
    EXPECT_EQ(root.list().edges(), (TabListView::Edges{true, true}));
    auto topEdge = render(root.list());
    EXPECT_TRUE(close(topEdge.premultiplied(40, 0), premultiplied(wall), 3)) << "and at the top once scrolled";
}

TEST(WindowRootMotion, TheWallAndPanelSlideInAndOutAndOnlyFadeWithAnimationsOff) {
    for (bool animated : {true, false}) {
        Animations animations(animated);
        Root root("a b", 1280, 820);
        EXPECT_EQ(root.root->presence().wall, 1);

        // The panel comes in from the right. Each painted frame's opacity is the level its layout
        // placed the layer for.
        Gtk::Widget& panel = root.root->panelSlot();
        root.window.model->threadsPanelVisible.set(true);
        // Both flags gather over the painted frames: it is enough that one frame was partly clear,
        // and that one such frame stood off its final place.
        bool faded = false, slid = false;
        EXPECT_TRUE(untilPaintedFrame(*root.root, [&] {
            if (!panel.get_child_visible()) return false;
            double level = panel.get_opacity();
            // Frames within 0.02 of either end are skipped, so a panel that simply appeared would
            // leave both flags false.
            if (level > 0.02 && level < 0.98) {
                faded = true;
                // The layout gives the place where the panel comes to rest. A larger x in a partly
                // clear frame means it is still on its way in from the right.
                slid = slid || frameOf(panel, *root.root).x > root.root->layout()->panel->x;
            }
            return level == 1;
        })) << animated;
        EXPECT_TRUE(faded) << animated;
        EXPECT_EQ(slid, animated) << animated;
        EXPECT_EQ(frameOf(panel, *root.root).x, root.root->layout()->panel->x);

        // The wall leaves to the left; the card takes its room at once.
        Gtk::Widget& wall = *root.root->wallView().get_parent();  // the fence it slides in
        root.window.model->setSidebarVisible(false);
        faded = slid = false;
        EXPECT_TRUE(untilPaintedFrame(*root.root, [&] {
            // Here the hidden wall ends the wait, whereas the panel above ended it by becoming
            // opaque.
            if (!wall.get_child_visible()) return true;
            double level = wall.get_opacity();
            if (level > 0.02 && level < 0.98) {
                faded = true;
                // At rest the wall's fence is not left of the root's edge, so a negative x in a
                // partly clear frame shows it sliding out.
                slid = slid || frameOf(wall, *root.root).x < 0;
            }
            return false;
        })) << animated;
        EXPECT_TRUE(faded) << animated;
        EXPECT_EQ(slid, animated) << animated;
        EXPECT_EQ(root.card().x, 8);

        root.window.model->threadsPanelVisible.set(false);
        EXPECT_TRUE(runUntil([&] { return !root.root->panelSlot().get_child_visible(); })) << animated;
    }
}

}  // namespace
}  // namespace vesk::testing
