#include "app/shell/settings_pane_factories.h"

#include <algorithm>

#include "app/shell/app_delegate.h"
#include "app/shell/passwords_pane_factory.h"
#include "app/shell/privacy_pane_factory.h"
#include "app/shell/window_registry.h"
#include "core/spelling/spell_checker.h"
#include "ui/import/import_settings_pane.h"
#include "ui/settings/web_apps_section.h"

namespace vesk::settings_host {
namespace {

// Panes and sections other features build. Each returns a managed widget; an empty factory
// leaves its pane or section out.
std::function<Gtk::Widget*()> privacyPane(VeskAppDelegate& app) {
    return [&app] {
        return privacy_settings::makePrivacyPane({.cleaner = app.browsingData(),
                                                  .permissions = app.session()->permissions(),
                                                  .gallery = &app.gallery(),
                                                  .filterLists = app.contentBlocking().lists(),
                                                  .preferences = app.preferences()});
    };
}
std::function<Gtk::Widget*()> passwordsPane() {
    return [] { return passwords_pane::make(); };
}
std::function<Gtk::Widget*()> importPane(VeskAppDelegate& app) {
    return [&app] { return Gtk::make_managed<ImportSettingsPane>(app.importer()); };
}
// The downloads' sections, then the installed web apps.
SectionsFactory downloadSections(VeskAppDelegate& app) {
    return [&app] {
        auto* sections = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 18);
        if (Gtk::Widget* downloads = privacy_settings::makeDownloadSettingsSections(*app.session()->downloads())) {
            sections->append(*downloads);
        }
        sections->append(*Gtk::make_managed<WebAppsSection>(WebApps::forThisUser()));
        return sections;
    };
}
SectionsFactory historyRetentionSections(VeskAppDelegate& app) {
    return [&app] {
        return privacy_settings::makeHistoryRetentionSections(app.workspace().history(),
                                                              [&app] { return frontPage(app.windows()); });
    };
}

}  // namespace

std::optional<std::string> frontPage(const BrowserWindows& windows) {
    const auto& entries = windows.entries();
    if (entries.empty() || !entries.front()->model) return std::nullopt;
    auto tab = entries.front()->model->active();
    if (!tab || tab->url.get().empty()) return std::nullopt;
    return tab->url.get();
}

std::vector<SettingsPaneEntry> panes(VeskAppDelegate& app) {
    auto& workspace = app.workspace();
    std::vector<SettingsPaneEntry> made = {
        {SettingsPane::general,
         [&app] {
             return settings_panes::general(
                 {app.defaultBrowser(), app.preferences(), &app.updates(), downloadSections(app), &app.profiles()});
         }},
        {SettingsPane::appearance,
         [&app] {
             return settings_panes::appearance({app.gallery(), app.preferences()});
         }},
        {SettingsPane::tabs,
         [&app, &workspace] {
             return settings_panes::tabs({app.tabLayoutSetting(), &workspace.tabGroups(), workspace.tabSleep().get()});
         }},
        {SettingsPane::agents,
         [&app, &workspace] {
             // The window goes before the workspace: the delegate owns both.
             return settings_panes::agents(
                 {workspace.runtime(), workspace.intelligenceSettings(),
                  [&workspace](std::optional<AgentProvider> chosen) { workspace.setTaskProvider(chosen); },
                  app.home().string()});
         }},
        {SettingsPane::history,
         [&app, &workspace] {
             return settings_panes::history(
                 {workspace.history(), &workspace.kept(), &workspace.since(), historyRetentionSections(app)});
         }},
        {SettingsPane::privacy, privacyPane(app)},
        {SettingsPane::passwords, passwordsPane()},
        {SettingsPane::sync, [&app] { return settings_panes::sync({app.syncModel()}); }},
        {SettingsPane::browserImport, importPane(app)},
        {SettingsPane::shortcuts, [] { return settings_panes::shortcuts(); }},
        {SettingsPane::languages,
         [&app] {
             return settings_panes::languages({app.preferences(), SpellChecker::shared().installed()});
         }},
    };
    std::erase_if(made, [](const SettingsPaneEntry& entry) { return !entry.make; });
    return made;
}

void placeOver(SettingsWindow& settings, Gtk::Window& over) {
    settings.set_transient_for(over);
    if (auto area = screenAreaOf(over)) {
        constexpr int kMargin = 24;
        int width = 0, height = 0;
        settings.get_default_size(width, height);
        settings.set_default_size(std::min(width, static_cast<int>(area->width) - 2 * kMargin),
                                  std::min(height, static_cast<int>(area->height) - 2 * kMargin));
    }
}

}  // namespace vesk::settings_host
