#pragma once
// The settings window's privacy views over the running application's models.

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/widget.h>

namespace vesk {

class VeskAppDelegate;

namespace privacy_settings {

// The Privacy pane: the application's browsing data cleaner and the session's site permissions.
Gtk::Widget* makePrivacyPane(VeskAppDelegate& app);
// For the History pane: retention and the sites never saved; `currentPage` is the front page's address.
Gtk::Widget* makeHistoryRetentionSections(VeskAppDelegate& app, std::function<std::optional<std::string>()> currentPage);
// For the General pane: the download folder, asking where to save, and per-site exceptions.
Gtk::Widget* makeDownloadSettingsSections(VeskAppDelegate& app);

}  // namespace privacy_settings
}  // namespace vesk
