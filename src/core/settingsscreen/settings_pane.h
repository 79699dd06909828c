#pragma once
// The panes of the settings window, in sidebar order, and the preference "VeskSettingsPane"
// that remembers the chosen one and through which any screen opens a given pane.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

class Preferences;

enum class SettingsPane {
    general,
    appearance,
    tabs,
    agents,
    history,
    privacy,
    passwords,
    sync,
    browserImport,
    shortcuts,
    languages
};

namespace settings_pane {

inline constexpr const char* kKey = "VeskSettingsPane";

const std::array<SettingsPane, 11>& allCases();
std::string_view rawValue(SettingsPane pane);
// The pane whose raw value is exactly `raw` (case-sensitive).
std::optional<SettingsPane> fromRawValue(std::string_view raw);
std::string_view title(SettingsPane pane);
std::string_view symbol(SettingsPane pane);

// The stored pane; general when the key is missing or names no pane.
SettingsPane stored(const Preferences& preferences);
// Stores the pane's raw value; does not open the window.
void select(SettingsPane pane, Preferences& preferences);

}  // namespace settings_pane
}  // namespace vesk
