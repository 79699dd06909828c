#include <gtest/gtest.h>

#include "core/files/preferences.h"
#include "core/spelling/spell_checker.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/settings/settings_panes.h"

namespace vesk {
namespace {

using testing::showsLabel;

// The pane in a shown window over its own preferences, holding `stored` when given.
struct Shown {
    Shown(std::vector<std::string> installed, std::optional<std::vector<std::string>> stored) {
        if (stored) preferences.set(spelling::kLanguagesKey, *stored);
        window.set_default_size(560, 600);
        pane = settings_panes::languages({preferences, std::move(installed)});
        window.set_child(*pane);
        window.present();
    }
    ~Shown() { window.destroy(); }

    Gtk::Switch* toggle(const std::string& code) {
        for (auto* each : testing::all<Gtk::Switch>(*pane)) {
            if (each->get_name().raw() == code) return each;
        }
        return nullptr;
    }
    std::vector<std::string> stored() const {
        return preferences.get<std::vector<std::string>>(spelling::kLanguagesKey, {"(unset)"});
    }

    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    Gtk::Window window;
    Gtk::Widget* pane = nullptr;
};

TEST(LanguagesPane, EachDictionaryHasASwitchAndTheChoiceIsKept) {
    const std::vector<std::string> installed{"de_DE", "en_US", "fr_FR"};
    Shown shown(installed, std::vector<std::string>{"fr_FR", "en_US"});
    for (const char* name : {"German (Germany)", "English (United States)", "French (France)"}) {
        EXPECT_TRUE(showsLabel(*shown.pane, name)) << name;
    }
    struct Step {
        const char* code;
        bool on;
        std::vector<std::string> stored;
    };
    ASSERT_TRUE(shown.toggle("de_DE") && shown.toggle("en_US") && shown.toggle("fr_FR"));
    EXPECT_FALSE(shown.toggle("de_DE")->get_active());
    EXPECT_TRUE(shown.toggle("en_US")->get_active());
    EXPECT_TRUE(shown.toggle("fr_FR")->get_active());
    const std::vector<Step> steps{
        {"de_DE", true, {"de_DE", "en_US", "fr_FR"}},
        {"en_US", false, {"de_DE", "fr_FR"}},
        {"de_DE", false, {"fr_FR"}},
        {"fr_FR", false, {}},
        {"en_US", true, {"en_US"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.code);
        shown.toggle(step.code)->set_active(step.on);
        EXPECT_EQ(shown.stored(), step.stored);
    }
    // No preference: the locale's languages are on.
    Shown fresh(installed, std::nullopt);
    std::vector<std::string> names;
    for (const char* const* name = g_get_language_names(); *name; ++name) names.emplace_back(*name);
    for (const auto& code : installed) {
        auto locale = spelling::localeLanguages(installed, names);
        bool expected = std::find(locale.begin(), locale.end(), code) != locale.end();
        EXPECT_EQ(fresh.toggle(code)->get_active(), expected) << code;
    }
    EXPECT_EQ(fresh.stored(), std::vector<std::string>{"(unset)"}) << "showing the pane stores nothing";
}

TEST(LanguagesPane, WithoutADictionaryASentenceNamesThePackage) {
    Shown shown({}, std::nullopt);
    EXPECT_TRUE(showsLabel(*shown.pane, spelling::kNoDictionary));
    EXPECT_TRUE(testing::all<Gtk::Switch>(*shown.pane).empty());
}

}  // namespace
}  // namespace vesk
