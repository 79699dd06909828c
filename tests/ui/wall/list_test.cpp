// The tab list while a tab is dragged (rows part on a spring, the drop line marks the landing, the
// selection label hides under the lifted copy), the room below its rows, and the wall's pieces
// around it: the lifted copy and the pinned tiles.

#include <algorithm>
#include <any>

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/settings.h>

#include "wall_fixture.h"
#include "support/gtk_warnings.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "ui/design/favicon.h"

namespace vesk::testing {
namespace {

using Drag = WallModel::Drag;

// Works on plain items with no window. The expected values fit rows 30 points high, so five rows
// put their landings at 0, 30, 60, 90, 120 and 150.
TEST(TabListParting, RowsPartAndTheDropLineMarksTheLanding) {
    std::vector<WallItem> five;
    for (const char* id : {"1", "2", "3", "4", "5"}) five.push_back(WallItem::tab(id));
    struct Case {
        const char* what;
        Drag drag;
        // A gap counted with the dragged row still in its place: 4 is the gap before the fifth
        // row, 5 the end of the list.
        std::optional<int> landing;
        // How far the row at that index is moved from its own place, negative for up. The dragged
        // row itself keeps 0.
        std::vector<double> parting;
        // The line is 2 points thick and centred on dropLineY, so its top lies 1 above. For the
        // third row landing at 4, the boundary at 120 drops by the 30 of the lifted row to 90, and
        // the top is 89. Not read where there is no landing.
        double lineTop;
    };
    const Case cases[] = {
        {"the third down before the fifth", {Drag::Subject::tab("3"), 2}, 4, {0, 0, 0, -30, 0}, 120 - 31},
        {"the fifth up before the second", {Drag::Subject::tab("5"), 4}, 1, {0, 30, 30, 30, 0}, 30 - 1},
        {"a group parts nothing", {Drag::Subject::group("g"), 0}, 2, {0, 0, 0, 0, 0}, 60 - 1},
        {"a pin from the plate to the end", {Drag::Subject::tab("P"), 5, true}, 5, {0, 0, 0, 0, 0}, 150 - 1},
        {"a pin from the plate before the third", {Drag::Subject::tab("P"), 5, true}, 2, {0, 0, 30, 30, 30}, 60 - 1},
        {"no landing", {Drag::Subject::tab("3"), 2}, std::nullopt, {0, 0, 0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        std::vector<double> parting;
        for (int i = 0; i < 5; ++i) parting.push_back(TabListView::parting(c.drag, c.landing, five, i));
        EXPECT_EQ(parting, c.parting) << c.what;
        if (c.landing) {
            EXPECT_EQ(TabListView::dropLineY(*c.landing, c.drag, five) - 1, c.lineTop) << c.what;
        }
    }
}

// A root whose rows are dragged by the wall model, in the wall's coordinates.
struct DragRoot : Root {
    using Root::Root;
    // Measured within the rows' own widget, so neither the scroll position nor the list's place in
    // the wall enters into it. The row must be built, since the pointer is followed unchecked.
    double top(const std::string& name) { return frameOf(*row(name), list().rows()).y; }
    // Turns a height inside a row into the wall point that beginDrag and updateDrag take. It uses
    // where the row stands at the call, so a row that has parted gives a shifted point.
    Point at(const std::string& name, double y) {
        double x = 0, wy = 0;
        row(name)->translate_coordinates(root->wallView(), 40, y, x, wy);
        return {x, wy};
    }
};

TEST(TabListParting, RowsPartOnASpringOnlyWithAnimationsOnAndStandStillWhenDropped) {
    for (bool animated : {true, false}) {
        Animations animations(animated);
        DragRoot root("a b c d e", 1280, 820, {}, "a");
        WallModel& wall = root.root->wall();
        TabListView& list = root.list();
        double d = root.top("d");
        // In the first frame after the landing changed the fourth row starts on a spring from where
        // it stood, or stands at once where it goes; it ends there when the motion ends.
        auto moves = [&](double from, double to) {
            // Stays empty if no frame is painted, and then matches neither expected place below.
            std::optional<double> first;
            bool moving = false;
            // Returning true at once ends the wait on the first painted frame. So moves() has to
            // follow the change directly: running the main loop in between would use up the frame
            // it is meant to read.
            EXPECT_TRUE(untilPaintedFrame(list, [&] {
                first = root.top("d");
                moving = list.moving();
                return true;
            }));
            // Going from d to d - 30, that first frame reads d with animations on, as the spring
            // has not left its start, and d - 30 with them off.
            EXPECT_EQ(first, animated ? from : to) << animated;
            EXPECT_EQ(moving, animated) << animated;
            EXPECT_TRUE(untilPaintedFrame(list, [&] { return !list.moving() && root.top("d") == to; })) << animated;
        };
        // The third row down to land before the fifth: the fourth moves up by a row.
        wall.beginDrag(Drag::Subject::tab(root.window.id("c")), root.at("c", 15), {0, 4});
        // Three points into "e" is its upper part, which lands the drag before it. The landing
        // counts the wall's items, not the tabs, hence 5 and not 4.
        wall.updateDrag(root.at("e", 3), {0, 60});
        ASSERT_EQ(wall.landingIndex(), std::optional<int>(5)) << "before e";
        moves(d, d - 30);

        // Cancelled, it moves back the same way.
        wall.endDrag(false);
        moves(d - 30, d);

        // Dropped, the rows already stand where the drop puts them: no frame moves them.
        wall.beginDrag(Drag::Subject::tab(root.window.id("c")), root.at("c", 15), {0, 4});
        wall.updateDrag(root.at("e", 3), {0, 60});
        // The parting has to finish before the drop; otherwise the rest of its spring would be
        // taken for a movement caused by the drop.
        EXPECT_TRUE(untilPaintedFrame(list, [&] { return !list.moving() && root.top("d") == d - 30; }));
        wall.endDrag(true);
        EXPECT_TRUE(runUntil([&] { return root.window.layout() == " | a b d c e"; })) << root.window.layout();
        // Gathers the result over the painted frames, so a single frame out of place fails the
        // test even if the rows end up right.
        bool still = true;
        EXPECT_TRUE(untilPaintedFrame(list, [&] {
            bool shown = root.row("c")->get_opacity() > 0;
            // After the drop "d" owns the place it had been parted to, so the new order and the
            // end of its offset must show together; one without the other would put it 30 points
            // off. "c" is held to its place, the one "d" had, only once its row is visible.
            still = still && root.top("d") == d - 30 && (!shown || root.top("c") == d);
            return !list.moving();
        }));
        EXPECT_TRUE(still) << animated;
        EXPECT_TRUE(paintedFrames(list));
        EXPECT_EQ(root.top("c"), d);
    }
}

TEST(TabListParting, TheDropLineIsDrawnInBrassAtTheLandingInLightAndDark) {
    inLightAndDark("wall-drag", [&](bool, const std::string& file) {
        DragRoot root("P* a b c d e", 1280, 820, {{"Reading", {"d", "e"}}}, "a");
        WallModel& wall = root.root->wall();
        double d = root.top("d"), e = root.top("e");
        // Both points are taken before the drag starts, while the rows are unparted, so that their
        // difference is the true distance the pointer travels.
        Point from = root.at("b", 15), to = root.at("e", 3);
        wall.beginDrag(Drag::Subject::tab(root.window.id("b")), from, {0, 4});
        wall.updateDrag(to, {0, to.y - from.y});
        // "b" lands right before "e", inside the group: "d" closes up over the lifted row's place
        // while "e", below the landing, stays.
        ASSERT_TRUE(runUntil([&] { return root.top("d") == d - 30 && root.top("e") == e; }));
        root.settle();
        render(*root.root, screenshotPath(file));
        // The list alone, without the lifted copy's shadow over it. The line's 2 points straddle the
        // landing, drawn where "b" would go: the top of "e", less the row it left.
        auto drawn = render(root.list());
        double x = 0, y = 0;
        // With "e" at 200 the line covers 169 to 171, and the pixel read at 170 is in its lower
        // half. The point is carried over to the list's coordinates because the picture is of the
        // list, not of its rows.
        root.list().rows().translate_coordinates(root.list(), 60, e - 30, x, y);
        // The colour is resolved for the appearance in force, so this has to happen inside the
        // callback that runs for light and for dark.
        VeskRGBA brass = VeskColor{VeskColor::Token::brassOnWall}.resolved(DesignSystem::shared().appearance());
        EXPECT_TRUE(close(drawn.premultiplied(static_cast<int>(x), static_cast<int>(y)), premultiplied(brass), 3)) << file;
        wall.endDrag(false);
    });
}

TEST(TabListParting, TheSelectionLabelHidesWhileItsTabIsDraggedOrPinned) {
    DragRoot root("P* a b c", 1280, 820, {}, "b");
    // The label must be seen in place first, or a label that had not yet appeared would pass for a
    // hidden one.
    ASSERT_TRUE(runUntil([&] { return root.list().selectionLabelY() == root.top("b"); }));
    WallModel& wall = root.root->wall();
    wall.beginDrag(Drag::Subject::tab(root.window.id("b")), root.at("b", 15), {0, 4});
    wall.updateDrag(root.at("c", 28), {0, 30});
    EXPECT_TRUE(runUntil([&] { return !root.list().selectionLabelY(); })) << "the lifted copy stands for it";
    wall.endDrag(false);
    EXPECT_TRUE(runUntil([&] { return root.list().selectionLabelY() == root.top("b"); }));
    root.window.model->select(root.window.tab("P"));
    EXPECT_TRUE(runUntil([&] { return !root.list().selectionLabelY(); })) << "a pinned tab has no row";
}

TEST(TabListFocus, TabFromOutsideLandsOnTheSelectedTabScrolledOutOfSight) {
    std::string tabs;
    for (int i = 0; i < 46; ++i) tabs += "t" + std::to_string(i) + " ";
    Root root(tabs, 1280, 820, {}, "t40");
    TabListView& list = root.list();
    // Rows far out of sight are not built, so scrolling to the top leaves "t40" without a widget
    // that could take the focus.
    list.get_vadjustment()->set_value(0);
    ASSERT_TRUE(runUntil([&] { return root.row("t0") && !root.row("t40"); })) << "the selected row is out of sight";
    ASSERT_TRUE(list.rows().child_focus(Gtk::DirectionType::TAB_FORWARD));
    // The focus arrives after child_focus has returned, once the row exists, so the row is looked
    // up again on each try.
    EXPECT_TRUE(runUntil([&] {
        auto* selected = root.row("t40");
        return selected && root.host.get_focus() == selected;
    })) << "on the selected tab, brought into sight";
}

TEST(TabListFiller, TheRowsEndInRoomForADoubleClick) {
    // A short list fills its height; a long one ends 24 points below its last row.
    Root few("a b", 1280, 820);
    EXPECT_EQ(few.list().rows().get_height(), few.list().get_height());
    std::string tabs;
    for (int i = 0; i < 60; ++i) tabs += "t" + std::to_string(i) + " ";
    Root many(tabs, 1280, 820);
    const auto& items = many.root->wall().items.get();
    // Sixty rows are taller than the window, so here the content sets the height and not the
    // list's own size.
    EXPECT_EQ(many.list().rows().get_height(), WallListLayout::contentHeight(items) + 24);
}

TEST(TabListGroups, ANewGroupFromALongListScrollsIntoViewWithItsNameFieldShown) {
    std::string tabs;
    for (int i = 0; i < 46; ++i) tabs += "t" + std::to_string(i) + " ";
    Root root(tabs, 1280, 820, {}, "t3");
    WallModel& wall = root.root->wall();
    auto made = wall.newGroup(root.window.tab("t3"));
    ASSERT_TRUE(made);
    GroupHeaderView* header = nullptr;
    // The header is looked up anew on each try, as it is built only when the list scrolls to it;
    // being mapped and having the focus in its field are both needed before the checks below.
    ASSERT_TRUE(runUntil(
        [&] { return (header = root.header()) && header->get_mapped() && typing(root, header->field()); }, 5000))
        << "the new group's header is built and its name field takes the focus";
    // GTK returns null when the property matches and otherwise a newly allocated string with the
    // actual value. That string is the caller's to free, after the message has used it; g_free
    // accepts null.
    char* unnamed = gtk_test_accessible_check_property(GTK_ACCESSIBLE(header->field().gobj()),
                                                       GTK_ACCESSIBLE_PROPERTY_LABEL, "Group name");
    EXPECT_EQ(unnamed, nullptr) << "a screen reader names the field: " << (unnamed ? unnamed : "");
    g_free(unnamed);
    auto& adjustment = *root.list().get_vadjustment();
    ASSERT_TRUE(runUntil([&] {
        double x = 0, y = 0;
        header->translate_coordinates(root.list(), 0, 0, x, y);
        return y >= 0 && y + header->get_height() <= adjustment.get_page_size() + 0.5;
    })) << "within the list's view";
    EXPECT_GT(adjustment.get_value(), 0) << "scrolled down to the group below the loose tabs";
}

TEST(WallView, TheLiftedCopyShowsOnlyForARowInTheListOrAPinFromThePlate) {
    Root root("P* a b c", 1280, 820, {}, "a");
    WallModel& wall = root.root->wall();
    WallView& view = root.root->wallView();
    // A drag whose row has left the list.
    wall.drag.set(Drag{Drag::Subject::tab(root.window.id("c")), 40, false, {40, 300}, {0, 10}});
    root.settle();
    // Either outcome will do: no copy at all, or one that is kept but hidden.
    EXPECT_TRUE(!view.floatingRow() || !view.floatingRow()->get_child_visible());
    wall.drag.set(std::nullopt);
    root.settle();

    // A pin from the plate is centred on the pointer.
    Rect plate = *root.root->layout()->plate;
    wall.beginDrag(Drag::Subject::tab(root.window.id("P")), {60, plate.maxY() - 20}, {0, 4});
    ASSERT_TRUE(wall.drag.get() && wall.drag.get()->fromPlate);
    // The height comes from the pointer at 400. The sideways place does not follow the pointer at
    // 60: it is the middle of the full wall width less 12 points on either side, so a width of 300
    // gives 12 + 138 = 150.
    wall.updateDrag({60, 400}, {0, 300});
    root.settle();
    ASSERT_TRUE(view.floatingRow() && view.floatingRow()->get_child_visible());
    graphene_rect_t drawn;
    ASSERT_TRUE(gtk_widget_compute_bounds(view.floatingRow()->gobj(), view.gobj(), &drawn));
    EXPECT_NEAR(drawn.origin.y + drawn.size.height / 2, 400, 0.5);
    EXPECT_NEAR(drawn.origin.x + drawn.size.width / 2, 12 + (root.root->layout()->fullWallWidth - 24) / 2, 0.5)
        << "aligned with the list";
    wall.endDrag(false);
}

TEST(WallView, PinnedTilesFillFourColumnsOfTheStripWhileThePaintingIsHidden) {
    Root root("P* Q* R* S* T* a", 1280, 820, {}, "a");
    root.root->chrome().paintingHidden.set(true);
    ASSERT_TRUE(root.laidOut([](const WindowLayout& l) { return l.hiddenPaintingPins.has_value(); }));
    WallModel& wall = root.root->wall();
    // A pin whose tab is gone keeps its cell empty.
    auto pins = wall.pins.get();
    pins.insert(pins.begin() + 1, "gone");
    wall.pins.set(pins);
    root.settle();
    Rect strip = *root.root->layout()->hiddenPaintingPins;
    // Four columns leave three gaps of 6 points, 18 in all: a strip 258 wide gives tiles of 60.
    double width = (strip.width - 18) / 4;
    auto tiles = all<Gtk::Box>(root.root->wallView());
    std::vector<Rect> frames;
    for (auto* tile : tiles) {
        if (tile->has_css_class("vesk-pin-tile")) frames.push_back(frameOf(*tile, root.root->wallView()));
    }
    // Six pins but five tiles, because the missing tab gets no widget of its own.
    ASSERT_EQ(frames.size(), 5u);
    // The order in the widget tree need not be that of the cells, so the frames are put in reading
    // order before they are matched with them.
    std::sort(frames.begin(), frames.end(), [](const Rect& a, const Rect& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    const int cells[] = {0, 2, 3, 4, 5};  // P, then Q after the empty cell
    for (std::size_t i = 0; i < frames.size(); ++i) {
        int cell = cells[i];
        // Cell 5 is column 1 of the second line: x is one tile and one gap in, y is 40 down, the
        // 34 of a tile and a gap of 6.
        EXPECT_NEAR(frames[i].x, strip.x + (cell % 4) * (width + 6), 1) << cell;
        EXPECT_NEAR(frames[i].y, strip.y + (cell / 4) * 40, 1) << cell;
        EXPECT_NEAR(frames[i].width, width, 1) << cell;
        EXPECT_EQ(frames[i].height, 34) << cell;
    }
    // The third frame is cell 3, in the last column, so its right edge has to meet the strip's.
    EXPECT_NEAR(frames[2].maxX(), strip.maxX(), 1) << "the columns span the strip";
}

TEST(WallView, PinnedTilesTurnToTheLabelsLookWithTheSelection) {
    Root root("P* Q* a", 1280, 820, {}, "a");
    auto tileOf = [&](const std::string& name) -> Gtk::Widget* {
        for (auto* box : all<Gtk::Box>(root.root->wallView())) {
            if (box->has_css_class("vesk-pin-tile") && box->get_tooltip_text().raw() == name) return box;
        }
        return nullptr;
    };
    // The label look's favicon: shown as much as the tile is selected.
    auto level = [&](const std::string& name) { return all<FaviconView>(*tileOf(name)).back()->get_opacity(); };
    ASSERT_TRUE(tileOf("P") && tileOf("Q"));
    EXPECT_EQ(level("P"), 0);

    // A fade of 1.5 seconds leaves time to catch a value strictly between the two looks; the wait
    // for its end is given 4 seconds.
    root.window.model->selectionAnimation = [] { return std::any(VeskAnimation{VeskAnimation::Curve::easeInOut, 1.5}); };
    root.window.model->select(root.window.tab("P"));
    EXPECT_TRUE(runUntil([&] { return level("P") > 0.05 && level("P") < 0.95; })) << "on its way";
    EXPECT_TRUE(runUntil([&] { return level("P") == 1; }, 4000));
    EXPECT_EQ(all<FaviconView>(*tileOf("P")).front()->get_opacity(), 0) << "the wall look has gone";

    root.window.model->selectionAnimation = [] { return std::any{}; };
    root.window.model->select(root.window.tab("Q"));
    // Read with no main loop run after select, so without an animation the tiles must have changed
    // by the time select returns.
    EXPECT_EQ(level("Q"), 1) << "without an animation, at once";
    EXPECT_EQ(level("P"), 0);
}

TEST(WallView, APinnedTileThatGoesWhileItFadesLeavesCleanly) {
    // Declared outside the inner block so that it outlives the root and also counts warnings
    // raised while the root is torn down.
    GtkWarnings stale("remove_tick_callback");
    {
        Root root("P* Q* a", 1280, 820, {}, "a");
        root.window.model->selectionAnimation = [] { return std::any(VeskAnimation{VeskAnimation::Curve::easeInOut, 1.5}); };
        root.window.model->select(root.window.tab("P"));
        EXPECT_TRUE(paintedFrames(root.host));               // the fade under way
        root.window.model->togglePin(root.window.tab("P"));  // the tiles are made again mid-fade
        EXPECT_TRUE(paintedFrames(root.host));
    }
    EXPECT_EQ(stale.count(), 0);
}

}  // namespace
}  // namespace vesk::testing
