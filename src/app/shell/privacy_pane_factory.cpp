#include "app/shell/privacy_pane_factory.h"

#include "ui/contentblocking/content_blocking_section.h"
#include "ui/settings/form_rows.h"
#include "ui/settings/history_download_sections.h"
#include "ui/settings/privacy_controls_sections.h"
#include "ui/settings/privacy_pane.h"

namespace vesk::privacy_settings {

Gtk::Widget* makePrivacyPane(PrivacyPane models) {
    auto* pane = Gtk::make_managed<PrivacySettingsPane>(models.cleaner, std::move(models.permissions), models.gallery);
    pane->prepend(*Gtk::make_managed<ContentBlockingSection>(models.filterLists, models.preferences));
    pane->append(*Gtk::make_managed<PrivacyControlsSections>(models.preferences));
    return form_rows::scrolled(*pane);
}

Gtk::Widget* makeHistoryRetentionSections(HistoryModel& history,
                                          std::function<std::optional<std::string>()> currentPage) {
    return Gtk::make_managed<HistoryRetentionSections>(history, std::move(currentPage));
}

Gtk::Widget* makeDownloadSettingsSections(DownloadsModel& downloads) {
    return Gtk::make_managed<DownloadSettingsSections>(downloads);
}

}  // namespace vesk::privacy_settings
