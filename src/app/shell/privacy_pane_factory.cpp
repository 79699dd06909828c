#include "app/shell/privacy_pane_factory.h"

#include "app/shell/app_delegate.h"
#include "ui/contentblocking/content_blocking_section.h"
#include "ui/settings/form_rows.h"
#include "ui/settings/history_download_sections.h"
#include "ui/settings/privacy_controls_sections.h"
#include "ui/settings/privacy_pane.h"

namespace vesk::privacy_settings {

Gtk::Widget* makePrivacyPane(VeskAppDelegate& app) {
    auto* pane =
        Gtk::make_managed<PrivacySettingsPane>(app.browsingData(), app.session()->permissions(), &app.gallery());
    pane->prepend(*Gtk::make_managed<ContentBlockingSection>(app.contentBlocking().lists(), app.preferences()));
    pane->append(*Gtk::make_managed<PrivacyControlsSections>(app.preferences()));
    return form_rows::scrolled(*pane);
}

Gtk::Widget* makeHistoryRetentionSections(VeskAppDelegate& app, std::function<std::optional<std::string>()> currentPage) {
    return Gtk::make_managed<HistoryRetentionSections>(app.workspace().history(), std::move(currentPage));
}

Gtk::Widget* makeDownloadSettingsSections(VeskAppDelegate& app) {
    return Gtk::make_managed<DownloadSettingsSections>(*app.session()->downloads());
}

}  // namespace vesk::privacy_settings
