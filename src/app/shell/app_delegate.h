#pragma once
// The owner of every application-wide object: the workspace, the menu states, the run marker,
// the default-browser state, the update checker, the window registries and a toast centre for
// moments without a window. Runs the launch sequence, the commands that need the front or key
// window, incoming addresses and the quit sequence. Main thread only. What it launches and installs
// are functions over records of the few objects each uses (launch_sequence.h, window_making.h,
// window_registries.h, window_commands.h, menu_state_bindings.h, the *_views.h).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/application.h>

#include "app/shell/application_activity.h"
#include "app/shell/background_tabs.h"
#include "app/shell/browser_windows.h"
#include "app/shell/content_blocking.h"
#include "app/shell/folder_import.h"
#include "app/shell/front_window.h"
#include "app/shell/key_window_browser.h"
#include "app/shell/library_syncing.h"
#include "app/shell/onboarding_windows.h"
#include "app/shell/private_windows.h"
#include "app/shell/window_registries.h"
#include "core/base/lifetime.h"
#include "core/browsingdata/browsing_data_cleaner.h"
#include "core/commands/vesk_command.h"
#include "core/files/preferences.h"
#include "core/gallery/gallery_model.h"
#include "core/gallery/painting_images.h"
#include "core/import/browser_importer.h"
#include "core/menusscreen/menu_bar_state.h"
#include "core/menusscreen/menu_states.h"
#include "core/profiles/profiles.h"
#include "core/release/default_browser.h"
#include "core/release/run_marker.h"
#include "core/release/update_checker.h"
#include "core/settingsscreen/tab_layout_setting.h"
#include "core/toasts/toast_center.h"
#include "core/workspace/workspace_model.h"
#include "ui/brand/about_window.h"
#include "ui/settings/settings_window.h"

namespace vesk {

class VeskAppDelegate : public FrontWindow, public FolderImport, public KeyWindowBrowser, public ImporterSource {
public:
    struct Options {
        Gtk::Application* application = nullptr;  // not owned
        std::filesystem::path support;        // library_paths::support() when empty
        Preferences* preferences = nullptr;   // Preferences::shared() when none
        std::filesystem::path home;           // the user's home folder when empty
        std::shared_ptr<BrowserSession> session;  // the session file's store when none
        std::shared_ptr<web::BackgroundBrowser> background;  // the process-wide one when none
        UpdateChecker::Fetch fetch;
        // Where the paintings' images come from and are kept; the museum and the cache folder when
        // none, except in test runs, which fetch nothing unless given one.
        std::optional<PaintingImages::Settings> paintings;
        std::unique_ptr<AgentRuntime> runtime;  // one that finds the installed tools when none
        bool startsLibrary = true;
        // Who answers the router; the workspace's intelligence service when none.
        IntelligenceClient* routingClient = nullptr;
        std::function<void()> quit;  // the application's quit step when none
        // Asks for a folder and answers with its path, or nothing; the desktop's folder chooser when none.
        std::function<void(Gtk::Window*, std::function<void(std::optional<std::string>)>)> chooseFolder;
        // Asks for a bookmarks file to import from, or (`save`) to export to; the desktop's chooser when none.
        std::function<void(Gtk::Window*, bool save, std::function<void(std::optional<std::filesystem::path>)>)>
            chooseBookmarkFile;
        // Where the importer looks for other browsers; the user's own folders when none.
        std::optional<ImportLocations> importLocations;
        // Asks the quit question; answers whether to quit. A modal alert on the key window when none.
        std::function<void(const std::string& message, const std::string& detail, std::function<void(bool)> answer)> askToQuit;
    };

    explicit VeskAppDelegate(Options options);
    ~VeskAppDelegate() override;
    VeskAppDelegate(const VeskAppDelegate&) = delete;
    VeskAppDelegate& operator=(const VeskAppDelegate&) = delete;

    Preferences& preferences() { return preferences_; }
    WorkspaceModel& workspace() { return workspace_; }
    // The menu states the main menu follows.
    MemoryMenuState& memoryMenu() { return memoryMenu_; }
    CompactMenuState& compactMenu() { return compactMenu_; }
    LayoutMenuState& layoutMenu() { return layoutMenu_; }
    SplitMenuState& splitMenu() { return splitMenu_; }
    ReopenMenuState& reopenMenu() { return reopenMenu_; }
    KeyWindowEvents& keyWindowEvents() { return keyWindowEvents_; }
    DefaultBrowser& defaultBrowser() { return defaultBrowser_; }
    UpdateChecker& updates() { return updates_; }
    GalleryModel& gallery() { return gallery_; }
    Gtk::Window* aboutWindow() const { return brandWindows_.about(); }
    // Toasts shown while no normal window is open.
    ToastCenter& windowlessToasts() { return windowlessToasts_; }
    // Addresses handed in before the launch, opened once the windows are restored.
    const std::vector<std::string>& pendingIncoming() const { return pendingIncoming_; }
    // The run marker found a run that did not end cleanly.
    bool endedUnexpectedly() const { return endedUnexpectedly_; }

    std::shared_ptr<BrowserSession> session();
    BrowserWindows& windows();
    PrivateWindows& privateWindows();
    // The one browsing data cleaner, made on first use.
    BrowsingDataCleaner& browsingData();
    // The one importer of other browsers' bookmarks and history, made on first use.
    BrowserImporter& importer() override;
    // Ad and tracker blocking, made on first use.
    ContentBlocking& contentBlocking();
    // The profiles, made on first use; walls made after name the running one.
    Profiles& profiles();

    // Launch and quit.
    void startup();
    void activate();
    void shutdown();
    // The user asks to quit: while tasks are at work or downloads run, asks first and stops the
    // downloads; then `terminate`.
    void requestQuit(std::function<void()> terminate);
    // Quit · `stay`, over the key window; `answer` gets true for Quit.
    void askToQuit(const std::string& question, const std::string& detail, const std::string& stay,
                   std::function<void(bool)> answer);

    // Windows.
    Gtk::Window* keyWindow() const;
    bool isPrivate(const Gtk::Window* window);
    std::shared_ptr<BrowserModel> browserForKey(const Gtk::Window* window);
    std::shared_ptr<BrowserModel> keyBrowser() override { return browserForKey(keyWindow()); }
    bool keyIsPrivate() override { return isPrivate(keyWindow()); }
    BrowserWindows::EntryPointer frontWindowStep() override;
    std::shared_ptr<BrowserModel> frontBrowser();
    ToastCenter& frontToasts() override;

    // Commands.
    bool performWindowCommand(VeskCommand command);
    void newWindowCommand();
    void closeTabOrWindow(Gtk::Window* window);
    void reopenClosedCommand(Gtk::Window* window);
    void moveTabToNewWindowCommand(Gtk::Window* window);
    void sendTaskCommand();
    void newThreadCommand();
    // The key window is a normal window showing Projects.
    bool inProjects();
    // Brings the front normal window to Projects in the mode, which is stored.
    void showProjects(ProjectsScreenState::Mode mode);
    void zoomCommand(int step);
    void findCommand();
    void findAgainCommand(bool backwards);
    void checkForUpdatesCommand();
    // Opens the About window with today's painting.
    void aboutCommand();
    // Opens the settings window on the pane stored under "VeskSettingsPane", or brings it forward.
    void showSettings();
    SettingsWindow* settingsWindow() const { return settingsWindow_.get(); }
    // Opens the walk-through window for `plan`, or brings the open one forward.
    void presentOnboarding(const OnboardingPlan& plan, std::optional<OnboardingRecord> record);
    // Help › Welcome to Vesk: all six steps again.
    void showWelcome();
    OnboardingWindows& onboarding() { return onboarding_; }
    // The Sync settings' model, made on first use.
    SyncModel& syncModel() { return syncing_.model(); }
    // The one tab layout choice of the normal windows, made on first use.
    TabLayoutSetting& tabLayoutSetting();
    const std::filesystem::path& home() const { return home_; }
    void openSitePage(const std::string& page);
    // "Add Folder…": the chosen folder becomes a project; `done` gets it, or nothing.
    void importProject(std::function<void(std::optional<AgentProject>)> done = {}) override;
    // Bookmarks › Import from File… and Export to File…: the outcome shows as a toast.
    void importBookmarksFile();
    void exportBookmarksFile();
    // The quit step: the application's "quit" action.
    void quit();
    // The desktop asks to open addresses or files; before the launch they wait for the windows.
    void open(const std::vector<std::string>& urls);
    // The application is started again while running, without addresses: the front window comes forward.
    void reopen();

private:
    // The support folder: the one given, or library_paths::support().
    std::filesystem::path supportFolder() const;
    // The running profile's folder: the support folder given, or library_paths::profileFolder().
    std::filesystem::path profileFolder() const;
    // The model of a private or a normal window; none for another window.
    std::shared_ptr<BrowserModel> browserOf(const Gtk::Window* window);
    window_registries::Services registryServices();
    // Makes each window of both registries while the delegate lasts.
    BrowserWindows::MakeWindow windowMaker();
    // The walk-through when the launch plan asks for one.
    void presentOnboardingAtLaunch();
    void startUpdateChecks();
    // The private windows' downloads lists.
    std::vector<std::shared_ptr<DownloadsModel>> privateDownloads() const;

    Preferences& preferences_;
    std::shared_ptr<AgentTabsAdapter> agentTabs_;
    WorkspaceModel workspace_;
    MenuBarState menuBar_;
    MemoryMenuState memoryMenu_;
    CompactMenuState compactMenu_;
    LayoutMenuState layoutMenu_;
    SplitMenuState splitMenu_;
    ReopenMenuState reopenMenu_;
    KeyWindowEvents keyWindowEvents_;
    RunMarker runMarker_;
    DefaultBrowser defaultBrowser_;
    UpdateChecker updates_;
    GalleryModel gallery_;
    std::unique_ptr<PaintingImages> paintings_;
    BrandWindows brandWindows_;
    ToastCenter windowlessToasts_{5.0, 8.0};
    std::vector<std::string> pendingIncoming_;
    bool launched_ = false;
    bool endedUnexpectedly_ = false;
    Options options_;
    std::shared_ptr<BrowserSession> session_;
    std::unique_ptr<BrowserWindows> windows_;
    std::unique_ptr<PrivateWindows> privateWindows_;
    // One for the run: a host let through over http stays so until quitting.
    std::shared_ptr<HTTPSOnlyMode> httpsOnly_ = std::make_shared<HTTPSOnlyMode>(preferences_);
    std::shared_ptr<BrowsingDataCleaner> browsingData_;
    LibrarySyncing syncing_;
    // The models and menus it follows; cut first at teardown.
    Subscriptions observations_;
    ApplicationActivity activity_;
    std::filesystem::path home_;
    std::unique_ptr<TabLayoutSetting> tabLayoutSetting_;
    std::unique_ptr<BrowserImporter> importer_;
    std::unique_ptr<ContentBlocking> contentBlocking_;
    std::unique_ptr<Profiles> profiles_;
    // Last, so they go first: their views hold the models above.
    std::unique_ptr<SettingsWindow> settingsWindow_;
    OnboardingWindows onboarding_;
    Lifetime life_;
};

}  // namespace vesk
