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
