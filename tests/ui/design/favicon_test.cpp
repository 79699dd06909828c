// Site icons measured and set on their surfaces: plates, hairlines, letter tiles and the globe;
// the measurement cache keyed by image bytes.

#include <functional>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "support/png_bytes.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/design/favicon.h"

namespace vesk::testing {
namespace {

using favicon_appearance::Treatment;
using Token = VeskColor::Token;
using Pixel = std::array<std::uint8_t, 4>;

// A PNG of `side` pixels painted by `paint(x, y)`.
std::string png(int side, const std::function<Pixel(int, int)>& paint) {
    // The new pixbuf's memory is uninitialised, so the loops below must write every pixel. With
    // alpha and 8 bits per sample, each pixel takes 4 bytes in the order red, green, blue, alpha.
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, true, 8, side, side);
    guchar* pixels = gdk_pixbuf_get_pixels(image);
    // Rows may be padded, so the offset of a row has to come from the stride and not from side *
    // 4.
    const int stride = gdk_pixbuf_get_rowstride(image);
    for (int y = 0; y < side; ++y) {
        // The array that paint returns is a temporary, but it lives until the end of this
        // statement, so copying from its begin() is valid.
        for (int x = 0; x < side; ++x) std::copy_n(paint(x, y).begin(), 4, pixels + y * stride + x * 4);
    }
    return pngOf(image);
}

// Dark glyph: a black 6 × 6 square in the middle of a clear 16 × 16 icon.
const std::string& blackGlyph() {
    static const std::string bytes = png(16, [](int x, int y) {
        // Columns and rows 5 to 10 are inside, which makes 36 opaque pixels out of 256; the
        // coverage test expects exactly that fraction.
        const bool inside = x >= 5 && x < 11 && y >= 5 && y < 11;
        return Pixel{0, 0, 0, std::uint8_t(inside ? 255 : 0)};
    });
    return bytes;
}

std::string solid(Pixel colour, int side = 16) {
    return png(side, [&](int, int) { return colour; });
}

// Each call builds a separate SiteIcon, so two calls with equal bytes give distinct objects. The
// cache test relies on this to tell keying by bytes from keying by object.
SiteIconPointer icon(std::string bytes) { return std::make_shared<const SiteIcon>(SiteIcon{std::move(bytes)}); }

TEST(FaviconAppearance, MeasuresCoverageLuminanceAndOutline) {
    // White ring of one pixel around a black square: the outline is light, the mean darker.
    const std::string framed = png(16, [](int x, int y) {
        // The ring holds 4 * 16 - 4 = 60 white pixels, so the mean luminance is 60/256 while the
        // outline alone measures 1.
        const bool edge = x == 0 || y == 0 || x == 15 || y == 15;
        return edge ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255};
    });
    struct Case {
        const char* name;
        std::string bytes;
        double coverage;
        // Empty when there is nothing to average: a fully clear image, or bytes that do not
        // decode. The undecodable one still reports a coverage of 1, the clear one 0.
        std::optional<double> luminance, edge;
    };
    for (const Case& c : std::vector<Case>{
             {"sparse black glyph", blackGlyph(), 36 / 256.0, 0.0, 0.0},
             {"white full-bleed", solid({255, 255, 255, 255}), 1, 1.0, 1.0},
             {"framed", framed, 1, 60 / 256.0, 1.0},
             {"transparent", solid({255, 0, 0, 0}), 0, std::nullopt, std::nullopt},
             {"not an image", "GIF?", 1, std::nullopt, std::nullopt},
         }) {
        const auto sample = favicon_appearance::sample(c.bytes);
        EXPECT_DOUBLE_EQ(favicon_appearance::coverage(sample), c.coverage) << c.name;
        const auto luminance = favicon_appearance::averageLuminance(sample);
        const auto edge = favicon_appearance::edgeLuminance(sample);
        // Presence is asserted before the values are compared, so the dereferences of the expected
        // values below are reached only when both sides hold one.
        ASSERT_EQ(luminance.has_value(), c.luminance.has_value()) << c.name;
        ASSERT_EQ(edge.has_value(), c.edge.has_value()) << c.name;
        if (luminance) {
            EXPECT_NEAR(*luminance, *c.luminance, 1e-9) << c.name;
        }
        if (edge) {
            EXPECT_NEAR(*edge, *c.edge, 1e-9) << c.name;
        }
    }
    // The colour is white but alpha is 0: clear pixels count for nothing, so there is no analysis
    // at all.
    EXPECT_FALSE(favicon_appearance::analyse(solid({255, 255, 255, 0})).has_value());
}

TEST(FaviconAppearance, TreatmentFollowsContrastWithTheSurface) {
    const auto dark = *favicon_appearance::analyse(blackGlyph());
    const auto white = *favicon_appearance::analyse(solid({255, 255, 255, 255}));
    // The middle number is the coverage: 0.3 stands for a sparse glyph, 0.9 for an icon that fills
    // its square. The outer two are luminances, kept equal so that mean and outline cannot
    // disagree.
    const auto lightSparse = favicon_appearance::Analysis{0.9, 0.3, 0.9};
    const auto midFull = favicon_appearance::Analysis{0.2, 0.9, 0.2};
    struct Case {
        const char* name;
        favicon_appearance::Analysis analysis;
        VeskColor surface;
        bool dark;
        Treatment expected;
    };
    for (const Case& c : std::vector<Case>{
             {"dark glyph on dark paper", dark, {Token::paper}, true, Treatment::lightPlate},
             {"dark glyph on light paper", dark, {Token::paper}, false, Treatment::plain},
             {"white square on light paper", white, {Token::paper}, false, Treatment::outlined},
             {"white square on dark paper", white, {Token::paper}, true, Treatment::plain},
             {"light glyph on light paper", lightSparse, {Token::paper}, false, Treatment::darkPlate},
             {"mid-dark full icon on light paper", midFull, {Token::paper}, false, Treatment::plain},
             {"dark glyph on the dark wall", dark, {Token::wall}, true, Treatment::lightPlate},
         }) {
        EXPECT_EQ(favicon_appearance::treatment(c.analysis, c.surface, c.dark, VeskWall::gallery), c.expected) << c.name;
    }

    // A contrast of exactly 1.8 is enough; a hair less is not.
    const double s = vesk_color::value(Token::paper, {}).luminance();
    // Solves (s + 0.05) / (tone + 0.05) = 1.8 for an icon darker than the paper. With s = 0.95,
    // for example, tone is 1 / 1.8 - 0.05, about 0.506.
    const double tone = (s + 0.05) / 1.8 - 0.05;
    // Guards against rounding: if the division and subtraction left the ratio a hair under 1.8,
    // the next check would fail for a reason unrelated to the treatment.
    ASSERT_GE((s + 0.05) / (tone + 0.05), 1.8);
    EXPECT_EQ(favicon_appearance::treatment({tone, 0.3, tone}, {Token::paper}, false, VeskWall::gallery), Treatment::plain);
    // The icon is darker than the paper, so raising its tone lowers the contrast. In the example
    // above, 0.516 gives 1 / 0.566, about 1.77, and the sparse icon needs a plate.
    EXPECT_EQ(favicon_appearance::treatment({tone + 0.01, 0.3, tone + 0.01}, {Token::paper}, false, VeskWall::gallery),
              Treatment::darkPlate);
}

TEST(FaviconAppearance, PlatePalettesAndHairlines) {
    struct Case {
        VeskWall wall;
        Token surface;
        bool dark;
        std::uint32_t light, darkPlate;
    };
    for (const Case& c : std::vector<Case>{
             {VeskWall::gallery, Token::paper, true, 0xE6EEF7, 0x1A2638},
             {VeskWall::gallery, Token::wall, false, 0xF3F6FA, 0x1F2B3D},
             {VeskWall::linen, Token::wall, true, 0xF6EFE1, 0x322F29},
             {VeskWall::linen, Token::paper, false, 0xF6EFE1, 0x322F29},
             {VeskWall::linen, Token::paperRaised, true, 0xE6EEF7, 0x1A2638},
         }) {
        // Both plates are asked for on every surface, whether or not an icon there would need
        // them. The pair depends on wall and surface together: raised paper under linen expects
        // the same colours as dark gallery paper, not the linen ones.
        EXPECT_EQ(favicon_appearance::plateColor(Treatment::lightPlate, {c.surface}, c.dark, c.wall), VeskRGBA::hex(c.light));
        EXPECT_EQ(favicon_appearance::plateColor(Treatment::darkPlate, {c.surface}, c.dark, c.wall),
                  VeskRGBA::hex(c.darkPlate));
    }
    const VeskAppearance look{};
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(favicon_appearance::hairlineColor({Token::wall}, look), (VeskColor{Token::onWall, 0.55}.resolved(look)));
    // The wall token with 0.9 no longer counts as the bare wall: it takes the ink hairline that
    // paper gets.
    EXPECT_EQ(favicon_appearance::hairlineColor({Token::wall, 0.9}, look), (VeskColor{Token::ink, 0.35}.resolved(look)));
    EXPECT_EQ(favicon_appearance::hairlineColor({Token::paper}, look), (VeskColor{Token::ink, 0.35}.resolved(look)));
}

TEST(FaviconAppearance, FallbackLettersAndGlobe) {
    using Fallback = favicon_appearance::Fallback;
    const Fallback globe{};
    auto letter = [](const char* text, const char* host) {
        return Fallback{Fallback::Kind::letter, text, seal_pigment::hashed(host)};
    };
    struct Case {
        std::optional<std::string> url;
        Fallback expected;
    };
    for (const Case& c : std::vector<Case>{
             {"https://www.example.org/page", letter("E", "example.org")},
             {"https://Example.org", letter("E", "example.org")},
             {"http://www.example.org/page", globe},
             {"https://192.168.1.20/", globe},
             {"http://localhost:8080/", globe},
             {"https://localhost/", globe},
             {"https://app.localhost/", globe},
             {"https://--7seas.example/", letter("7", "--7seas.example")},
             {"https://--/", letter("·", "--")},
             {"file:///home/me/page.html", globe},
             {"not an address", globe},
             {std::nullopt, globe},
         }) {
        // The letter is the first letter or digit of the host, while the hash takes the whole
        // host: "--7seas.example" shows 7 but hashes with its dashes. A host of dashes alone shows
        // a middle dot. Plain http, numeric addresses and localhost names get the globe.
        EXPECT_EQ(favicon_appearance::fallback(c.url), c.expected) << c.url.value_or("(none)");
    }
}

// Waits for the cache to publish an icon's analysis.
std::optional<favicon_appearance::Analysis> measured(const SiteIcon& icon) {
    auto& cache = FaviconLuminanceCache::shared();
    // Asking for the analysis also starts a measurement when none is stored, so it must come
    // before the pending check; an icon nobody has asked about yet is not pending and would end
    // the wait at once.
    runUntil([&] { return cache.analysis(icon).has_value() || !cache.pending(icon); });
    return cache.analysis(icon);
}

TEST(FaviconLuminanceCache, KeysByImageBytesAndKeepsTheMostRecent) {
    auto& cache = FaviconLuminanceCache::shared();
    const auto first = icon(solid({10, 20, 30, 255}));
    ASSERT_TRUE(measured(*first));
    const auto sameBytes = icon(first->png);
    // Both sides are optionals, and the assertion above has shown that the right one holds a
    // value, so two empty results cannot pass as equal here.
    EXPECT_EQ(cache.analysis(*sameBytes), cache.analysis(*first)) << "another object with the same bytes";
    EXPECT_FALSE(cache.pending(*sameBytes));

    // A new icon never inherits another's analysis, whatever object it lives in.
    const auto other = icon(solid({250, 250, 250, 255}));
    // This miss also queues the measurement, whose result has not been published yet when the call
    // returns.
    EXPECT_FALSE(cache.analysis(*other).has_value());
    ASSERT_TRUE(measured(*other));
    EXPECT_NE(cache.analysis(*other), cache.analysis(*first));

    // Clear icons have no analysis and are measured again when asked again.
    const auto clear = icon(solid({0, 0, 0, 0}));
    EXPECT_FALSE(measured(*clear));
    // This call is what starts the new measurement that the next line sees as pending.
    EXPECT_FALSE(cache.analysis(*clear));
    EXPECT_TRUE(cache.pending(*clear));
    runUntil([&] { return !cache.pending(*clear); });

    // Fill the cache with distinct icons, touch `first`, then add one more: `first` stays.
    std::vector<SiteIconPointer> filler;
    for (int i = 0; i < int(FaviconLuminanceCache::kCapacity); ++i) {
        // Red and green together encode i, so the bytes differ for each icon: i = 300 gives red 44
        // and green 1. Alpha stays 255, since a clear icon would have no analysis to store.
        filler.push_back(icon(png(2, [i](int x, int) { return Pixel{std::uint8_t(i % 256), std::uint8_t(i / 256), std::uint8_t(x), 255}; })));
        // The result is dropped; the call is made to queue the measurement.
        cache.analysis(*filler.back());
    }
    ASSERT_TRUE(runUntil([&] {
        for (const auto& each : filler) {
            if (cache.pending(*each)) return false;
        }
        return true;
    }, 20000));
    // The two icons measured earlier would bring the total above the capacity, so the count shows
    // that old entries were dropped.
    EXPECT_EQ(cache.count(), FaviconLuminanceCache::kCapacity);
    // Reading an entry also marks it as recently used. This was the first filler requested, so
    // without this read it would be a likely one to go when `first` is measured again.
    EXPECT_TRUE(cache.analysis(*filler.front()).has_value());
    // The miss queues a new measurement of `first`, which the next line waits for. Storing it in a
    // full cache pushes out another entry.
    EXPECT_FALSE(cache.analysis(*first).has_value()) << "pushed out by newer icons";
    runUntil([&] { return !cache.pending(*first); });
    EXPECT_EQ(cache.count(), FaviconLuminanceCache::kCapacity);
    EXPECT_TRUE(cache.analysis(*first).has_value()) << "measured again";
    EXPECT_TRUE(cache.analysis(*filler.front()).has_value()) << "touched before, so kept";
}

struct Tiles {
    Gtk::Window window;
    Gtk::Box frame, row{Gtk::Orientation::HORIZONTAL, 12};

    explicit Tiles(const std::vector<FaviconView*>& tiles) {
        // The margin leaves room inside the frame for what a tile draws beyond its own bounds,
        // such as the hairline.
        row.set_margin(12);
        for (auto* each : tiles) row.append(*each);
        frame.append(row);
        window.set_child(frame);
        window.present();
        // Waits on the last tile, so the list must not be empty.
        runUntil([&] { return tiles.back()->get_width() > 0; });
    }
};

TEST(FaviconView, RealIconsGetTheirPlatesOnTheirSurfaces) {
    DesignSystem::shared();
    const auto find = icon(readFile(fixture("favicons/edit-find-symbolic.png")));     // black, sparse
    const auto cmake = icon(readFile(fixture("favicons/cmake-application-icon.png")));  // white, sparse
    const auto git = icon(readFile(fixture("favicons/git-favicon.png")));               // full, white outline
    // Measuring first means the analyses are already in the shared cache when the views below ask
    // for them.
    for (const auto& each : {find, cmake, git}) ASSERT_TRUE(measured(*each));

    struct Case {
        bool dark;
        Treatment find, cmake, git;
        // Exactly one of the three icons is plated in each look: the white one on light paper, the
        // black one on dark paper.
        std::uint32_t plate;  // behind the plated one
    };
    for (const Case& c : std::vector<Case>{
             {false, Treatment::plain, Treatment::darkPlate, Treatment::outlined, 0x1F2B3D},
             {true, Treatment::lightPlate, Treatment::plain, Treatment::plain, 0xE6EEF7},
         }) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = c.dark});
        std::vector<FaviconView*> tiles;
        for (const auto& each : {find, cmake, git}) {
            tiles.push_back(Gtk::make_managed<FaviconView>(32, VeskColor{Token::paper}));
            tiles.back()->setIcon(each);
        }
        auto* letter = Gtk::make_managed<FaviconView>(32, VeskColor{Token::paper});
        auto* globe = Gtk::make_managed<FaviconView>(32, VeskColor{Token::paper});
        // These views get no icon, so they show the fallback of their address: https with a named
        // host gives a letter, plain http the globe.
        letter->setPageURL("https://www.vesk.example/");
        globe->setPageURL("http://vesk.example/");
        tiles.push_back(letter);
        tiles.push_back(globe);
        Tiles row(tiles);
        ASSERT_TRUE(testing::laidOutAndDrawn(row.frame));
        render(row.frame, screenshotPath(c.dark ? "favicons-dark.png" : "favicons-light.png"));

        EXPECT_EQ(tiles[0]->treatment(), c.find) << c.dark;
        EXPECT_EQ(tiles[1]->treatment(), c.cmake) << c.dark;
        EXPECT_EQ(tiles[2]->treatment(), c.git) << c.dark;
        FaviconView* plated = c.dark ? tiles[0] : tiles[1];
        // The point (2, 16) lies at half height near the left edge of the 32-pixel tile, where the
        // plate shows but the icon does not reach.
        EXPECT_TRUE(close(render(*plated).premultiplied(2, 16), premultiplied(VeskRGBA::hex(c.plate))))
            << "plate in the margin around the shrunken icon";
        FaviconView* plain = c.dark ? tiles[1] : tiles[0];
        // Index 3 is the alpha, so zero means nothing was painted there, neither plate nor icon.
        EXPECT_EQ(render(*plain).premultiplied(4, 28)[3], 0) << "a plain sparse icon leaves its margin clear";

        const auto fallback = favicon_appearance::fallback("https://www.vesk.example/");
        // Sampled near the left edge, away from the centred letter, so the pixel shows the bare
        // tile colour.
        EXPECT_TRUE(close(render(*letter).premultiplied(3, 16),
                          premultiplied(favicon_appearance::letterTile(fallback.pigment, VeskWall::gallery))));
        EXPECT_TRUE(drawsSomething(*globe)) << "the globe symbol";
    }
    // The settings object is shared by the whole process, so the override is lifted before other
    // tests run.
    AppearanceSettings::shared().setOverride(std::nullopt);
}

TEST(FaviconView, WhiteSquareOnLightPaperGetsAHairline) {
    DesignSystem::shared();
    AppearanceSettings::shared().setOverride(AppearanceInputs{});
    const auto white = icon(solid({255, 255, 255, 255}, 64));
    ASSERT_TRUE(measured(*white));
    auto* tile = Gtk::make_managed<FaviconView>(32, VeskColor{Token::paper});
    tile->setIcon(white);
    Tiles tiles({tile});
    EXPECT_EQ(tile->treatment(), Treatment::outlined);
    ASSERT_TRUE(testing::laidOutAndDrawn(*tile));
    const auto image = render(*tile);
    EXPECT_EQ(image.premultiplied(16, 16), premultiplied(VeskRGBA::hex(0xFFFFFF))) << "full size, no plate";
    // The hairline lies just outside the tile.
    double x = 0, y = 0;
    // Converts the middle of the tile's top edge into frame coordinates, because the picture below
    // is of the frame.
    tile->translate_coordinates(tiles.frame, 16, 0, x, y);
    // The frame is rendered instead of the tile, since the hairline falls outside the tile's own
    // bounds.
    const auto row = render(tiles.frame);
    EXPECT_GT(row.premultiplied(int(x), int(y) - 1)[3], 0) << "hairline above the top edge";
    // Two pixels further up the alpha must be lower, which tells a thin line from an even fill
    // around the tile. It need not be zero.
    EXPECT_LT(row.premultiplied(int(x), int(y) - 3)[3], row.premultiplied(int(x), int(y) - 1)[3]);
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk::testing
