// The settings window's own parts: the sidebar of panes in the window's look.

#include <gtest/gtest.h>

#include <gtkmm/box.h>
#include <gtkmm/settings.h>

#include "core/files/preferences.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "ui/design/design_system.h"
#include "ui/settings/settings_window.h"

namespace vesk {
namespace {

using testing::runUntil;

// The desktop turns dark while the window shows: the sidebar and its chosen row repaint, its text
// in the new ink.
TEST(SettingsWindowLook, ALiveSwitchOfTheDesktopRepaintsTheSidebar) {
    testing::TempFolder folder;
    Preferences preferences(folder / "preferences.json");
    std::vector<SettingsPaneEntry> panes;
    for (SettingsPane pane : {SettingsPane::general, SettingsPane::appearance, SettingsPane::history}) {
        panes.push_back({pane, [] { return Gtk::make_managed<Gtk::Box>(); }});
    }
    SettingsWindow window(std::move(panes), preferences);
    window.present();
    ASSERT_TRUE(runUntil([&] { return window.sidebar() && window.sidebar()->get_width() > 0; }));
    auto over = [](VeskColor::Token token, const VeskAppearance& look) {
        VeskRGBA top = VeskColor{token}.resolved(look), wall = VeskColor{VeskColor::Token::wall}.resolved(look);
        double a = top.alpha;
        return testing::premultiplied(VeskRGBA{top.red * a + wall.red * (1 - a), top.green * a + wall.green * (1 - a),
                                               top.blue * a + wall.blue * (1 - a), 1});
    };
    for (bool dark : {false, true, false}) {
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
        auto look = DesignSystem::shared().appearance();
        ASSERT_EQ(look.dark, dark);
        Gtk::ListBox& sidebar = *window.sidebar();
        bool background = false, chosen = false;
        runUntil([&] {
            Gtk::Widget& root = *window.get_child();
            auto drawn = testing::render(root);
            Gtk::Widget& first = *sidebar.get_row_at_index(0);
            double x = 0, y = 0;
            first.translate_coordinates(root, 4, first.get_height() / 2.0, x, y);
            chosen = testing::close(drawn.premultiplied(static_cast<int>(x), static_cast<int>(y)),
                                    over(VeskColor::Token::selection, look), 3);
            sidebar.translate_coordinates(root, sidebar.get_width() / 2.0, sidebar.get_height() - 10.0, x, y);
            background = testing::close(drawn.premultiplied(static_cast<int>(x), static_cast<int>(y)),
                                        over(VeskColor::Token::wall, look), 3);
            return chosen && background;
        }, 3000);
        EXPECT_TRUE(background) << (dark ? "dark" : "light") << ": the sidebar's ground";
        EXPECT_TRUE(chosen) << (dark ? "dark" : "light") << ": the chosen pane's row";
        if (auto path = testing::screenshotPath(std::string("settings-live-") + (dark ? "dark" : "light") + ".png");
            !path.empty()) {
            testing::render(window, path);
        }
    }
}

}  // namespace
}  // namespace vesk
