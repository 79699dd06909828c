// The Appearance pane's page sections: the default zoom, the page fonts, the style sheet and
// hardware acceleration, stored as chosen.

#include <algorithm>

#include <gtest/gtest.h>

#include <gtkmm/dropdown.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/window.h>

#include "core/files/preferences.h"
#include "core/pagezoom/site_zoom.h"
#include "core/reading/reading_preferences.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/design/appearance_settings.h"
#include "ui/settings/reading_sections.h"
#include "ui/settings/setting_form.h"

namespace vesk {
namespace {

using testing::runUntil;

class ReadingSections : public ::testing::Test {
protected:
    ReadingSections() {
        window.set_default_size(560, 900);
        form = Gtk::make_managed<SettingsForm>();
        reading_sections::add(*form, preferences);
        window.set_child(*form);
        window.present();
    }
    ~ReadingSections() override { window.destroy(); }

    // The picker of the row titled `title`.
    Gtk::DropDown& picker(const std::string& title) {
        for (auto* label : testing::all<Gtk::Label>(*form)) {
            if (label->get_text().raw() != title) continue;
            if (auto* found = dynamic_cast<Gtk::DropDown*>(label->get_parent()->get_next_sibling())) return *found;
        }
        ADD_FAILURE() << "no picker " << title;
        return *testing::all<Gtk::DropDown>(*form).front();
    }
    static std::string shown(Gtk::DropDown& drop) {
        auto list = std::dynamic_pointer_cast<Gtk::StringList>(drop.get_model());
        return list ? std::string(list->get_string(drop.get_selected())) : "";
    }
    static void choose(Gtk::DropDown& drop, const std::string& entry) {
        auto list = std::dynamic_pointer_cast<Gtk::StringList>(drop.get_model());
        ASSERT_TRUE(list);
        for (guint i = 0; i < list->get_n_items(); ++i)
            if (list->get_string(i).raw() == entry) return drop.set_selected(i);
        ADD_FAILURE() << "no entry " << entry;
    }

    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    Gtk::Window window;
    SettingsForm* form = nullptr;
};

TEST_F(ReadingSections, EachPickerShowsTheDefaultAndStoresWhatIsChosen) {
    struct Case {
        const char* row;
        const char* shownFirst;
        const char* chosen;
        const char* key;
        Json stored;
        Json back;  // after the default is chosen again; null when nothing is kept
    };
    const Case cases[] = {
        {"Default zoom", "100 %", "125 %", SiteZoom::kDefaultKey, 1.25, 1.0},
        {"Serif font", "Default (serif)", "DejaVu Serif", PageFonts::kSerifKey, "DejaVu Serif", Json()},
        {"Sans-serif font", "Default (sans-serif)", "DejaVu Sans", PageFonts::kSansSerifKey, "DejaVu Sans", Json()},
        {"Monospace font", "Default (monospace)", "DejaVu Sans Mono", PageFonts::kMonospaceKey, "DejaVu Sans Mono",
         Json()},
        {"Size", "16 px", "20 px", PageFonts::kSizeKey, 20, Json()},
        {"Monospace size", "13 px", "14 px", PageFonts::kMonospaceSizeKey, 14, Json()},
        {"Minimum size", "None", "12 px", PageFonts::kMinimumSizeKey, 12, Json()},
        {"Hardware acceleration", "Always", "Never", hardware_acceleration::kKey, "never", Json()},
    };
    for (const Case& c : cases) {
        Gtk::DropDown& drop = picker(c.row);
        EXPECT_EQ(shown(drop), c.shownFirst) << c.row;
        choose(drop, c.chosen);
        EXPECT_EQ(preferences.get<Json>(c.key, Json()), c.stored) << c.row;
        choose(drop, c.shownFirst);
        EXPECT_EQ(preferences.get<Json>(c.key, Json()), c.back) << c.row << " back at the default";
    }
    EXPECT_EQ(SiteZoom(preferences, true).levelFor("https://a.example/"), 1.0);
}

TEST_F(ReadingSections, StoredChoicesShowAndAMissingFontShowsTheDefault) {
    preferences.set(SiteZoom::kDefaultKey, 0.9);
    preferences.set(PageFonts::kSerifKey, std::string("DejaVu Serif"));
    preferences.set(PageFonts::kMonospaceKey, std::string("No Such Font"));
    preferences.set(PageFonts::kSizeKey, 18);
    preferences.set(PageFonts::kMinimumSizeKey, 500);
    Gtk::Window other;
    auto* again = Gtk::make_managed<SettingsForm>();
    reading_sections::add(*again, preferences);
    form = again;
    other.set_child(*again);
    other.present();
    EXPECT_EQ(shown(picker("Default zoom")), "90 %");
    EXPECT_EQ(shown(picker("Serif font")), "DejaVu Serif");
    EXPECT_EQ(shown(picker("Monospace font")), "Default (monospace)");
    EXPECT_EQ(shown(picker("Size")), "18 px");
    EXPECT_EQ(shown(picker("Minimum size")), "None");
    EXPECT_EQ(PageFonts::read(preferences).minimumSize, 0) << "a size out of range is not used";
    other.destroy();
}

TEST_F(ReadingSections, StyleSheetRowNamesTheFileSaysWhyItCannotBeUsedAndRemovesIt) {
    auto notes = [&] {
        std::string text;
        for (auto* label : testing::all<Gtk::Label>(*form))
            if (label->get_text().raw().find("tyle sheet") != std::string::npos ||
                label->get_text().raw().rfind("Chosen", 0) == 0)
                text += label->get_text().raw() + "|";
        return text;
    };
    auto removeButton = [&]() -> Gtk::Button* {
        for (auto* button : testing::all<Gtk::Button>(*form))
            for (auto* label : testing::all<Gtk::Label>(*button))
                if (label->get_text() == "Remove") return button;
        return nullptr;
    };
    EXPECT_NE(notes().find("No style sheet is chosen.|"), std::string::npos) << notes();
    EXPECT_FALSE(removeButton());

    auto sheet = folder / "dark pages.css";
    testing::writeFile(sheet, "body { background: black; }");
    preferences.set(user_style_sheet::kKey, sheet.string());
    ASSERT_TRUE(runUntil([&] { return notes().find("Chosen: dark pages.css|") != std::string::npos; })) << notes();
    ASSERT_TRUE(removeButton());

    testing::writeFile(sheet, "\xff\xfe");
    preferences.set(user_style_sheet::kKey, (folder / "gone.css").string());
    ASSERT_TRUE(runUntil([&] {
        return notes().find("gone.css is not there. Pages show without it.|") != std::string::npos;
    })) << notes();
    preferences.set(user_style_sheet::kKey, sheet.string());
    ASSERT_TRUE(runUntil([&] {
        return notes().find("is not UTF-8 text. Pages show without it.|") != std::string::npos;
    })) << notes();

    g_signal_emit_by_name(removeButton()->gobj(), "clicked");
    EXPECT_TRUE(runUntil([&] { return !preferences.contains(user_style_sheet::kKey); }));
    EXPECT_TRUE(runUntil([&] { return !removeButton(); }));
    EXPECT_TRUE(std::filesystem::exists(sheet)) << "the file itself stays";
}

TEST_F(ReadingSections, TheInstalledFamiliesAreSortedAndDrawInLightAndDark) {
    auto families = reading_sections::installedFamilies();
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
    EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
    EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
    ASSERT_TRUE(runUntil([&] { return form->get_width() > 0; }));
    testing::render(*form, testing::screenshotPath("settings-reading-light.png"));
    AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true});
    testing::spin(100);
    testing::render(*form, testing::screenshotPath("settings-reading-dark.png"));
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk
