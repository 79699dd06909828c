// The painting plate while the day's painting is fetched from a stand-in museum: first the plate
// as it stands before its painting is loaded (the flat plate colour, shaded, edged, with the wall
// toggle on glass), then the served painting's own pixels, in light and dark.

#include <cmath>
#include <future>

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>

#include "core/gallery/painting_images.h"
#include "core/onboardingscreen/onboarding_model.h"
#include "support/local_server.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/design/window_root.h"
#include "ui/plate/painting_plate.h"

namespace vesk::testing {
namespace {

// Shared by the drawing and by the expected pixel values at the end of the test, so the two cannot
// drift apart.
constexpr int kSunsetRed = 214, kSunsetGreen = 122, kSunsetBlue = 52;

// A stand-in painting, 843 × 560: a pale sky, a wide band of one warm colour across the middle
// (where the plate's centre falls), a green field below with darker strokes.
std::string standInPainting() {
    // The bands split at 30 % and 70 % of the height: sky on rows 0 to 168, the warm colour to
    // 392, the field below. The disc spans rows 78 to 146 and the strokes start at 414 or lower,
    // so neither touches the band that is measured.
    const int width = 843, height = 560;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height * 0.3);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.55, 0.70, 0.86);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.92, 0.80, 0.62);
    cairo_set_source(cr, sky);
    cairo_rectangle(cr, 0, 0, width, height * 0.3);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
    cairo_set_source_rgb(cr, kSunsetRed / 255.0, kSunsetGreen / 255.0, kSunsetBlue / 255.0);
    cairo_rectangle(cr, 0, height * 0.3, width, height * 0.4);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.98, 0.86, 0.45);
    cairo_arc(cr, width * 0.78, height * 0.2, 34, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.30, 0.46, 0.26);
    cairo_rectangle(cr, 0, height * 0.7, width, height * 0.3);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.18, 0.30, 0.17);
    cairo_set_line_width(cr, 5);
    for (int x = 10; x < width; x += 37) {
        cairo_move_to(cr, x, height * 0.74 + (x % 5) * 6);
        cairo_line_to(cr, x + 18, height * 0.95);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    // The pixbuf gets its own copy of the pixels, so the surface can go right after it.
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, width, height);
    cairo_surface_destroy(surface);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "92", nullptr));
    // The encoded bytes are copied into the string before the buffer, which the caller owns, is
    // freed.
    std::string bytes(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

TEST(PaintingPlate, ShowsTheUnloadedPlateUntilTheFetchedPaintingArrivesThenItsPixels) {
    DesignSystem::shared();
    // Each pass builds its own server, folder and cache, so the dark pass has to fetch the
    // painting again and also starts from the unloaded plate.
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        LocalServer server;
        // The gate that holds the picture back while the waiting plate is measured. The future is
        // shared so that the route's handler, captured by value, can be copied.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        server.route("/api/v1/artworks/27992",
                     ServerResponse{200, "application/json",
                                    R"({"data":{"id":27992,"image_id":"5e6f-7a8b","is_public_domain":true}})"});
        const std::string painting = standInPainting();
        // The image_id in the record above forms this path. The handler blocks until the release,
        // so it must run on another thread than the test, which opens the gate.
        server.route("/iiif/2/5e6f-7a8b/full/843,/0/default.jpg", [released, painting](const ServerRequest&) {
            released.wait();
            return ServerResponse{200, "image/jpeg", painting};
        });
        TempFolder folder;
        Preferences preferences{folder / "preferences.json"};
        preferences.set(OnboardingRecord::kCompletedKey, 1);  // paintings are fetched after the walk-through
        GalleryModel gallery{preferences};
        PaintingImages images(gallery, {{.recordBase = server.url("/api/v1/artworks/"), .imageBase = server.url("/iiif/2/")},
                                        folder / "paintings", {}});
        // The installed pointer refers to a local object, so it is taken out again before the pass
        // ends.
        PaintingImages::install(&images);

        PlateArt art;
        auto* plate = Gtk::make_managed<PaintingPlate>(art);
        plate->set_size_request(260, 150);
        plate->setPlate(WindowLayout::PlateSize::regular, PlateControls::current, 34);
        plate->setPainting(GalleryPainting::collection()[0]);
        auto* wall = Gtk::make_managed<Gtk::Box>();
        wall->add_css_class("vesk-wall");
        // With 14 on each side the 260 × 150 plate fills the 288 × 178 window exactly.
        plate->set_margin_start(14);
        plate->set_margin_end(14);
        plate->set_margin_top(14);
        plate->set_margin_bottom(14);
        wall->append(*plate);
        auto* root = Gtk::make_managed<VeskWindowRoot>([wall] { return wall; });
        ShownAlone shown(*root, 288, 178);
        ASSERT_TRUE(paintedFrames(*plate));
        // Checked after the first painted frames and before the release, so the pixels below
        // belong to a plate whose painting is still on its way.
        ASSERT_TRUE(images.fetching(GalleryPainting::collection()[0].id)) << "the plate asked for the painting";

        const auto waiting = render(*plate, screenshotPath(std::string("plate-unloaded-") + (dark ? "dark" : "light") + ".png"));
        EXPECT_TRUE(close(waiting.premultiplied(130, 80), {42, 58, 46, 255}, 2)) << "the plate's own colour, not a dark box";
        // A point 4 across and 11 down from the toggle's origin, which is worked out for the
        // plate's width of 260.
        const auto toggle = waiting.premultiplied(int(plate_controls::toggleOrigin(PlateControls::current, 260).x + 4),
                                                  int(plate_controls::toggleOrigin(PlateControls::current, 260).y + 11));
        // The flat colour's channels sum to 146, so the toggle has to reach more than 176.
        EXPECT_GT(toggle[0] + toggle[1] + toggle[2], 42 + 58 + 46 + 30) << "the wall toggle stands on glass";
        const auto edge = waiting.premultiplied(130, 0);
        // In whole numbers 2 × 58 × 26 / 100 is 30, so the green of the top row has to stay above
        // 28.
        EXPECT_GT(edge[1], 58 - 2 * 58 * 26 / 100) << "the top is shaded and edged, not cut off";

        release.set_value();
        ASSERT_TRUE(runUntil([&] { return !images.fetching(GalleryPainting::collection()[0].id); }, 10000));
        // The end of the fetch is not yet the picture on the plate, hence a second wait that draws
        // until it shows. The flat colour cannot pass by mistake: its red, 42, is below its green,
        // 58.
        ASSERT_TRUE(runUntil([&] {
            const auto centre = render(*plate).premultiplied(130, 80);
            return centre[0] > centre[1] + 40 && centre[1] > centre[2];
        }, 10000)) << "the served painting's warm band";
        // Scaled to 260 wide the painting is about 173 high, of which 150 show. Row 80 of the
        // plate therefore falls between rows 259 and 333 of the source, inside the warm band
        // wherever the crop sits.
        const auto centre =
            render(*plate, screenshotPath(std::string("plate-painting-") + (dark ? "dark" : "light") + ".png")).premultiplied(130, 80);
        // The band's colour through the plate's saturation, dimmed to 84 % in the dark gallery look.
        const auto m = plate_art::saturation(plate->saturation());
        const double gain = dark ? 0.84 : 1;
        const double band[3] = {kSunsetRed, kSunsetGreen, kSunsetBlue};
        for (int channel = 0; channel < 3; ++channel) {
            const double expected =
                gain * (m[3 * channel] * band[0] + m[3 * channel + 1] * band[1] + m[3 * channel + 2] * band[2]);
            // The margin of 8 leaves room for what JPEG coding and scaling do to the colour.
            EXPECT_NEAR(centre[channel], expected, 8) << "channel " << channel;
        }
        // Taken out while the images object still lives, as it is destroyed at the end of this
        // pass.
        PaintingImages::install(nullptr);
        shown.window.destroy();
    }
    // The settings are shared by the whole process, so the override must not reach the tests that
    // follow.
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk::testing
