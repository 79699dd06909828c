/*
 * Answers every question about a pane from one constant table, and reads and writes the chosen
 * pane as its raw text in the preferences.
 */
#include "core/settingsscreen/settings_pane.h"

#include "core/files/preferences.h"

namespace vesk::settings_pane {
namespace {

struct Row {
    SettingsPane pane;
    std::string_view raw, title, symbol;
};

// The rows must stand in the order of the enum, since a pane's number is used as its index here;
// two swapped rows would exchange their titles and symbols. The raw text is what gets stored, so
// changing one makes an earlier choice unknown and the window falls back to general. It can differ
// from the enum's name, as "import" does for browserImport.
constexpr Row kRows[] = {
    {SettingsPane::general, "general", "General", "gearshape"},
    {SettingsPane::appearance, "appearance", "Appearance", "paintpalette"},
    {SettingsPane::tabs, "tabs", "Tabs", "sidebar.left"},
    {SettingsPane::agents, "agents", "Agents", "terminal"},
    {SettingsPane::history, "history", "History", "clock.arrow.circlepath"},
    {SettingsPane::privacy, "privacy", "Privacy", "hand.raised"},
    {SettingsPane::passwords, "passwords", "Passwords", "key"},
    {SettingsPane::sync, "sync", "Sync", "emblem-synchronizing-symbolic"},
    {SettingsPane::browserImport, "import", "Import", "square.and.arrow.down"},
    {SettingsPane::shortcuts, "shortcuts", "Shortcuts", "keyboard"},
    {SettingsPane::languages, "languages", "Languages", "preferences-desktop-locale-symbolic"},
};

const Row& row(SettingsPane pane) { return kRows[static_cast<std::size_t>(pane)]; }

}  // namespace

// The array's size comes from the table while the header spells out the number, so adding a row
// without changing the header does not compile.
const std::array<SettingsPane, std::size(kRows)>& allCases() {
    static const std::array<SettingsPane, std::size(kRows)> cases = [] {
        std::array<SettingsPane, std::size(kRows)> made{};
        for (std::size_t i = 0; i < made.size(); ++i) made[i] = kRows[i].pane;
        return made;
    }();
    return cases;
}

std::string_view rawValue(SettingsPane pane) { return row(pane).raw; }
std::string_view title(SettingsPane pane) { return row(pane).title; }
std::string_view symbol(SettingsPane pane) { return row(pane).symbol; }

std::optional<SettingsPane> fromRawValue(std::string_view raw) {
    for (const Row& each : kRows) {
        if (each.raw == raw) return each.pane;
    }
    return std::nullopt;
}

SettingsPane stored(const Preferences& preferences) {
    // An unknown name is only read as general; the stored text stays until a pane is selected.
    return fromRawValue(preferences.get<std::string>(kKey, "")).value_or(SettingsPane::general);
}

void select(SettingsPane pane, Preferences& preferences) { preferences.set(kKey, std::string(rawValue(pane))); }

}  // namespace vesk::settings_pane
