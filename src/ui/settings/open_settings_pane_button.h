#pragma once
// A button that opens the settings window on one pane: it stores the pane under
// "VeskSettingsPane", then activates "app.settings", and is enabled only while that action is.

#include <string>

#include <gtkmm/button.h>

#include "core/files/preferences.h"
#include "core/settingsscreen/settings_pane.h"
#include "ui/design/controls.h"

namespace vesk::open_settings {

inline constexpr const char* kPaneKey = settings_pane::kKey;

Gtk::Button* paneButton(const std::string& pane, const VeskButtonLabel& label, VeskButtonStyle style, Preferences& preferences);

// Stores the pane and asks the application to show its settings; false when it offers none.
bool open(const std::string& pane, Preferences& preferences);

}  // namespace vesk::open_settings
