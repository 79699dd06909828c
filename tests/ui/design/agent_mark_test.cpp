// Agent marks: monogram tiles per provider and appearance, the model pill and where the badge goes,
// and artwork taken from desktop entries.

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/agent_mark.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"

namespace vesk::testing {
namespace {

TEST(AgentMark, PillSizesSwitchAtTwentyEight) {
    EXPECT_EQ(agent_mark::pill(28).fontSize, 9.5);
    EXPECT_EQ(agent_mark::pill(28).offset, 9.25);
    EXPECT_EQ(agent_mark::pill(27.9).fontSize, 8.5);
    EXPECT_EQ(agent_mark::pill(27.9).offset, 8.75);
}

TEST(AgentMark, ArtworkFromDesktopEntries) {
    const auto icon = fixture("favicons/cmake-application-icon.png");
    auto only = [&](const std::string& id) {
        return [id, icon](const std::string& asked) -> std::optional<std::filesystem::path> {
            if (asked == id) return icon;
            return std::nullopt;
        };
    };
    const auto codex = AgentArtwork::load(only(AgentArtwork::codexDesktopIDs.back()));
    ASSERT_TRUE(codex.codexLight);
    EXPECT_EQ(codex.codexLight->get_width(), 144);
    EXPECT_EQ(codex.codexDark, codex.codexLight) << "one icon serves the dark appearance too";
    EXPECT_FALSE(codex.claudeSpark);

    const auto claude = AgentArtwork::load(only(AgentArtwork::claudeDesktopIDs.front()));
    EXPECT_TRUE(claude.claudeSpark);
    EXPECT_FALSE(claude.codexLight);

    EXPECT_FALSE(AgentArtwork::tile("/nonexistent/icon.png", 144));
    EXPECT_FALSE(AgentArtwork::desktopIcon("vesk-no-such-entry.desktop"));
}

// A square icon of `side` pixels: a ground (clear when its alpha is 0) with a disc in the middle.
std::filesystem::path icon(const std::filesystem::path& file, int side, guint32 ground, guint32 disc) {
    GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, true, 8, side, side);
    gdk_pixbuf_fill(image, ground);
    const int stride = gdk_pixbuf_get_rowstride(image);
    guint8* bytes = gdk_pixbuf_get_pixels(image);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double dx = x + 0.5 - side / 2.0, dy = y + 0.5 - side / 2.0;
            if (dx * dx + dy * dy > side * side / 16.0) continue;
            guint8* pixel = bytes + y * stride + x * 4;
            for (int c = 0; c < 4; ++c) pixel[c] = static_cast<guint8>(disc >> (24 - 8 * c));
        }
    }
    gdk_pixbuf_save(image, file.c_str(), "png", nullptr, nullptr);
    g_object_unref(image);
    return file;
}

// The alpha of a shape's pixel.
int alphaAt(const Glib::RefPtr<Gdk::Pixbuf>& image, double fx, double fy) {
    const int x = static_cast<int>(fx * image->get_width()), y = static_cast<int>(fy * image->get_height());
    return image->get_pixels()[y * image->get_rowstride() + x * image->get_n_channels() + 3];
}

TEST(AgentMark, TheSparkIsTheIconsShapeNotItsTile) {
    TempFolder folder;
    // An opaque tile: only the disc that stands out of its ground is drawn.
    const auto tiled = AgentArtwork::shape(icon(folder / "tiled.png", 256, 0x2B2A27FF, 0xD97757FF));
    ASSERT_TRUE(tiled);
    EXPECT_EQ(alphaAt(tiled, 0.5, 0.5), 255);
    EXPECT_EQ(alphaAt(tiled, 0.1, 0.5), 0);
    // On a clear ground the icon is its own shape.
    const auto clear = AgentArtwork::shape(icon(folder / "clear.png", 256, 0x00000000, 0xD97757FF));
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->get_width(), 256);
    EXPECT_EQ(alphaAt(clear, 0.5, 0.5), 255);
    EXPECT_EQ(alphaAt(clear, 0.05, 0.05), 0);
    // A plain tile has no shape: the mark keeps its monogram.
    EXPECT_FALSE(AgentArtwork::shape(icon(folder / "plain.png", 256, 0x2B2A27FF, 0x2B2A27FF)));
}

struct Row {
    Gtk::Window window;
    Gtk::Box frame, row{Gtk::Orientation::HORIZONTAL, 24};

    explicit Row(const std::vector<AgentMark*>& marks) {
        row.set_margin(20);
        for (auto* each : marks) row.append(*each);
        frame.append(row);
        window.set_child(frame);
        window.present();
        runUntil([&] { return marks.back()->get_width() > 0; });
        spin(100);
    }

    std::array<int, 4> pixel(Gtk::Widget& mark, double x, double y) {
        double fx = 0, fy = 0;
        mark.translate_coordinates(frame, x, y, fx, fy);
        return render(frame).premultiplied(int(fx), int(fy));
    }
};

TEST(AgentMark, AnOpaqueIconDrawsItsSparkOnTheIvoryTile) {
    DesignSystem::shared();
    TempFolder folder;
    AgentArtwork artwork;
    artwork.claudeSpark = AgentArtwork::shape(icon(folder / "tiled.png", 256, 0x2B2A27FF, 0xFFFFFFFF));
    ASSERT_TRUE(artwork.claudeSpark);
    auto* mark = Gtk::make_managed<AgentMark>(AgentMark::Options{.provider = AgentProvider::claude, .size = 28}, &artwork);
    Row row({mark});
    EXPECT_TRUE(close(row.pixel(*mark, 4, 14), premultiplied(agent_mark::claudeIvory), 2)) << "the ground stays ivory";
    EXPECT_TRUE(close(row.pixel(*mark, 14, 14), premultiplied(agent_mark::claudeOrange), 2)) << "the spark in orange";
}

TEST(AgentMark, MonogramTilesPillsAndBadges) {
    DesignSystem::shared();
    const AgentArtwork none;
    using Options = AgentMark::Options;
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        auto* claude = Gtk::make_managed<AgentMark>(Options{.provider = AgentProvider::claude, .size = 28}, &none);
        auto* codex = Gtk::make_managed<AgentMark>(Options{.provider = AgentProvider::codex, .size = 28}, &none);
        auto* captioned = Gtk::make_managed<AgentMark>(
            Options{.provider = AgentProvider::claude, .model = "claude-sonnet-9-9", .size = 28,
                    .state = SealState::done, .caption = true},
            &none);
        auto* noModel = Gtk::make_managed<AgentMark>(
            Options{.provider = AgentProvider::codex, .model = "[x]", .size = 28, .state = SealState::done, .caption = true},
            &none);
        Row row({claude, codex, captioned, noModel});
        render(row.frame, screenshotPath(dark ? "agent-marks-dark.png" : "agent-marks-light.png"));

        EXPECT_TRUE(close(row.pixel(*claude, 3, 14), premultiplied(agent_mark::claudeIvory)));
        EXPECT_TRUE(close(row.pixel(*codex, 3, 14), premultiplied(VeskRGBA::hex(dark ? 0x2A2A29 : 0xFBFBFB))));

        EXPECT_EQ(captioned->caption(), "sonnet");
        EXPECT_FALSE(noModel->caption()) << "a model that normalises to nothing shows no pill";
        const auto green = premultiplied(VeskRGBA::hex(0x2F8A60));
        EXPECT_TRUE(close(row.pixel(*captioned, 26, -2), green)) << "badge on top beside the pill";
        EXPECT_TRUE(close(row.pixel(*noModel, 26, 22), green)) << "badge at the bottom without a pill";
        const auto pill = row.pixel(*captioned, 14, 28 + 2.5);
        EXPECT_EQ(pill[3], 255) << "the pill straddles the lower edge";
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk::testing
