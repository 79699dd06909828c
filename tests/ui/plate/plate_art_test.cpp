// Plate art: crops of real JPEGs against ImageMagick's, the backdrop variants, failures and the
// shared cache with its limit; the painting crop's placeholder.

#include <cmath>
#include <cstdlib>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/design_system.h"
#include "ui/plate/plate_art.h"

namespace vesk::testing {
namespace {

// The output is thrown away and only the exit status counts: 0 gives true, anything else, such as
// a command that is not found, gives false.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

bool haveImageMagick() { return run("command -v convert"); }

// A gradient from red at the top to blue at the bottom as shown, stored rotated with EXIF
// orientation 6 (ImageMagick 6 writes no orientation without a profile, so the EXIF block is
// added here) so that only a reader that applies the orientation sees it upright.
fs::path orientedJpeg(const TempFolder& folder) {
    // The 200 × 400 gradient turned by -90 is stored as 400 × 200 with red on the left;
    // orientation 6 has the reader turn it a quarter clockwise, which puts red back on top.
    auto raw = folder / "raw.jpg", path = folder / "painting.jpg";
    EXPECT_TRUE(run("convert -size 200x400 gradient:red-blue -rotate -90 -quality 95 " + raw.string()));
    const std::string bytes = readFile(raw);
    // A big-endian TIFF directory with one entry: tag 0x0112 (orientation), type SHORT, count 1,
    // value 6. The length is passed because the bytes contain zeros, at which a plain C string
    // would end: 8 of header, 2 of count, 12 of entry and 4 of next offset make 26.
    const std::string tiff("MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 26);
    const std::string exif = std::string("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes but not the marker: 6 + 26 + 2 = 34. The high
    // byte is fixed at 0, so the EXIF block has to stay below 254 bytes.
    const std::string app1 = std::string("\xFF\xE1", 2) + char(0) + char(exif.size() + 2) + exif;
    writeFile(path, bytes.substr(0, 2) + app1 + bytes.substr(2));
    return path;
}

// A JPEG of one grey.
fs::path greyJpeg(const TempFolder& folder) {
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 300, 300);
    gdk_pixbuf_fill(image, 0x808080FF);
    auto path = folder / "grey.jpg";
    EXPECT_TRUE(gdk_pixbuf_save(image, path.c_str(), "jpeg", nullptr, "quality", "100", nullptr));
    g_object_unref(image);
    return path;
}

// ImageMagick's crop of the upright image covering width × height, kept at the top or bottom.
fs::path referenceCrop(const TempFolder& folder, const fs::path& source, int width, int height, bool top) {
    auto path = folder / (std::string(top ? "top" : "bottom") + ".png");
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // The ^ makes the resize cover the size instead of fitting inside it: for 120 × 62 the upright
    // 200 × 400 image becomes 120 × 240, and -extent keeps 62 rows at the end -gravity names.
    // -auto-orient has to come first, or the sideways image would be cut.
    EXPECT_TRUE(run("convert " + source.string() + " -auto-orient -resize " + size + "^ -gravity " +
                    (top ? "North" : "South") + " -extent " + size + " " + path.string()));
    return path;
}

// Peak signal-to-noise ratio in decibels over the colour channels, alpha left out. A mean squared
// error of 65, about 8 levels per channel, gives 10 · log10(65025 / 65) ≈ 30, the bar the crops
// have to clear. An unreadable reference gives 0 and misses that bar; identical images give 99,
// since a zero mean cannot be divided by.
double psnr(const PlateImage& image, const fs::path& reference) {
    GdkPixbuf* ref = gdk_pixbuf_new_from_file(reference.c_str(), nullptr);
    if (!ref) return 0;
    EXPECT_EQ(gdk_pixbuf_get_width(ref), image.width);
    EXPECT_EQ(gdk_pixbuf_get_height(ref), image.height);
    // The reference's rows may be padded and may carry alpha, so its own stride and channel count
    // are used; the plate image is indexed as packed rows of 4 bytes.
    const int channels = gdk_pixbuf_get_n_channels(ref), stride = gdk_pixbuf_get_rowstride(ref);
    const guchar* pixels = gdk_pixbuf_read_pixels(ref);
    double squared = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const guchar* r = pixels + y * stride + x * channels;
            const std::uint8_t* p = &image.pixels[(y * image.width + x) * 4];  // B, G, R, A
            for (int c = 0; c < 3; ++c) squared += std::pow(double(r[c]) - p[2 - c], 2);
        }
    g_object_unref(ref);
    const double mean = squared / (3.0 * image.width * image.height);
    return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

TEST(PlateArt, CropsMatchImageMagicksAtTheTopAndBottom) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    TempFolder folder;
    const auto source = orientedJpeg(folder);
    for (double scale : {1.0, 2.0}) {
        // The scale turns the size into pixels: 120 × 62 at scale 2 is compared with a 240 × 124
        // reference. The two flags ask for a backdrop and for its dark look.
        const auto key = plate_art::keyFor("p", 120, 62, scale, false, false);
        const int pw = static_cast<int>(120 * scale), ph = static_cast<int>(62 * scale);
        const auto top = referenceCrop(folder, source, pw, ph, true);
        const auto bottom = referenceCrop(folder, source, pw, ph, false);
        // The second argument is the focus: 0 keeps the top edge of the painting, 1 the bottom
        // edge.
        auto atTop = plate_art::render(source, 0, key);
        auto atBottom = plate_art::render(source, 1, key);
        ASSERT_TRUE(atTop && atBottom);
        EXPECT_GT(psnr(*atTop, top), 30) << scale;
        EXPECT_GT(psnr(*atBottom, bottom), 30) << scale;
        EXPECT_LT(psnr(*atTop, bottom), 20) << scale;  // the focus matters
    }
}

TEST(PlateArt, BackdropsAreShadedBlurredAndDimmedWhenDark) {
    TempFolder folder;
    const auto source = greyJpeg(folder);
    auto plain = plate_art::render(source, 0.5, plate_art::keyFor("p", 100, 300, 1, false, false));
    auto light = plate_art::render(source, 0.5, plate_art::keyFor("p", 100, 300, 1, true, false));
    auto dark = plate_art::render(source, 0.5, plate_art::keyFor("p", 100, 300, 1, true, true));
    ASSERT_TRUE(plain && light && dark);
    auto green = [](const PlateImage& image, int y) { return int(image.pixels[(y * image.width + 50) * 4 + 1]); };
    EXPECT_NEAR(green(*plain, 0), 128, 2);
    EXPECT_NEAR(green(*light, 150), 128, 3);  // the middle, out of the shades' reach, stays
    EXPECT_LT(green(*light, 0), green(*light, 150) - 10);   // the top shade, blurred
    EXPECT_LT(green(*light, 299), green(*light, 150) - 10);  // the bottom shade
    // 128 × 0.84 is 107.5, so values from 105 to 110 pass.
    EXPECT_NEAR(green(*dark, 150), 128 * 0.84, 3);      // 84 %
    // Saturation keeps grey and pushes colour away from it.
    auto m = plate_art::saturation(1.4);
    // These three weights make the new red. They sum to 1, so a grey with equal channels keeps its
    // value; with red's own weight above 1 the other two together are negative, which drives red
    // away from grey.
    EXPECT_NEAR(m[0] + m[1] + m[2], 1, 1e-5);
    EXPECT_GT(m[0], 1);
}

TEST(PlateArt, EmptySizesAndBadFilesRenderNothing) {
    TempFolder folder;
    writeFile(folder / "corrupt.jpg", "not a jpeg at all");
    const auto good = plate_art::keyFor("p", 40, 30, 1, false, false);
    EXPECT_FALSE(plate_art::render(folder / "corrupt.jpg", 0.5, good));
    EXPECT_FALSE(plate_art::render(folder / "missing.jpg", 0.5, good));
    // A return and not a skip, as the checks on unreadable files above have already run without
    // ImageMagick.
    if (!haveImageMagick()) return;
    const auto source = orientedJpeg(folder);
    // A width of 0.4 rounds to 0 pixels and a scale of 0 leaves none either way, so a readable
    // source still gives no image.
    EXPECT_FALSE(plate_art::render(source, 0.5, plate_art::keyFor("p", 0.4, 30, 1, false, false)));
    EXPECT_FALSE(plate_art::render(source, 0.5, plate_art::keyFor("p", 40, 30, 0, false, false)));
    EXPECT_EQ(plate_art::keyFor("p", 40.5, 30.4, 1, false, true).dark, false);  // plain crops share
    EXPECT_EQ(plate_art::keyFor("p", 40.5, 30.4, 1, false, true).width, 41);
}

TEST(PlateArt, CacheRendersOnceStoresNothingOnFailureAndEmptiesAtTheLimit) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    TempFolder folder;
    std::filesystem::copy_file(orientedJpeg(folder), folder / "good.jpg");
    writeFile(folder / "bad.jpg", "garbage");
    PlateArt art([&](const GalleryPainting& painting) -> std::optional<fs::path> {
        if (fs::exists(folder / (painting.id + ".jpg"))) return folder / (painting.id + ".jpg");
        return std::nullopt;
    });
    const GalleryPainting good{.id = "good"}, bad{.id = "bad"}, missing{.id = "missing"};

    // With no file found there is nothing to render, so the request does not become pending; the
    // bad file below is found and stays pending until its render has failed.
    EXPECT_FALSE(art.image(missing, 50, 40, 1, false, false));
    EXPECT_FALSE(art.pending(plate_art::keyFor("missing", 50, 40, 1, false, false)));

    EXPECT_FALSE(art.image(bad, 50, 40, 1, false, false));
    EXPECT_TRUE(art.pending(plate_art::keyFor("bad", 50, 40, 1, false, false)));
    ASSERT_TRUE(runUntil([&] { return !art.pending(plate_art::keyFor("bad", 50, 40, 1, false, false)); }, 10000));
    EXPECT_EQ(art.count(), 0u);

    int changes = 0;
    // Connected only after the failed render has ended, so the count starts at 0 for the good
    // painting.
    art.changed().connect([&] { ++changes; });
    EXPECT_FALSE(art.image(good, 50, 40, 1, false, false));
    EXPECT_FALSE(art.image(good, 50, 40, 1, false, false));  // one render at a time
    ASSERT_TRUE(runUntil([&] { return art.count() == 1; }, 10000));
    EXPECT_EQ(changes, 1);
    auto first = art.image(good, 50.2, 39.8, 1, false, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get_width(), 50);
    EXPECT_EQ(art.image(good, 50, 40, 1, false, true), first);  // a dark window shares the plain crop

    // One image is already stored, so kLimit - 1 further keys fill the cache exactly. The widths
    // differ from one another, and the height of 10 keeps them apart from the 50 × 40 crop.
    for (int i = 1; i < static_cast<int>(PlateArt::kLimit); ++i) art.image(good, 10 + i, 10, 1, false, false);
    ASSERT_TRUE(runUntil([&] { return art.count() == PlateArt::kLimit; }, 20000));
    art.image(good, 60, 60, 1, true, false);
    // Announcements by now: 1 for the first crop, kLimit - 1 for the loop and 1 for this backdrop.
    // The image that finds the cache full empties it and is then stored alone.
    ASSERT_TRUE(runUntil([&] { return changes == static_cast<int>(PlateArt::kLimit) + 1; }, 10000));
    EXPECT_EQ(art.count(), 1u);
    EXPECT_TRUE(art.holds(plate_art::keyFor("good", 60, 60, 1, true, false)));
}

TEST(PaintingCrop, ShowsTheFlatColourUntilTheImageArrives) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    DesignSystem::shared();
    TempFolder folder;
    std::filesystem::copy_file(orientedJpeg(folder), folder / "good.jpg");
    PlateArt art([&](const GalleryPainting& painting) -> std::optional<fs::path> {
        if (fs::exists(folder / (painting.id + ".jpg"))) return folder / (painting.id + ".jpg");
        return std::nullopt;
    });
    Gtk::Window window;
    auto* crop = Gtk::make_managed<PaintingCrop>(art);
    crop->set_size_request(80, 40);
    window.set_child(*crop);
    window.present();
    crop->setPainting(GalleryPainting{.id = "missing"});
    ASSERT_TRUE(runUntil([&] { return crop->get_width() > 0; }));
    auto flat = render(*crop);
    EXPECT_TRUE(close(flat.premultiplied(10, 10), {42, 58, 46, 255}));
    EXPECT_FALSE(crop->showsImage());
    EXPECT_EQ(art.count(), 0u);

    crop->setPainting(GalleryPainting{.id = "good"});
    ASSERT_TRUE(runUntil([&] {
        render(*crop);
        return crop->showsImage();
    }, 10000));
    auto shown = render(*crop);
    auto top = shown.premultiplied(40, 2);
    // Column 40 is the middle of the 80-pixel width. Were the stored orientation ignored, the
    // gradient would run from side to side and red and blue would be about equal here.
    EXPECT_GT(top[0], top[2]);  // red above blue: the top of the upright painting
    window.destroy();
}

}  // namespace
}  // namespace vesk::testing
