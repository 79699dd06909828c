#pragma once
// The one place that maps each settings pane to what builds it from the application. A pane or a
// section whose feature supplies no factory here stays out of the window.

#include <optional>
#include <string>
#include <vector>

#include "ui/settings/settings_panes.h"
#include "ui/settings/settings_window.h"

namespace vesk {

class BrowserWindows;
class VeskAppDelegate;

namespace settings_host {

// The panes the window shows, in sidebar order.
std::vector<SettingsPaneEntry> panes(VeskAppDelegate& app);

// The address of the selected tab of the most recently focused normal window, if any.
std::optional<std::string> frontPage(const BrowserWindows& windows);

// Over the window it was asked from, where the window manager centres it, and no larger than
// that window's screen has room for.
void placeOver(SettingsWindow& settings, Gtk::Window& over);

}  // namespace settings_host
}  // namespace vesk
