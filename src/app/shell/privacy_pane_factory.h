#pragma once
// The settings window's privacy views over the running application's models.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/widget.h>

namespace vesk {

class BrowsingDataCleaner;
class ContentFilterLists;
class DownloadsModel;
class GalleryModel;
class HistoryModel;
class PermissionStore;
class Preferences;

namespace privacy_settings {

struct PrivacyPane {
    BrowsingDataCleaner& cleaner;
    std::shared_ptr<PermissionStore> permissions;
    GalleryModel* gallery = nullptr;
    ContentFilterLists& filterLists;
    Preferences& preferences;
};
// The Privacy pane: the browsing data cleaner, the session's site permissions, content blocking
// and the privacy controls.
Gtk::Widget* makePrivacyPane(PrivacyPane models);
// For the History pane: retention and the sites never saved; `currentPage` is the front page's address.
Gtk::Widget* makeHistoryRetentionSections(HistoryModel& history,
                                          std::function<std::optional<std::string>()> currentPage);
// For the General pane: the download folder, asking where to save, and per-site exceptions.
Gtk::Widget* makeDownloadSettingsSections(DownloadsModel& downloads);

}  // namespace privacy_settings
}  // namespace vesk
