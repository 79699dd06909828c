#pragma once
// The settings panes built here: General, Appearance, Tabs, Agents, History, Sync, Shortcuts and Languages. Each is
// a grouped form over the app-wide models it is given; the panes store nothing themselves.

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/widget.h>

#include "core/release/default_browser.h"

namespace vesk {

class AgentRuntime;
class DefaultBrowser;
class GalleryModel;
class HistoryModel;
class IntelligenceSettings;
class KeptPassagesModel;
class Preferences;
class Profiles;
class SinceVisitModel;
class SyncModel;
class TabGroupingCoordinator;
class TabLayoutSetting;
class TabSleepController;
class UpdateChecker;
enum class AgentProvider;

// Sections another feature supplies (downloads, history retention); none leaves them out.
using SectionsFactory = std::function<Gtk::Widget*()>;

namespace settings_panes {

std::string defaultBrowserStatus(const DefaultBrowser::Status& status);
// "Searches from Kagi appear under the address field as you type."
std::string suggestionsNote(const std::string& raw);

struct General {
    DefaultBrowser& defaultBrowser;
    Preferences& preferences;
    UpdateChecker* updates = nullptr;
    SectionsFactory downloads;
    Profiles* profiles = nullptr;  // no Profiles section when none
};
Gtk::Widget* general(General models);

struct Appearance {
    GalleryModel& gallery;
    Preferences& preferences;
};
Gtk::Widget* appearance(Appearance models);

struct Tabs {
    TabLayoutSetting& layout;
    TabGroupingCoordinator* grouping = nullptr;
    TabSleepController* sleep = nullptr;
};
Gtk::Widget* tabs(Tabs models);

struct Agents {
    AgentRuntime& runtime;
    IntelligenceSettings& settings;
    std::function<void(std::optional<AgentProvider>)> setTaskProvider;
    std::string home;
};
Gtk::Widget* agents(Agents models);

struct History {
    HistoryModel& history;
    KeptPassagesModel* kept = nullptr;
    SinceVisitModel* since = nullptr;
    SectionsFactory retention;
};
Gtk::Widget* history(History models);

Gtk::Widget* shortcuts();

struct Languages {
    Preferences& preferences;
    // The installed dictionaries' codes, as the spell checker lists them.
    std::vector<std::string> installed;
};
// The spelling languages, each with a switch; a sentence naming the package when there is none.
Gtk::Widget* languages(Languages models);

struct Sync {
    SyncModel& model;
};
// Syncthing's state, this machine's ID, the machines synced with, and the switch that shares the Library.
Gtk::Widget* sync(Sync models);

}  // namespace settings_panes
}  // namespace vesk
