/*
 * Checks how the chosen settings pane is kept in preferences and read back. Each pane has its own
 * stored string; an exact match opens that pane, and a missing or unknown string opens General.
 */
#include <gtest/gtest.h>

#include "core/files/preferences.h"
#include "core/settingsscreen/settings_pane.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;

TEST(SettingsPane, StoredValuesOpenTheirPaneAndAnythingElseOpensGeneral) {
    struct Case {
        std::optional<std::string> stored;
        SettingsPane shown;
    };
    // The import pane is stored as "import", not under its enumerator's name, so "browserImport"
    // falls back to General. "Import" does too, since case counts.
    for (const Case& each : std::vector<Case>{
             {std::nullopt, SettingsPane::general},
             {"import", SettingsPane::browserImport},
             {"Import", SettingsPane::general},
             {"browserImport", SettingsPane::general},
             {"shortcuts", SettingsPane::shortcuts},
             {"languages", SettingsPane::languages},
             {"sync", SettingsPane::sync},
             {"", SettingsPane::general},
         }) {
        // A new folder for each case keeps the one with nothing stored from reading an earlier
        // case's value.
        TempFolder folder;
        Preferences preferences(folder / "preferences.json");
        if (each.stored) preferences.set(settings_pane::kKey, *each.stored);
        EXPECT_EQ(settings_pane::stored(preferences), each.shown) << each.stored.value_or("(none)");
    }
}

TEST(SettingsPane, SelectStoresTheRawValueAndEveryPaneRoundTrips) {
    TempFolder folder;
    Preferences preferences(folder / "preferences.json");
    std::vector<std::string> titles;
    for (SettingsPane pane : settings_pane::allCases()) {
        settings_pane::select(pane, preferences);
        EXPECT_EQ(settings_pane::stored(preferences), pane);
        // Gathered in the order of allCases(), so the comparison below fixes the order of the
        // panes as well as their titles.
        titles.emplace_back(settings_pane::title(pane));
    }
    settings_pane::select(SettingsPane::browserImport, preferences);
    EXPECT_EQ(preferences.get<std::string>(settings_pane::kKey, ""), "import");
    EXPECT_EQ(titles, (std::vector<std::string>{"General", "Appearance", "Tabs", "Agents", "History", "Privacy",
                                                "Passwords", "Sync", "Import", "Shortcuts", "Languages"}));
}

}  // namespace
}  // namespace vesk
