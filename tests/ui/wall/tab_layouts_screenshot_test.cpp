// Pictures of the band, the rail and the plate sizes in light and dark, written when
// VESK_SCREENSHOTS names a folder; each also checks that the layout drew.

#include <gtest/gtest.h>

#include "core/gallery/gallery_model.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "ui/band/band_view.h"
#include "ui/rail/rail_view.h"
#include "wall_fixture.h"

namespace vesk::testing {
namespace {

// Opens a fresh window for each of five shots, picks its tab layout, waits for the expected wall
// and renders it in both appearances, giving names such as "band-light.png". Rail and full wall
// both use the vertical layout, so the window's size decides between them: 900 wide gives the
// rail, 1200 the full wall.
TEST(TabLayoutPictures, BandRailAndPlatesInLightAndDark) {
    Gallery gallery;
    struct Shot {
        std::string name;
        int width, height;
        bool band;
    };
    // The three plate shots keep the width at 1200 and vary only the height: 820, 720, 660.
    for (const Shot& shot : std::vector<Shot>{{"band", 1100, 500, true},
                                              {"rail", 900, 640, false},
                                              {"plate-regular", 1200, 820, false},
                                              {"plate-short", 1200, 720, false},
                                              {"plate-slim", 1200, 660, false}}) {
        Root root("P* Q* R* S* T* a b c d e", shot.width, shot.height, {{"Research", {"c", "d"}}}, "a",
                  BrowsingMode::normal, &gallery.model);
        // Chosen by name: anything but the band and "rail" expects the full wall.
        const auto wanted = shot.band ? WindowLayout::Wall::band
                            : shot.name == "rail" ? WindowLayout::Wall::rail
                                                  : WindowLayout::Wall::full;
        root.window.model->setTabLayout(shot.band ? TabLayout::horizontal : TabLayout::vertical);
        ASSERT_TRUE(root.laidOut([wanted](const WindowLayout& layout) { return layout.wall == wanted; })) << shot.name;
        root.settle();
        inLightAndDark(shot.name, [&](bool, const std::string& file) {
            root.settle();
            // The check is always true, so this waits for just one painted frame before rendering.
            EXPECT_TRUE(untilPaintedFrame(*root.root, [] { return true; }));
            render(*root.root, screenshotPath(file));
        });
    }
}

}  // namespace
}  // namespace vesk::testing
