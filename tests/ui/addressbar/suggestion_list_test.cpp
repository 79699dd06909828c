// The suggestion rows in a real window: their titles are drawn in the ink of the appearance in
// force, also when the desktop switches between light and dark while the list is open.

#include <cstdio>

#include <gtest/gtest.h>

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/addressbar/suggestion_list.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"

namespace vesk {
namespace {

using Kind = AddressSuggestion::Kind;

// Shows a suggestion list in a real window and compares the colours in its title markup with the
// ink computed for light or dark. Each test starts from a forced light appearance, so the
// desktop's own setting does not decide the result.
class SuggestionRows : public ::testing::Test {
protected:
    Gtk::Window window;
    SuggestionList* list = nullptr;

    void SetUp() override {
        DesignSystem::shared();
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = false});
        list = Gtk::make_managed<SuggestionList>();
        window.set_default_size(480, 120);
        window.set_child(*list);
        window.present();
        ASSERT_TRUE(testing::runUntil([&] { return list->get_mapped(); }));
    }
    // The settings object is shared, so an override left in place would carry over into later
    // tests.
    void TearDown() override {
        AppearanceSettings::shared().setOverride(std::nullopt);
        window.destroy();
    }

    // The row titles' markup, one after the other.
    std::string titles() {
        // get_label() keeps the markup tags, where the colours are; get_text() would drop them.
        std::string out;
        for (auto* label : testing::all<Gtk::Label>(*list))
            if (label->has_css_class("vesk-suggestion-title")) out += label->get_label();
        return out;
    }
    static std::string ink(bool dark) {
        VeskAppearance appearance = DesignSystem::shared().appearance();
        // Only the dark flag is replaced, so the rest of the appearance in force still counts
        // towards the colour.
        appearance.dark = dark;
        VeskRGBA c = vesk_color::value(VeskColor::Token::ink, appearance);
        // Adding 0.5 rounds to the nearest byte: 0.5 * 255 + 0.5 gives 128, written as 80.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", int(c.red * 255 + 0.5), int(c.green * 255 + 0.5),
                      int(c.blue * 255 + 0.5));
        return buffer;
    }
};

TEST_F(SuggestionRows, TitlesTakeTheNewInkWhenTheAppearanceChangesWhileShown) {
    AddressSuggestion history{.kind = Kind::history, .payload = "https://example.com/", .title = "Example Domain"};
    history.matched = {{0, 7}};
    AddressSuggestion search{.kind = Kind::search, .payload = "exam", .title = "exam"};
    search.matched = {{0, 4}};
    list->show({search, history}, 0, {}, nullptr);
    // With equal inks, the wait below could never find one present and the other absent.
    ASSERT_NE(ink(false), ink(true));
    EXPECT_NE(titles().find(ink(false)), std::string::npos) << titles();

    // Dark comes first because the list starts light, so both passes are real changes.
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "to dark" : "back to light");
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        // The old ink must also be gone, so one title left undrawn fails the check.
        EXPECT_TRUE(testing::runUntil([&] {
            return titles().find(ink(dark)) != std::string::npos && titles().find(ink(!dark)) == std::string::npos;
        })) << titles();
        EXPECT_EQ(list->rows().size(), 2u) << "the same rows, drawn again";
        EXPECT_TRUE(list->rows()[0]->has_css_class("highlighted")) << "the highlighted row stays highlighted";
        ASSERT_TRUE(testing::paintedFrames(window));
    }
}

}  // namespace
}  // namespace vesk
