// The painting plate on the wall: tiles per plate size with "+N", the drop slot a dragged tab
// opens, the rest that shows the painting's label, and the painting drawn less saturated while the
// window is inactive.

#include <gtest/gtest.h>

#include "core/gallery/gallery_model.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "ui/plate/painting_plate.h"
#include "wall_fixture.h"

namespace vesk::testing {
namespace {

struct Gallery {
    TempFolder folder;
    Preferences preferences{folder / "gallery.json"};
    GalleryModel model{preferences};
};

std::string names(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "P" + std::to_string(i) + "* ";
    return out + "a";
}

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
    for (const Case& c : std::vector<Case>{{8, 1200, 820, WindowLayout::PlateSize::regular, 8, ""},
                                           {9, 1200, 820, WindowLayout::PlateSize::regular, 7, "+2"},
                                           {4, 1200, 700, WindowLayout::PlateSize::short_, 4, ""},
                                           {5, 1200, 700, WindowLayout::PlateSize::short_, 3, "+2"},
                                           {6, 1200, 640, WindowLayout::PlateSize::slim, 3, "+3"}}) {
        SCOPED_TRACE(std::to_string(c.pins) + " pins at height " + std::to_string(c.height));
        Gallery gallery;
        Root root(names(c.pins), c.width, c.height, {}, "a", BrowsingMode::normal, &gallery.model);
        ASSERT_EQ(root.root->layout()->plateSize, c.size);
        WallView& wall = root.root->wallView();
        EXPECT_TRUE(runUntil([&] { return shownPins(wall) == c.shown; })) << shownPins(wall);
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
    const Rect plate = *root.root->layout()->plate;
    EXPECT_FALSE(wall.dropSlotTile()->get_child_visible());
    model.beginDrag(WallModel::Drag::Subject::tab(root.window.id("b")), {plate.x + 20, plate.maxY() - 20}, {0, 4});
    model.updateDrag({plate.x + 20, plate.maxY() - 20}, {0, 8});
    ASSERT_TRUE(model.drag.get() && model.drag.get()->target && model.drag.get()->target->isPin());
    ASSERT_TRUE(runUntil([&] { return wall.dropSlotTile()->get_child_visible(); }));
    const Rect grown = *root.root->layout()->plate;  // the plate makes room for a second row
    const Rect slot = frameOf(*wall.dropSlotTile(), wall);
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
    plate.rest(Point{20, 16});
    EXPECT_FALSE(plate.resting()) << "the window controls";
    plate.rest(Point{w / 2, h - 20});
    EXPECT_FALSE(plate.resting()) << "the pin area";
    plate.rest(Point{w / 2, 50});
    EXPECT_TRUE(plate.resting());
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
    ASSERT_TRUE(runUntil([&] { return plate.windowActive(); }));
    EXPECT_EQ(plate.saturation(), 1.0);
    Animations off(false);
    Gtk::Window other;
    other.set_title(freshTitle());
    other.present();
    ASSERT_TRUE(runUntil([&] { return !plate.windowActive(); }, 5000)) << "the other window took the focus";
    EXPECT_TRUE(runUntil([&] { return plate.saturation() == 0.72; }));
    other.destroy();
}

}  // namespace
}  // namespace vesk::testing
