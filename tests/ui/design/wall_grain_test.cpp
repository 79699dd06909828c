// The wall grain: its keys, the grey render of a real JPEG, and the shared cache.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "support/testing.h"
#include "ui/design/wall_grain.h"

namespace vesk::testing {
namespace {

// A JPEG of one colour, or of a black left half and a white right half.
fs::path jpeg(const TempFolder& folder, const std::string& name, int width, int height, guint32 rgb, bool split = false) {
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    // The fill colour is expected as RGBA, so the RGB value moves up one byte and a full alpha
    // goes below it: 0x808080 becomes 0x808080FF.
    gdk_pixbuf_fill(image, rgb << 8 | 0xFF);
    if (split) {
        // A sub-pixbuf shares the pixels of its parent, so filling it paints the left half of the
        // image itself. The unref afterwards drops only this view.
        GdkPixbuf* left = gdk_pixbuf_new_subpixbuf(image, 0, 0, width / 2, height);
        gdk_pixbuf_fill(left, 0x000000FF);
        g_object_unref(left);
    }
    auto path = folder / name;
    // Top quality keeps the compression from shifting the colours much, which the narrow
    // tolerances below depend on. ASSERT can't be used here, because it returns without a value
    // and this function has to return a path.
    EXPECT_TRUE(gdk_pixbuf_save(image, path.c_str(), "jpeg", nullptr, "quality", "100", nullptr));
    g_object_unref(image);
    return path;
}

TEST(WallGrain, KeysRoundUpToStepsAndCapTheScale) {
    struct Case {
        double width, height;
        int scale;
        int keyWidth, keyHeight, keyScale;
    };
    // Sizes go up to the next multiple of 128: 1000 becomes 1024 and 700 becomes 768, while 128
    // and 256 stay as they are. A scale of 3 is held at 2, so the first two rows end in equal
    // keys.
    for (const Case& c : std::vector<Case>{{1000, 700, 2, 1024, 768, 2}, {1000, 700, 3, 1024, 768, 2},
                                           {100, 50, 1, 128, 128, 1}, {128, 256, 1, 128, 256, 1}}) {
        auto key = wall_grain::keyFor("p.jpg", c.width, c.height, c.scale, VeskWall::gallery);
        EXPECT_EQ(key.width, c.keyWidth);
        EXPECT_EQ(key.height, c.keyHeight);
        EXPECT_EQ(key.scale, c.keyScale);
    }
    struct Shown {
        bool enabled;
        VeskAppearance appearance;
        bool shows;
    };
    // The grain needs a dark appearance or the linen wall. High contrast hides it even on linen,
    // and the switch being off hides it everywhere.
    for (const Shown& c : std::vector<Shown>{{true, {}, false},
                                             {true, {.dark = true}, true},
                                             {true, {.wall = VeskWall::linen}, true},
                                             {true, {.wall = VeskWall::linen, .highContrast = true}, false},
                                             {false, {.dark = true}, false}}) {
        EXPECT_EQ(wall_grain::shows(c.enabled, c.appearance), c.shows);
    }
}

TEST(WallGrain, RendersARealJpegGreyAtTheWindowSize) {
    TempFolder folder;
    auto grey = jpeg(folder, "grey.jpg", 300, 200, 0x808080);
    // The size is the rounded key times the scale: 1024 x 768 at 2 gives 2048 x 1536, with one
    // byte per pixel. The grey works out as 128/255 = 0.502, less 0.05 = 0.452, then contrast 1.3
    // around 0.5 = 0.438, which is about 112.
    auto image = wall_grain::render(wall_grain::keyFor(grey, 1000, 700, 2, VeskWall::gallery));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2048);
    EXPECT_EQ(image->height, 1536);
    EXPECT_EQ(image->pixels.size(), 2048u * 1536u);
    // Mid grey: brightness -0.05 and contrast 1.3 on the gallery wall; contrast 0.9 and a quarter more light on linen.
    EXPECT_NEAR(image->pixels[1536 / 2 * 2048 + 1024], 112, 2);
    // On linen the same grey stays at about 0.502 after contrast 0.9 around the middle. A quarter
    // more light makes it 0.627, or 160 of 255. The index below is row 64, column 64 of a 128 x
    // 128 image, its centre.
    auto linen = wall_grain::render(wall_grain::keyFor(grey, 100, 100, 1, VeskWall::linen));
    ASSERT_TRUE(linen);
    EXPECT_NEAR(linen->pixels[64 * 128 + 64], 160, 2);
    // Colour becomes grey by its luma: pure green is brighter than pure blue.
    auto green = wall_grain::render(wall_grain::keyFor(jpeg(folder, "g.jpg", 64, 64, 0x00FF00), 128, 128, 1, VeskWall::linen));
    auto blue = wall_grain::render(wall_grain::keyFor(jpeg(folder, "b.jpg", 64, 64, 0x0000FF), 128, 128, 1, VeskWall::linen));
    ASSERT_TRUE(green && blue);
    EXPECT_GT(green->pixels[64 * 128 + 64], blue->pixels[64 * 128 + 64] + 100);
}

TEST(WallGrain, BlursAcrossEdgesButNotFarFromThem) {
    TempFolder folder;
    auto split = jpeg(folder, "split.jpg", 256, 128, 0xFFFFFF, true);
    // The image comes out 512 x 256, so the edge between black and white lies near column 256 and
    // the row read below is the middle one.
    auto image = wall_grain::render(wall_grain::keyFor(split, 256, 128, 2, VeskWall::gallery));
    ASSERT_TRUE(image);
    const auto* row = image->pixels.data() + 128 * image->width;
    EXPECT_LE(row[10], 2);
    EXPECT_GE(row[image->width - 10], 250);
    int between = 0;
    // Counts the pixels that are neither nearly black nor nearly white. At least one shows that
    // the edge was softened, and at most 12 of the 512 shows that the blur stays narrow.
    for (int x = 0; x < image->width; ++x) between += row[x] > 20 && row[x] < 235;
    EXPECT_GE(between, 1) << "a soft edge";
    EXPECT_LE(between, 12);
}

TEST(WallGrain, CorruptOrEmptyGivesNoImage) {
    TempFolder folder;
    writeFile(folder / "broken.jpg", "\xFF\xD8 not really a jpeg");
    EXPECT_FALSE(wall_grain::render(wall_grain::keyFor(folder / "broken.jpg", 500, 500, 1, VeskWall::linen)));
    EXPECT_FALSE(wall_grain::render(wall_grain::keyFor(folder / "missing.jpg", 500, 500, 1, VeskWall::linen)));
    auto grey = jpeg(folder, "grey.jpg", 32, 32, 0x808080);
    // The key is filled in directly to get a width of zero together with a readable JPEG, so the
    // size alone has to cause the missing image.
    wall_grain::Key empty{grey, 0, 128, 1, VeskWall::linen};
    EXPECT_FALSE(wall_grain::render(empty));
}

TEST(WallGrainCache, RendersOnceKeepsTheNewestThree) {
    TempFolder folder;
    auto grey = jpeg(folder, "grey.jpg", 64, 64, 0x808080);
    auto& cache = WallGrainCache::shared();
    std::vector<wall_grain::Key> keys;
    // Four different keys from one file, with widths 128, 256, 384 and 512: one more than the
    // cache keeps.
    for (int i = 1; i <= 4; ++i) keys.push_back(wall_grain::keyFor(grey, 128 * i, 128, 1, VeskWall::linen));
    // The first request returns nothing and starts the rendering, so a caller has to ask again
    // later, as the wait below does.
    EXPECT_FALSE(cache.image(keys[0]));
    EXPECT_FALSE(cache.image(keys[0])) << "asked again while rendering";
    EXPECT_TRUE(cache.pending(keys[0]));
    ASSERT_TRUE(runUntil([&] { return cache.image(keys[0]) != nullptr; }));
    // Each image is finished before the next is requested. This fixes the order of age, so the
    // fourth must push out keys[0].
    for (std::size_t i = 1; i < keys.size(); ++i) {
        cache.image(keys[i]);
        ASSERT_TRUE(runUntil([&] { return cache.image(keys[i]) != nullptr; }));
    }
    EXPECT_EQ(cache.count(), 3u);
    auto texture = cache.texture(keys[3]);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->get_width(), 128 * 4);
    // Comparing two RefPtrs compares the objects they point to, so an equal but newly made texture
    // would fail here.
    EXPECT_EQ(cache.texture(keys[3]), texture) << "made once, not at every frame";
    EXPECT_FALSE(cache.image(keys[0])) << "the oldest was pushed out and renders again";
    EXPECT_TRUE(cache.pending(keys[0]));
    // The request above started another rendering. The test waits for it to end before the folder
    // holding its JPEG goes out of scope.
    ASSERT_TRUE(runUntil([&] { return !cache.pending(keys[0]); }));
}

}  // namespace
}  // namespace vesk::testing
