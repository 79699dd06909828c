// The colour table, its CSS form, and swatches drawn through the stylesheet under a real display.

#include <gtest/gtest.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include "core/files/preferences.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/design_system.h"
#include "ui/design/window_root.h"

namespace vesk::testing {
namespace {

using T = VeskColor::Token;
// Each constant names only the fields that differ from a default VeskAppearance, which stands for
// the plain light case. A changed default in that struct would therefore shift what all of these
// mean.
const VeskAppearance kLight{}, kDark{.dark = true}, kLinen{.wall = VeskWall::linen},
    kLinenDark{.dark = true, .wall = VeskWall::linen}, kContrast{.highContrast = true},
    kLinenContrast{.wall = VeskWall::linen, .highContrast = true}, kSolid{.reduceTransparency = true},
    kDarkSolid{.dark = true, .reduceTransparency = true}, kLinenDarkSolid{.dark = true, .wall = VeskWall::linen, .reduceTransparency = true};

// Each row pins one rule of the colour table, and its name is printed on failure. Some rows only
// make sense as a pair: plaqueEdge has alpha 0.16 in dark mode, but alpha 0 in dark mode on linen.
// The comparison covers the colour as well as the alpha, so even a fully transparent entry must
// keep its white.
TEST(VeskColor, TableResolvesPerAppearance) {
    struct Case {
        const char* name;
        T token;
        VeskAppearance appearance;
        VeskRGBA expected;
    };
    for (const Case& c : std::vector<Case>{
             {"labels stay light in dark mode", T::labelInk, kDark, VeskRGBA::hex(0x0F1B2C)},
             {"plaque edge hidden in light", T::plaqueEdge, kLight, VeskRGBA::hex(0xFFFFFF, 0)},
             {"plaque edge hidden on linen", T::plaqueEdge, kLinenDark, VeskRGBA::hex(0xFFFFFF, 0)},
             {"plaque edge shown in dark", T::plaqueEdge, kDark, VeskRGBA::hex(0xDDE9F6, 0.16)},
             {"the linen wall stays light in dark mode", T::wall, kLinenDark, VeskRGBA::hex(0xE9E2D3)},
             {"paper on linen follows dark mode", T::paper, kLinenDark, VeskRGBA::hex(0x15191F)},
             {"paper on linen in light", T::paper, kLinen, VeskRGBA::hex(0xFBF8F2)},
             {"contrast: onWall2 keeps its colour", T::onWall2, kContrast, VeskRGBA::hex(0x0F1A2D, 0.82)},
             {"contrast: onWall3 becomes onWall at 0.72", T::onWall3, kLinenContrast, VeskRGBA::hex(0x221D16, 0.72)},
             {"contrast: line takes line2", T::line, kContrast, VeskRGBA::hex(0x111A27, 0.16)},
             {"contrast leaves others alone", T::ink, kContrast, VeskRGBA::hex(0x111A27)},
             {"solid glass, light", T::glass, kSolid, VeskRGBA::hex(0xF3F6FA)},
             {"solid glass, dark", T::glass, kDarkSolid, VeskRGBA::hex(0xCFDFF0)},
             {"solid glass, linen in dark", T::glass, kLinenDarkSolid, VeskRGBA::hex(0xF6EFE1)},
             {"washes are the same everywhere", T::washTeal, kLinenDark, VeskRGBA::hex(0x3F928A)},
             {"last token", T::mapLabel, kDark, VeskRGBA::hex(0xA1AAB6)},
         }) {
        EXPECT_EQ(vesk_color::value(c.token, c.appearance), c.expected) << c.name;
    }
    // A token's own opacity multiplies the alpha in the table. Here 0.5 gives 0.05, so addBg has
    // alpha 0.1 in light.
    EXPECT_DOUBLE_EQ((VeskColor{T::addBg, 0.5}.resolved(kLight).alpha), 0.05);
}

TEST(VeskColor, NamesWallsAndLuminance) {
    EXPECT_EQ(vesk_color::tokenNamed("mapLabel"), T::mapLabel);
    EXPECT_EQ(static_cast<int>(*vesk_color::tokenNamed("mapLabel")), 64);
    // Token names are matched with their case, and an unknown name gives no value instead of a
    // default.
    EXPECT_EQ(vesk_color::tokenNamed("maplabel"), std::nullopt);
    // Name and token must map back to each other for the whole table. The same names form the CSS
    // colour names, so two tokens sharing one would also collide in the stylesheet.
    for (auto token : vesk_color::allTokens()) EXPECT_EQ(vesk_color::tokenNamed(vesk_color::rawValue(token)), token);
    EXPECT_EQ(vesk_color::wallNamed("linen"), VeskWall::linen);
    // Walls differ from tokens here: a name that isn't known falls back to the gallery wall. The
    // swatch test below uses this to leave linen.
    EXPECT_EQ(vesk_color::wallNamed("Linen"), VeskWall::gallery);
    EXPECT_EQ(vesk_color::wallNamed(""), VeskWall::gallery);
    EXPECT_DOUBLE_EQ(VeskRGBA::hex(0xFFFFFF).luminance(), 1.0);
    EXPECT_DOUBLE_EQ(VeskRGBA::hex(0x000000).luminance(), 0.0);
    // The value sits exactly on the threshold of the sRGB curve and must take the linear branch, a
    // division by 12.92. All three channels are equal and their weights add up to 1, so the
    // luminance equals that one converted channel, about 0.00304.
    EXPECT_DOUBLE_EQ((VeskRGBA{0.03928, 0.03928, 0.03928, 1}.luminance()), 0.03928 / 12.92);
    // The wash fades out over three stops. With an opacity of 0.5 the alphas are 0.09, then 0.045
    // at location 0.58, then 0, so the middle stop carries half of the first.
    auto stops = VeskColor::washStops({T::washSage, 0.5}, true);
    EXPECT_DOUBLE_EQ(stops[0].color.alpha, 0.09);
    EXPECT_DOUBLE_EQ(stops[1].location, 0.58);
    EXPECT_DOUBLE_EQ(stops[1].color.alpha, 0.045);
    EXPECT_DOUBLE_EQ(stops[2].color.alpha, 0);
}

TEST(DesignSystem, GeneratedCssDefinesEveryToken) {
    std::string css = DesignSystem::generated(kContrast);
    // Opaque colours are written as hex and translucent ones as rgba with decimal channels:
    // 0x0F1A2D at 0.82 becomes 15,26,45,0.82. The expected vesk_line is the replacement used for
    // high contrast, which shows that the CSS goes through the same resolution as the table.
    for (const char* line : {"@define-color vesk_wall #E6ECF2;", "@define-color vesk_onWall2 rgba(15,26,45,0.82);",
                             "@define-color vesk_line rgba(17,26,39,0.16);", "@define-color vesk_mapLabel #596475;"}) {
        EXPECT_NE(css.find(line), std::string::npos) << line;
    }
    // Parses without a single error.
    auto provider = Gtk::CssProvider::create();
    int errors = 0;
    // Connected before the data is loaded, because GTK reports parsing errors during the load. A
    // handler added afterwards would hear nothing and the count would stay at 0.
    provider->signal_parsing_error().connect([&](const Glib::RefPtr<const Gtk::CssSection>&, const Glib::Error& error) {
        ++errors;
        ADD_FAILURE() << error.what();
    });
    provider->load_from_data(DesignSystem::stylesheet(kDark));
    EXPECT_EQ(errors, 0);
}

// A window of one swatch per token, each painted by its @vesk_ colour.
struct Swatches {
    Gtk::Window window;
    // Kept in the order of allTokens(), one box per token. The mismatch check pairs the two lists
    // by index, so skipping or reordering a box here would compare it with the wrong colour.
    std::vector<Gtk::Box*> boxes;
    Glib::RefPtr<Gtk::CssProvider> rules = Gtk::CssProvider::create();

    // One pass over the tokens writes the CSS rules and creates the boxes that use them. The
    // constructor returns only after waiting for the last box to be laid out and drawn, so a test
    // can read pixels straight away.
    Swatches() {
        std::string css;
        auto* grid = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
        for (auto token : vesk_color::allTokens()) {
            std::string name(vesk_color::rawValue(token));
            // The rule refers to the named colour and not to its value. When the design system
            // redefines the name, the swatch changes colour although these rules are never loaded
            // again.
            css += ".swatch-" + name + " { background-color: @vesk_" + name + "; }\n";
            auto* box = Gtk::make_managed<Gtk::Box>();
            box->add_css_class("vesk-swatch");
            box->add_css_class("swatch-" + name);
            box->set_tooltip_text(name);
            // A row is closed when the box after its thirteenth arrives. At the first token the
            // count is 0 and 0 % 13 is also 0, so the child test is what keeps an empty row out of
            // the grid.
            if (row->get_first_child() && boxes.size() % 13 == 0) {
                grid->append(*row);
                row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
            }
            row->append(*box);
            boxes.push_back(box);
        }
        // The loop only appends a row when a further box needs a new one, so the last row is still
        // loose at this point.
        grid->append(*row);
        rules->load_from_data(css);
        Gtk::StyleContext::add_provider_for_display(Gdk::Display::get_default(), rules, GTK_STYLE_PROVIDER_PRIORITY_USER);
        grid->set_margin(12);
        window.set_child(*Gtk::make_managed<VeskWindowRoot>([grid] { return grid; }));
        window.set_title("Vesk swatches");
        window.present();
        EXPECT_TRUE(runUntil([&] { return boxes.back()->get_mapped() && boxes.back()->get_width() > 0; }));
        EXPECT_TRUE(testing::laidOutAndDrawn(*boxes.back()));
    }
    // The provider is registered on the display and not on this window, so it would go on styling
    // the windows of later tests if it weren't removed.
    ~Swatches() { Gtk::StyleContext::remove_provider_for_display(Gdk::Display::get_default(), rules); }

    // Every swatch's centre against the table, once the restyle has reached the screen; the first
    // mismatch only, for a readable failure.
    void expectTable(const VeskAppearance& appearance, const char* name) {
        // The result of the wait is ignored on purpose. The check runs once more below, so a
        // timeout is reported as the token and its two colours and not just as a failed wait.
        runUntil([&] { return mismatch(appearance).empty(); }, 5000);
        std::string first = mismatch(appearance);
        if (!first.empty()) ADD_FAILURE() << name << ": " << first;
    }

    // Returns an empty string when every swatch matches, otherwise a description of the first that
    // doesn't.
    std::string mismatch(const VeskAppearance& appearance) {
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            auto token = vesk_color::allTokens()[i];
            auto drawn = render(*boxes[i]);
            // The centre pixel is the one farthest from the edges, where neighbouring colours
            // could blend in.
            auto got = drawn.premultiplied(drawn.width / 2, drawn.height / 2);
            // Both sides are compared with the colour multiplied by alpha. A fully transparent
            // pixel keeps no colour, so a token such as plaqueEdge in light, white at alpha 0, can
            // only be compared as four zeros.
            auto want = premultiplied(vesk_color::value(token, appearance));
            bool close = true;
            // One step of difference per channel is allowed for rounding, since alphas such as
            // 0.16 don't fall on whole steps.
            for (int k = 0; k < 4; ++k) close = close && std::abs(got[k] - want[k]) <= 1;
            if (!close) {
                return std::string(vesk_color::rawValue(token)) + " drawn " + ::testing::PrintToString(got) +
                       ", table " + ::testing::PrintToString(want);
            }
        }
        return {};
    }
};

// Undoes the process-wide settings these tests change. Doing it in a destructor means it also
// happens when an ASSERT returns early from the test body.
struct Restore {
    ~Restore() {
        AppearanceSettings::shared().setOverride(std::nullopt);
        Preferences::shared().remove(DesignSystem::kWallKey);
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    }
};

TEST(DesignSystem, SwatchesDrawTheTableAndFollowChangesInAnOpenWindow) {
    // Declared before the swatches and so destroyed after them: the window is gone before the
    // settings go back.
    Restore restore;
    DesignSystem::shared();
    Swatches swatches;
    swatches.expectTable(kLight, "light");
    render(swatches.window, screenshotPath("swatches-light.png"));

    // The desktop turns dark: the open window restyles.
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
    ASSERT_TRUE(testing::laidOutAndDrawn(swatches.window));
    EXPECT_TRUE(DesignSystem::shared().appearance().dark);
    swatches.expectTable(kDark, "dark");
    render(swatches.window, screenshotPath("swatches-dark.png"));

    // Only the wall changes here, and dark mode stays on. The expected table is therefore linen in
    // dark mode, and plain linen follows once the dark preference is turned off.
    Preferences::shared().set(DesignSystem::kWallKey, std::string("linen"));
    ASSERT_TRUE(testing::laidOutAndDrawn(swatches.window));
    swatches.expectTable(kLinenDark, "linen in dark mode");
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    ASSERT_TRUE(testing::laidOutAndDrawn(swatches.window));
    swatches.expectTable(kLinen, "linen");
    render(swatches.window, screenshotPath("swatches-linen.png"));

    // The capital letter makes this an unknown wall name, so the wall returns to gallery. That is
    // why the contrast table below is the one without linen.
    Preferences::shared().set(DesignSystem::kWallKey, std::string("Linen"));
    AppearanceSettings::shared().setOverride(AppearanceInputs{.highContrast = true});
    ASSERT_TRUE(testing::laidOutAndDrawn(swatches.window));
    swatches.expectTable(kContrast, "increased contrast");
}

TEST(DesignSystem, ADarkDesktopReachesGtksOwnWidgetsWithoutLosingTheUsersOwnSetting) {
    struct Theme {
        const char* name;
        bool dark;
    };
    // The ending decides, after a colon or a hyphen and in either case. Darkroom merely begins
    // with the word and must stay light.
    for (const Theme& each : {Theme{"Adwaita:dark", true}, Theme{"Adwaita-dark", true}, Theme{"Yaru-Dark", true},
                              Theme{"Adwaita", false}, Theme{"Adwaita:light", false}, Theme{"Darkroom", false}}) {
        EXPECT_EQ(AppearanceSettings::isDarkTheme(each.name), each.dark) << each.name;
    }

    Restore restore;
    DesignSystem::shared();
    auto gtkDark = [] { return Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme().get_value(); };
    // A dark theme read from the desktop turns GTK's own widgets dark too.
    const Glib::ustring theme = Gtk::Settings::get_default()->property_gtk_theme_name().get_value();
    Gtk::Settings::get_default()->property_gtk_theme_name() = "Adwaita-dark";
    // Two things have to happen after the theme changes: the design system turns dark, and GTK's
    // own preference is switched on to match.
    EXPECT_TRUE(runUntil([&] { return DesignSystem::shared().appearance().dark && gtkDark(); })) << "GTK's widgets follow";
    Gtk::Settings::get_default()->property_gtk_theme_name() = theme;
    // Going back to the old theme must also withdraw the preference that was switched on above. If
    // it stayed, it would look like a wish for dark and hold the appearance there.
    EXPECT_TRUE(runUntil([&] { return !DesignSystem::shared().appearance().dark && !gtkDark(); }));

    // The user's own prefer-dark stays theirs through our writes.
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = true;
    EXPECT_TRUE(DesignSystem::shared().appearance().dark);
    // An override with default inputs asks for light and wins over the user's preference, so GTK's
    // flag is written as false although the user set it to true.
    AppearanceSettings::shared().setOverride(AppearanceInputs{});
    EXPECT_FALSE(gtkDark());
    AppearanceSettings::shared().setOverride(std::nullopt);
    // The flag returns to true because the user's own value was remembered apart from the value
    // written for the override. Restoring the last written value would give false.
    EXPECT_TRUE(gtkDark());
    EXPECT_TRUE(DesignSystem::shared().appearance().dark);
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    EXPECT_FALSE(DesignSystem::shared().appearance().dark);
}

}  // namespace
}  // namespace vesk::testing
