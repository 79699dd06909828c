// The painting plate on the wall: tiles per plate size with "+N", the drop slot a dragged tab
// opens, the rest that shows the painting's label, the painting drawn less saturated while the
// window is inactive, and a new painting fading in.

#include <gtest/gtest.h>

#include "core/gallery/gallery_model.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "ui/plate/painting_plate.h"
#include "ui/wall/pin_tile.h"
#include "wall_fixture.h"

namespace vesk::testing {
namespace {

// A star marks a pinned tab, so names(2) gives "P0* P1* a". The plain tab at the end is there for
// the root to select, and with a count of 0 it is the whole list.
std::string names(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "P" + std::to_string(i) + "* ";
    return out + "a";
}

// Walks the wall's direct children and counts the tiles that are shown. A tile that does not fit
// can remain a child while hidden, so the class alone would count too many.
int shownPins(WallView& wall) {
    int shown = 0;
    for (auto* child = wall.get_first_child(); child; child = child->get_next_sibling()) {
        shown += child->has_css_class("vesk-pin-tile") && child->get_child_visible();
    }
    return shown;
}

TEST(PaintingPlate, RegularShortAndSlimPlatesShowWhatFitsAndCountTheRest) {
    struct Case {
        int pins, width, height;
        WindowLayout::PlateSize size;
        int shown;
        std::string overflow;
    };
    // When pins are left over, the count takes a tile's place. A regular plate shows 8 pins, but
    // of 9 it shows 7 and "+2"; a short one shows 4, but of 5 it shows 3 and "+2". In each row
    // with an overflow, the shown pins and the number add up to the pins given.
    for (const Case& c : std::vector<Case>{{8, 1200, 820, WindowLayout::PlateSize::regular, 8, ""},
                                           {9, 1200, 820, WindowLayout::PlateSize::regular, 7, "+2"},
                                           {4, 1200, 700, WindowLayout::PlateSize::short_, 4, ""},
                                           {5, 1200, 700, WindowLayout::PlateSize::short_, 3, "+2"},
                                           {6, 1200, 640, WindowLayout::PlateSize::slim, 3, "+3"}}) {
        SCOPED_TRACE(std::to_string(c.pins) + " pins at height " + std::to_string(c.height));
        Gallery gallery;
        // The root gets a pointer to the gallery's model, so the gallery is declared first and
        // goes last.
        Root root(names(c.pins), c.width, c.height, {}, "a", BrowsingMode::normal, &gallery.model);
        // Checked before the tiles are counted, so a changed height limit fails here and not as a
        // puzzling number of tiles.
        ASSERT_EQ(root.root->layout()->plateSize, c.size);
        WallView& wall = root.root->wallView();
        EXPECT_TRUE(runUntil([&] { return shownPins(wall) == c.shown; })) << shownPins(wall);
        // The overflow tile exists even when nothing is left over; it is then hidden.
        EXPECT_EQ(wall.overflowTile()->get_child_visible(), !c.overflow.empty());
        if (!c.overflow.empty()) {
            EXPECT_EQ(wall.overflowTile()->text(), c.overflow);
            EXPECT_TRUE(drawsSomething(*wall.overflowTile()));
        }
    }
}

TEST(PaintingPlate, ATabDraggedOntoAPinSlotOpensTheDropSlotAndGrowsThePinArea) {
    Gallery gallery;
    Root root("P0* P1* P2* P3* a b", 1200, 820, {}, "a", BrowsingMode::normal, &gallery.model);
    WallView& wall = root.root->wallView();
    WallModel& model = root.models->wall;
    // A copy, because opening the slot changes the layout. The drag's points below refer to the
    // plate as it was before it grew.
    const Rect plate = *root.root->layout()->plate;
    EXPECT_FALSE(wall.dropSlotTile()->get_child_visible());
    model.beginDrag(WallModel::Drag::Subject::tab(root.window.id("b")), {plate.x + 20, plate.maxY() - 20}, {0, 4});
    model.updateDrag({plate.x + 20, plate.maxY() - 20}, {0, 8});
    // The model picks its target within updateDrag, so this needs no wait. Each part is tested
    // before the next is reached through it.
    ASSERT_TRUE(model.drag.get() && model.drag.get()->target && model.drag.get()->target->isPin());
    ASSERT_TRUE(runUntil([&] { return wall.dropSlotTile()->get_child_visible(); }));
    const Rect grown = *root.root->layout()->plate;  // the plate makes room for a second row
    const Rect slot = frameOf(*wall.dropSlotTile(), wall);
    // A pin row is 34 points high and the area keeps 8 clear below it. Two rows with 6 between
    // them make 34 + 6 + 34 = 74. The four pins fill the first row, so the slot opens the second
    // at its left end.
    EXPECT_EQ(slot.y, grown.maxY() - 8 - 34) << "the second row of a 74-point pin area";
    EXPECT_EQ(slot.x, grown.x + 8);
    model.endDrag(false);
    EXPECT_TRUE(runUntil([&] { return !wall.dropSlotTile()->get_child_visible(); }));
}

TEST(PaintingPlate, ARestOnThePictureAsksForTheLabelControlsAndPinsDoNot) {
    Gallery gallery;
    Root root("P0* a b", 1200, 820, {}, "a", BrowsingMode::normal, &gallery.model);
    WallView& wall = root.root->wallView();
    PaintingPlate& plate = *wall.plate();
    const double w = plate.get_width(), h = plate.get_height();
    // The plate is told directly where the pointer rests, so the outcome does not hang on real
    // pointer events.
    plate.rest(Point{20, 16});
    EXPECT_FALSE(plate.resting()) << "the window controls";
    plate.rest(Point{w / 2, h - 20});
    EXPECT_FALSE(plate.resting()) << "the pin area";
    plate.rest(Point{w / 2, 50});
    EXPECT_TRUE(plate.resting());
    // No events have been handled since the rest began, so a label shown here would have skipped
    // the wait.
    EXPECT_FALSE(wall.labelShown()) << "not before the rest is over";
    plate.rest(Point{w / 2 + 5, 52});  // a move restarts the wait without hiding
    EXPECT_TRUE(runUntil([&] { return wall.labelShown(); }));
    plate.rest(Point{w / 2, h - 20});
    EXPECT_FALSE(plate.resting());
    EXPECT_TRUE(runUntil([&] { return !wall.labelShown(); }));
}

TEST(PaintingPlate, AnInactiveWindowsPaintingIsLessSaturated) {
    Gallery gallery;
    Root root("a", 1200, 820, {}, "a", BrowsingMode::normal, &gallery.model);
    PaintingPlate& plate = *root.root->wallView().plate();
    // The window has to be active before its full saturation means anything; it may not have the
    // focus yet when the root is built.
    ASSERT_TRUE(runUntil([&] { return plate.windowActive(); }));
    EXPECT_EQ(plate.saturation(), 1.0);
    Animations off(false);
    // A second window takes the focus away, which is what makes the plate's window inactive.
    Gtk::Window other;
    other.set_title(freshTitle());
    other.present();
    ASSERT_TRUE(runUntil([&] { return !plate.windowActive(); }, 5000)) << "the other window took the focus";
    EXPECT_TRUE(runUntil([&] { return plate.saturation() == 0.72; }));
    // Closed by hand so that it does not stay open, holding the focus, during later tests.
    other.destroy();
}

TEST(PaintingPlate, ANewPaintingFadesInOverTheOldOneOrAtOnceWithAnimationsOff) {
    Gallery gallery;
    Root root("a", 1200, 820, {}, "a", BrowsingMode::normal, &gallery.model);
    PaintingPlate& plate = *root.root->wallView().plate();
    const int first = gallery.model.index.get();
    const int count = static_cast<int>(GalleryPainting::collection().size());
    // The remainder wraps round at the end: with 5 paintings and the last one, 4, showing, the
    // next is (4 + 1) % 5 = 0.
    gallery.model.select((first + 1) % count);
    EXPECT_EQ(plate.painting()->id, GalleryPainting::collection()[(first + 1) % count].id);
    // The new painting is already the plate's own here, while its level is read before any frame
    // could finish the fade.
    EXPECT_LT(plate.paintingLevel(), 1);
    EXPECT_TRUE(runUntil([&] { return plate.paintingLevel() == 1; }));
    Animations off(false);
    gallery.model.select(first);
    // Read without a wait: with animations off the level must be full as soon as the selection
    // returns.
    EXPECT_EQ(plate.paintingLevel(), 1);
}

// Gives null for a tab without a tile. Tiles may come a little after the pin changes, so the tests
// ask again until one is there.
PinTile* tileOf(WallView& wall, const TabPointer& tab) {
    for (PinTile* tile : wall.pinTiles()) {
        if (tile->tab() == tab) return tile;
    }
    return nullptr;
}

// Tiles stay by tab; a new pin comes in from 0.8 and an unpinned one fades out where it stood.
TEST(PaintingPlate, PinTilesStandOnGlassStayByTabAndComeAndGo) {
    Gallery gallery;
    Root root("P0* a b", 1200, 820, {}, "a", BrowsingMode::normal, &gallery.model);
    WallView& wall = root.root->wallView();
    BrowserModel& browser = *root.window.model;
    TabPointer first = browser.tab(root.window.id("P0"));
    ASSERT_TRUE(runUntil([&] { return tileOf(wall, first) && tileOf(wall, first)->get_child_visible(); }));
    // Kept to compare the widget itself after another tab is pinned: the tile has to be the same
    // object, not an equal new one.
    PinTile* kept = tileOf(wall, first);
    EXPECT_EQ(kept->plate(), wall.plate()) << "on the plate's glass";
    EXPECT_EQ(kept->presence(), 1) << "tiles of the first build are simply there";

    TabPointer second = browser.tab(root.window.id("b"));
    browser.togglePin(second);
    PinTile* coming = nullptr;
    // The pointer is taken as soon as the tile exists, so the next lines still see it coming in.
    ASSERT_TRUE(runUntil([&] { return (coming = tileOf(wall, second)) != nullptr; }));
    EXPECT_EQ(tileOf(wall, first), kept);
    EXPECT_LT(coming->presence(), 1);
    EXPECT_TRUE(runUntil([&] { return coming->presence() == 1 && coming->scale() == 1 && coming->get_opacity() == 1; }));

    browser.togglePin(second);
    ASSERT_TRUE(runUntil([&] { return wall.leavingPinTiles().size() == 1; }));
    // The very tile that came in is the one fading out; nothing takes its place for the exit.
    EXPECT_EQ(wall.leavingPinTiles().front(), coming);
    // A tile on its way out must not take clicks for a tab that is no longer pinned.
    EXPECT_FALSE(coming->get_can_target());
    // Unlike shownPins this counts hidden tiles too, so it tells when the gone tile has really
    // left the wall and is not merely invisible.
    auto tilesInWall = [&] {
        int count = 0;
        for (auto* child = wall.get_first_child(); child; child = child->get_next_sibling()) count += child->has_css_class("vesk-pin-tile");
        return count;
    };
    EXPECT_EQ(tilesInWall(), 2) << "the gone tile stays while it fades";
    EXPECT_TRUE(runUntil([&] { return wall.leavingPinTiles().empty() && tilesInWall() == 1; }));

    Animations off(false);
    browser.togglePin(browser.tab(root.window.id("a")));
    PinTile* plain = nullptr;
    ASSERT_TRUE(runUntil([&] { return (plain = tileOf(wall, browser.tab(root.window.id("a")))) != nullptr; }));
    EXPECT_TRUE(runUntil([&] { return plain->presence() == 1; }, 1000)) << "a plain fade";
    EXPECT_EQ(plain->scale(), 1) << "no scale with animations off";
}

TEST(PaintingPlate, APinTilesCornerShowsUnreadBeforeAudioItSpinsForARequestAndButtonTwoClosesItsTab) {
    Gallery gallery;
    Root root("P0* P1* a", 1200, 820, {}, "P0", BrowsingMode::normal, &gallery.model);
    WallView& wall = root.root->wallView();
    struct Case {
        const char* tab;
        bool unread, playing, muted;
        bool dot, audio;
    };
    // The two P1 rows with sound show the order: unread hides the glyph, and once read the glyph
    // is back, muted or not. P0 is selected, so the same unread state leaves its glyph in place.
    for (const Case& c : std::vector<Case>{{"P0", true, true, false, false, true},   // selected: never the dot
                                           {"P1", true, true, false, true, false},   // the dot before the glyph
                                           {"P1", false, true, true, false, true},
                                           {"P1", false, false, false, false, false}}) {
        SCOPED_TRACE(std::string(c.tab) + (c.unread ? " unread" : "") + (c.playing ? " playing" : ""));
        TabPointer tab = root.window.tab(c.tab);
        // The root is shared by the cases, so each sets all three states anew. The last one clears
        // them on P1 for the spinner checks below.
        tab->selection.hasUnread.set(c.unread);
        tab->isPlayingAudio.set(c.playing);
        tab->audioMuted.set(c.muted);
        PinTile* tile = nullptr;
        ASSERT_TRUE(runUntil([&] { return (tile = tileOf(wall, tab)) != nullptr; }));
        EXPECT_EQ(tile->showsUnread(), c.dot);
        EXPECT_EQ(tile->showsAudio(), c.audio);
    }
    PinTile* second = nullptr;
    // Waits for a width too, because the click further down aims at the tile's middle.
    ASSERT_TRUE(runUntil([&] { return (second = tileOf(wall, root.window.tab("P1"))) && second->get_width() > 0; }));
    // Loading shows the spinner only for a requested address.
    TabPointer loading = root.window.tab("P1");
    loading->loading.set(true);
    // Gives a wrong spinner time to turn up; checking at once would prove nothing.
    spin(400);
    EXPECT_FALSE(second->spinning());
    loading->requestedURL.set("https://p1.example/");
    EXPECT_TRUE(runUntil([&] { return second->spinning(); }));
    loading->loading.set(false);
    EXPECT_TRUE(runUntil([&] { return !second->spinning(); }));
    xdotoolOn(root, pointerTo(root, *second, second->get_width() / 2.0, second->get_height() / 2.0) + " click 2");
    EXPECT_TRUE(runUntil([&] { return root.window.model->tabs.get().size() == 2; })) << "P1 closed";
}

// The inactive window's glass patch stands behind the controls the desktop puts at the start.
TEST(PaintingPlate, TheGlassPatchFollowsTheDecorationLayout) {
    auto settings = Gtk::Settings::get_default();
    // The decoration layout is a setting of the whole process, so it is saved here and put back at
    // the end for the tests that follow.
    const Glib::ustring saved = settings->property_gtk_decoration_layout();
    // In these strings the colon parts the start of the title bar from its end.
    // "menu:minimize,maximize,close" has the three controls at the end, so there is no patch at
    // the start.
    for (auto [layout, patched] : std::vector<std::pair<std::string, bool>>{
             {"close,minimize,maximize:", true}, {"close:menu", true}, {"menu:minimize,maximize,close", false}}) {
        SCOPED_TRACE(layout);
        // Set before the root is built, so its controls are laid out this way from the first.
        settings->property_gtk_decoration_layout() = layout;
        Gallery gallery;
        Root root("a", 1200, 820, {}, "a", BrowsingMode::normal, &gallery.model);
        PaintingPlate& plate = *root.root->wallView().plate();
        EXPECT_TRUE(runUntil([&] { return plate.controlsPatch().has_value() == patched; }));
        if (auto patch = plate.controlsPatch()) {
            // The 4 points on each side alone make 8, so anything above that shows that the
            // controls' own width went in.
            EXPECT_GT(patch->width, 8) << "as wide as the controls and 4 more on each side";
            EXPECT_EQ(patch->height, 24);
            EXPECT_GE(patch->x, 0);
        }
    }
    settings->property_gtk_decoration_layout() = saved;
}

}  // namespace
}  // namespace vesk::testing
