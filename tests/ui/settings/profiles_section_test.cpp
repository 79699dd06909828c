// Settings › General › Profiles: a profile made through the sheet, opened, given its desktop entry
// and removed after the question, with the note that agents stay shared.

#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>

#include "core/files/preferences.h"
#include "core/profiles/profile_folders.h"
#include "core/release/default_browser.h"
#include "pane_controls.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/settings/profiles_section.h"
#include "ui/settings/settings_panes.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::buttonNamed;
using testing::NoRegistry;
using testing::runUntil;

Gtk::MessageDialog* question() {
    for (auto* window : Gtk::Window::list_toplevels()) {
        if (auto* dialog = dynamic_cast<Gtk::MessageDialog*>(window); dialog && dialog->get_visible()) return dialog;
    }
    return nullptr;
}

class ProfileSettings : public ::testing::Test {
protected:
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    DefaultBrowser browser{std::make_unique<NoRegistry>(), std::nullopt};
    std::vector<std::vector<std::string>> started;
    Profiles profiles{{.support = folder / "support",
                       .running = std::nullopt,
                       .applications = folder / "applications",
                       .executable = "/opt/vesk/vesk",
                       .openHere = [] {},
                       .start = [this](const std::vector<std::string>& arguments) -> std::optional<std::string> {
                           started.push_back(arguments);
                           return std::nullopt;
                       },
                       .isRunning = [](const std::optional<std::string>&) { return false; },
                       .forget = [](const std::string&) {}}};
    Gtk::Window window;

    void SetUp() override {
        window.set_default_size(760, 1400);
        window.set_child(*settings_panes::general({browser, preferences, nullptr, nullptr, &profiles}));
        window.present();
        ASSERT_TRUE(runUntil([&] { return window.get_mapped(); }));
    }
    void TearDown() override {
        if (auto* sheet = profiles_section::openSheet()) sheet->cancel();
    }
    void click(Gtk::Widget& root, const std::string& name) {
        Gtk::Button* button = nullptr;
        ASSERT_TRUE(runUntil([&] { return (button = buttonNamed(root, name)) != nullptr; })) << name;
        g_signal_emit_by_name(button->gobj(), "clicked");
    }
};

TEST_F(ProfileSettings, AProfileIsMadeOpenedListedAndRemovedAfterTheQuestion) {
    EXPECT_NE(testing::shownLabels(window).find("Agents, projects and threads are shared by every profile"),
              std::string::npos);
    EXPECT_TRUE(buttonNamed(window, "Open Default in a window"));
    EXPECT_FALSE(buttonNamed(window, "Remove Default")) << "the default profile stays";

    // A refused name keeps the sheet open with the reason, and makes nothing.
    click(window, "New Profile…");
    NewProfileSheet* sheet = nullptr;
    ASSERT_TRUE(runUntil([&] { return (sheet = profiles_section::openSheet()) && sheet->get_mapped(); }));
    sheet->name().set_text("../Work");
    sheet->create();
    ASSERT_TRUE(sheet->problem().has_value());
    EXPECT_NE(testing::shownLabels(*sheet).find(*sheet->problem()), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "Work"));
    EXPECT_EQ(sheet->name().get_text(), "../Work") << "the typed name stays";
    if (!testing::screenshotPath("new-profile-refused.png").empty())
        testing::render(*sheet, testing::screenshotPath("new-profile-refused.png"));

    sheet->name().set_text("Work");
    sheet->create();
    ASSERT_TRUE(runUntil([] { return profiles_section::openSheet() == nullptr; })) << "the sheet closes";
    EXPECT_TRUE(fs::is_directory(folder / "support" / "Profiles" / "Work"));
    ASSERT_EQ(started.size(), 1u) << "the new profile opens in a window";
    EXPECT_EQ(started[0], (std::vector<std::string>{"/opt/vesk/vesk", "--profile", "Work"}));

    click(window, "Add Work to the applications");
    ASSERT_TRUE(runUntil([&] { return buttonNamed(window, "Work is in the applications") != nullptr; }));
    EXPECT_TRUE(fs::exists(profiles.desktopFile("Work")));
    if (!testing::screenshotPath("profiles-section.png").empty())
        testing::render(window, testing::screenshotPath("profiles-section.png"));

    // Cancel keeps the profile; Remove takes its folder and its entry.
    click(window, "Remove Work");
    Gtk::MessageDialog* asked = nullptr;
    ASSERT_TRUE(runUntil([&] { return (asked = question()) != nullptr; }));
    EXPECT_EQ(asked->property_text().get_value(), "Remove the profile Work?");
    asked->response(Gtk::ResponseType::CANCEL);
    ASSERT_TRUE(runUntil([] { return question() == nullptr; }));
    EXPECT_TRUE(fs::exists(folder / "support" / "Profiles" / "Work"));

    click(window, "Remove Work");
    ASSERT_TRUE(runUntil([&] { return (asked = question()) != nullptr; }));
    asked->response(Gtk::ResponseType::ACCEPT);
    ASSERT_TRUE(runUntil([&] { return buttonNamed(window, "Remove Work") == nullptr; }));
    EXPECT_FALSE(fs::exists(folder / "support" / "Profiles" / "Work"));
    EXPECT_FALSE(fs::exists(profiles.desktopFile("Work")));
}

}  // namespace
}  // namespace vesk
