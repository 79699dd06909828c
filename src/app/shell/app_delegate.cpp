#include "app/shell/app_delegate.h"

#include "app/shell/bookmark_files.h"
#include "app/shell/browsing_data.h"
#include "app/shell/composer_views.h"
#include "app/shell/dev_server_chip.h"
#include "app/shell/key_window.h"
#include "app/shell/launch_sequence.h"
#include "app/shell/memory_views.h"
#include "app/shell/menu_state_bindings.h"
#include "app/shell/profile_views.h"
#include "app/shell/settings_pane_factories.h"
#include "app/shell/site_notification_views.h"
#include "app/shell/spelling_views.h"
#include "app/shell/storage_problems.h"
#include "app/shell/update_views.h"
#include "app/shell/vesk_application.h"
#include "app/shell/window_commands.h"
#include "app/shell/window_making.h"
#include "app/shell/workspace_options.h"
#include "core/composer/composer_model.h"
#include "core/composer/task_notifications.h"

#include <glib.h>
#include <unistd.h>

#include "app/shell/quit_questions.h"
#include "app/shell/tab_pages.h"
#include "core/atwork/at_work_wording.h"
#include "core/base/identifiers.h"
#include "core/base/launch_trace.h"
#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "core/base/timer.h"
#include "core/browsingdata/quit_clearing.h"
#include "core/files/library_paths.h"
#include "core/files/private_files.h"
#include "core/onboardingscreen/onboarding_model.h"
#include "core/release/app_version.h"
#include "core/release/update_feed.h"
#include "core/search/search_suggestions.h"
#include "core/toasts/announcement.h"
#include "core/workspace/open_incoming.h"
#include "ui/card/card_view.h"
#include "ui/changes/change_views.h"
#include "ui/design/accessibility.h"
#include "ui/design/file_choosers.h"
#include "ui/design/frame_tick.h"
#include "ui/design/window_root.h"
#include "ui/transcript/change_set_row.h"
#include "web/notifications/site_notifications.h"
#include "web/page/web_configuration.h"

namespace vesk {
namespace {

std::filesystem::path supportOf(const VeskAppDelegate::Options& options) {
    return options.support.empty() ? library_paths::support() : options.support;
}

// The running profile's folder; the support given to a test is its only folder.
std::filesystem::path browsingOf(const VeskAppDelegate::Options& options) {
    return options.support.empty() ? library_paths::profileFolder() : options.support;
}

std::filesystem::path homeOf(const VeskAppDelegate::Options& options) {
    return options.home.empty() ? std::filesystem::path(g_get_home_dir()) : options.home;
}

std::optional<std::string> installedVersion() {
    const auto& version = AppVersion::current();
    return version ? std::optional(version->version) : std::nullopt;
}

// The desktop file id once installed; nothing from the build tree.
std::optional<std::string> desktopIdentifier() {
    if (!library_paths::isBundled()) return std::nullopt;
    return std::string("app.vesk.Vesk.desktop");
}

}  // namespace

VeskAppDelegate::VeskAppDelegate(Options options)
    : preferences_(options.preferences ? *options.preferences : Preferences::shared()),
      agentTabs_(std::make_shared<AgentTabsAdapter>(options.background ? options.background
                                                                       : web::BackgroundBrowser::shared())),
      workspace_(workspace_options::make({.support = supportOf(options),
                                          .browsing = browsingOf(options),
                                          .preferences = &preferences_,
                                          .home = homeOf(options),
                                          .runtime = std::move(options.runtime),
                                          .startsLibrary = options.startsLibrary,
                                          .routingClient = options.routingClient},
                                         agentTabs_)),
      runMarker_(browsingOf(options)),
      defaultBrowser_(makeDesktopRegistry(), desktopIdentifier()),
      updates_(installedVersion(), update_feed::Site{}, preferences_, UpdateChecker::systemVersion(), &vesk::now,
               options.fetch),
      gallery_(preferences_),
      options_(std::move(options)),
      syncing_({preferences_, workspace_, *this, browsingOf(options_)}),
      activity_(options_.application, defaultBrowser_) {
    // Transcripts show each turn's change set as the change-set card.
    changeSetMaker() = change_views::card;
    home_ = homeOf(options_);
    if (options_.paintings || !library_paths::isTestRun()) {
        paintings_ = std::make_unique<PaintingImages>(gallery_, options_.paintings.value_or(PaintingImages::defaults()));
        PaintingImages::install(paintings_.get());
    }
}

VeskAppDelegate::~VeskAppDelegate() {
    observations_.cut();
    settingsWindow_.reset();
    life_.end();
    private_files::reportRefusedLinks(nullptr);
    announcement::setSpeaker(nullptr);
    auto& notifications = TaskNotifications::shared();
    notifications.unbind();
    notifications.openThread = nullptr;
    notifications.answer = nullptr;
    notifications.isAppActive = [] { return true; };
    VeskWindow::perform = nullptr;
}

std::filesystem::path VeskAppDelegate::supportFolder() const { return supportOf(options_); }

std::filesystem::path VeskAppDelegate::profileFolder() const { return browsingOf(options_); }

std::shared_ptr<BrowserSession> VeskAppDelegate::session() {
    if (!session_) session_ = options_.session ? options_.session : BrowserSession::load(std::nullopt, &preferences_);
    return session_;
}

BrowserWindows& VeskAppDelegate::windows() {
    if (windows_) return *windows_;
    windows_ = window_registries::normal(registryServices(), windowMaker(), life_);
    // On Linux an application ends with its last window.
    windows_->quitsWithLastWindow = life_.guard([this] {
        if (privateWindows_ && !privateWindows_->entries().empty()) return false;
        quit();
        return true;
    });
    return *windows_;
}

PrivateWindows& VeskAppDelegate::privateWindows() {
    if (privateWindows_) return *privateWindows_;
    privateWindows_ = window_registries::privates(
        registryServices(), windowMaker(), life_.guard([this]() -> std::shared_ptr<BrowserModel> {
            return windows().entries().empty() ? nullptr : windows().entries().front()->model;
        }));
    privateWindows_->onClose = life_.guard([this] {
        if (privateWindows_->entries().empty() && windows().entries().empty()) quit();
    });
    return *privateWindows_;
}

window_registries::Services VeskAppDelegate::registryServices() {
    return {session(), preferences_, workspace_, httpsOnly_};
}

BrowserWindows::MakeWindow VeskAppDelegate::windowMaker() {
    return life_.guard([this](std::shared_ptr<BrowserModel> model, ToastCenter& toasts) {
        window_making::Services services{workspace_, preferences_,     gallery_,  syncing_.otherMachineTabs(),
                                         *this,      keyWindowEvents_, activity_, options_.application};
        return window_making::make(services, std::move(model), toasts, life_);
    });
}

BrowsingDataCleaner& VeskAppDelegate::browsingData() {
    if (!browsingData_)
        browsingData_ = BrowsingDataCleaner::make(browsing_data::services({workspace_, windows(), *session()}));
    return *browsingData_;
}

BrowserImporter& VeskAppDelegate::importer() {
    if (!importer_) {
        importer_ = std::make_unique<BrowserImporter>(session(), workspace_.history(),
                                                      options_.importLocations.value_or(ImportLocations::standard()),
                                                      (supportOf(options_) / "ImportCopies").string(),
                                                      Calendar::current());
    }
    return *importer_;
}

ContentBlocking& VeskAppDelegate::contentBlocking() {
    if (!contentBlocking_) contentBlocking_ = std::make_unique<ContentBlocking>(preferences_, session()->permissions());
    return *contentBlocking_;
}

Profiles& VeskAppDelegate::profiles() {
    if (!profiles_) {
        auto options = Profiles::standard(life_.guard([this] { newWindowCommand(); }));
        options.support = supportFolder();
        profiles_ = std::make_unique<Profiles>(std::move(options));
        profile_views::markWalls(*profiles_, observations_);
    }
    return *profiles_;
}

TabLayoutSetting& VeskAppDelegate::tabLayoutSetting() {
    if (!tabLayoutSetting_)
        tabLayoutSetting_ =
            std::make_unique<TabLayoutSetting>(life_.guard([this] { return windows().models(); }), &preferences_);
    return *tabLayoutSetting_;
}

// Launch (the order is in launch_sequence.h).

void VeskAppDelegate::startup() {
    // Every window shows the icon installed under the application's id.
    Gtk::Window::set_default_icon_name(VeskApplication::kIdentifier);
    endedUnexpectedly_ = runMarker_.begin(::getpid(), now(), AppVersion::displayText(AppVersion::current()));
    launch_sequence::secureSupport(supportFolder());
}

void VeskAppDelegate::activate() {
    launch_trace::mark("launching");
    EngineSuggestions::setUserAgent(web::web_configuration::userAgent());
    auto alive = life_.watch();
    VeskWindow::perform = [this, alive](VeskCommand command) {
        return !alive.isOver() && performWindowCommand(command);
    };
    // Screen readers hear announcements from the live status of the window the user is in.
    announcement::setSpeaker(alive.guard([this](const std::string& text, int) {
        Gtk::Window* key = keyWindow();
        if (auto* root = key ? VeskWindowRoot::ofWindow(*key) : nullptr) root->announce(text);
    }));
    // The scan of the dev servers a restored local page asks for waits for the launch's work.
    workspace_.devServers().holdScans();
    bool restoredPage = launch_sequence::restoresPage(*session());
    // Restored tabs keep their sign-ins: the last run's session cookies come back before any page.
    tab_pages::keepSessionCookies(restoredPage);
    // Filters compiled at an earlier launch load meanwhile; no page waits for them.
    contentBlocking();
    // The engine asks for the sites' notification decisions as it starts each web process, the
    // front page's among them.
    web::site_notifications::follow(session()->permissions());
    // The front window's page starts loading first: the web process it waits for starts while the
    // menus and views are bound and the windows built around the models.
    BrowserModel& front = windows().makeFrontModel();
    if (options_.application)
        site_notification_views::bindClicks({*options_.application, windows(), workspace_}, life_);
    if (auto incoming = std::exchange(pendingIncoming_, {}); !incoming.empty()) {
        openIncoming(front, incoming);
    } else {
        launch_sequence::startShownPage(front);
    }
    launch_trace::mark("first page asked");
    menu_state_bindings::bind({workspace_.hub(), menuBar_, memoryMenu_, compactMenu_, layoutMenu_, splitMenu_,
                               reopenMenu_, keyWindowEvents_, windows(), *this},
                              life_, observations_);
    composer_views::bind({workspace_, *this, options_.application, activity_.active()}, life_);
    memory_views::bind(
        {workspace_.kept(), workspace_.since(), memoryMenu_, workspace_.preferences(), options_.application, *this},
        life_, observations_);
    dev_server_chip::bind({workspace_.devServers(), workspace_.composer(), *this}, life_);
    auto restored = windows().restore();
    launch_trace::mark("windows restored");
    launched_ = true;

    launch_sequence::showNotices(restored, {session()->readError(), endedUnexpectedly_, restoredPage}, *this);

    // Drawing the first window then overlaps the start of its page's load.
    windows().show(restored);
    launch_trace::mark("windows shown");
    background_tabs::openWindowForNewTabs(*agentTabs_, windows(), life_, observations_);
    storage_problems::report({preferences_, workspace_, contentBlocking().lists().problem(), *this}, life_,
                             observations_);
    syncing_.follow(session(), windows());
    update_views::bind(updates_, *this, life_);
    // The walk-through, after the first window's first frame. Not an idle: while anything animates
    // on a slow renderer, frames run back to back and an idle would wait behind them.
    auto presentAfterFrame = [this] { main_loop::soon(life_, [this] { presentOnboardingAtLaunch(); }); };
    if (windows().entries().empty()) {
        presentAfterFrame();
    } else {
        FrameTick::once(*windows().entries().front()->window, presentAfterFrame);
    }
    launch_sequence::afterFirstPage(windows().entries().empty() ? nullptr : windows().entries().front(),
                                    alive.guard([this] {
                                        launch_trace::mark("launch work");
                                        workspace_.devServers().releaseScans();
                                        workspace_.start();
                                        startUpdateChecks();
                                        contentBlocking().start();
                                        spelling_views::bind(preferences_, life_);
                                        launch_trace::mark("launch work started");
                                    }));
}

void VeskAppDelegate::presentOnboardingAtLaunch() {
    if (auto plan = onboarding_launch::plan(OnboardingRecord{preferences_}))
        presentOnboarding(*plan, OnboardingRecord{preferences_});
}

void VeskAppDelegate::startUpdateChecks() {
    updates_.checkWhenDue(UpdateChecker::Trigger::launch);
    updates_.startDailyChecks(3600, AppActivity::shared().becameActive);
}

void VeskAppDelegate::open(const std::vector<std::string>& urls) {
    if (!launched_) {
        pendingIncoming_.insert(pendingIncoming_.end(), urls.begin(), urls.end());
        return;
    }
    openIncoming(*frontWindowStep()->model, urls);
}

// Quit.

void VeskAppDelegate::shutdown() {
    if (launched_) {
        // First, so that what is saved below no longer holds what went.
        quit_clearing::clearNow(browsingData(), preferences(), 20000);
        windows().terminating = true;
        quit_clearing::trimSession(*session(), preferences());
        session()->save();
        session()->downloads()->saveNow();
    }
    updates_.stopDailyChecks();
    if (importer_) importer_->shutdown();
    workspace_.shutdown();
    // Last: it waits on the main loop for the engine's cookies, and nothing may start meanwhile.
    if (launched_) tab_pages::saveSessionCookies();
    runMarker_.end(::getpid());
}

std::vector<std::shared_ptr<DownloadsModel>> VeskAppDelegate::privateDownloads() const {
    std::vector<std::shared_ptr<DownloadsModel>> lists;
    if (privateWindows_) {
        for (const auto& entry : privateWindows_->entries()) lists.push_back(entry->model->downloads());
    }
    return lists;
}

void VeskAppDelegate::requestQuit(std::function<void()> terminate) {
    int downloads = session()->downloads()->activeCount();
    for (const auto& list : privateDownloads()) downloads += list->activeCount();
    int tasks = launched_ ? static_cast<int>(workspace_.hub().busyThreadIDs.get().size()) : 0;
    if (downloads == 0 && tasks == 0) return terminate();
    auto answer = life_.guard([this, terminate, downloads](bool quit) {
        if (!quit) return;
        if (downloads == 0) return terminate();
        quit_questions::stopDownloads(*session()->downloads(), privateDownloads(), terminate);
    });
    // Tasks come first; the downloads ride in the detail. This engine keeps nothing to resume a
    // download from, so the question promises no Resume.
    std::string question = tasks > 0 ? tasksQuitQuestion(tasks) : DownloadsModel::quitQuestion(downloads);
    askToQuit(question, quitStopsDetail(tasks, downloads), tasks > 0 ? "Cancel" : "Keep Downloading", answer);
}

void VeskAppDelegate::askToQuit(const std::string& question, const std::string& detail, const std::string& stay,
                                std::function<void(bool)> answer) {
    if (options_.askToQuit) return options_.askToQuit(question, detail, answer);
    quit_questions::ask(keyWindow(), question, detail, stay, std::move(answer));
}

// Windows.

Gtk::Window* VeskAppDelegate::keyWindow() const {
    if (!options_.application) return nullptr;
    return Glib::wrap(vesk::keyWindow(options_.application->gobj()), false);
}

bool VeskAppDelegate::isPrivate(const Gtk::Window* window) {
    return window && privateWindows_ && privateWindows_->entry(window);
}

std::shared_ptr<BrowserModel> VeskAppDelegate::browserOf(const Gtk::Window* window) {
    if (auto found = privateWindows().entry(window)) return found->model;
    if (auto found = windows().entry(window)) return found->model;
    return nullptr;
}

std::shared_ptr<BrowserModel> VeskAppDelegate::browserForKey(const Gtk::Window* window) {
    if (auto model = window ? browserOf(window) : nullptr) return model;
    const auto& entries = windows().entries();
    return entries.empty() ? nullptr : entries.front()->model;
}

BrowserWindows::EntryPointer VeskAppDelegate::frontWindowStep() {
    BrowserWindows::EntryPointer entry;
    if (!windows().entries().empty()) {
        entry = windows().entries().front();
        entry->window->present();
    } else {
        entry = windows().openNew();
    }
    workspace_.focus(entry->model, entry->toasts.get());
    return entry;
}

std::shared_ptr<BrowserModel> VeskAppDelegate::frontBrowser() {
    if (auto found = privateWindows().entry(keyWindow())) return found->model;
    return frontWindowStep()->model;
}

ToastCenter& VeskAppDelegate::frontToasts() {
    const auto& entries = windows().entries();
    return entries.empty() ? windowlessToasts_ : *entries.front()->toasts;
}

// Commands.

bool VeskAppDelegate::performWindowCommand(VeskCommand command) {
    if (command == VeskCommand::stopLoading) return window_commands::stopLoading(keyBrowser());
    // Every other key runs its menu command, unless the menu has it disabled.
    return options_.application && window_commands::runAction(*options_.application, command);
}

void VeskAppDelegate::newWindowCommand() {
    auto entry = windows().open(std::nullopt, true);
    workspace_.focus(entry->model, entry->toasts.get());
}

void VeskAppDelegate::closeTabOrWindow(Gtk::Window* window) {
    if (window) window_commands::closeTabOrWindow(*window, browserOf(window));
}

void VeskAppDelegate::reopenClosedCommand(Gtk::Window* window) {
    if (auto found = privateWindows().entry(window)) return found->model->reopenClosedTab();
    auto found = windows().entry(window);
    window_commands::reopenClosed({windows(), workspace_}, found ? found->model : browserForKey(nullptr));
}

void VeskAppDelegate::moveTabToNewWindowCommand(Gtk::Window* window) {
    if (isPrivate(window)) return;
    auto found = windows().entry(window);
    window_commands::moveTabToNewWindow({windows(), workspace_}, found ? found->model : browserForKey(nullptr));
}

void VeskAppDelegate::sendTaskCommand() {
    frontWindowStep();
    workspace_.composer().summon(ComposerModel::Origin::command());
}

void VeskAppDelegate::newThreadCommand() {
    frontWindowStep();
    workspace_.targetThreadID().set(std::nullopt);
    workspace_.composer().summon(ComposerModel::Origin::command());
}

bool VeskAppDelegate::inProjects() { return window_commands::showsProjects(keyBrowser()); }

void VeskAppDelegate::showProjects(ProjectsScreenState::Mode mode) {
    frontWindowStep()->model->setSurface(BrowserSurface::projects);
    workspace_.projectsScreen().mode.set(mode);
}

void VeskAppDelegate::zoomCommand(int step) { window_commands::zoom(workspace_.projectsScreen(), keyBrowser(), step); }

void VeskAppDelegate::findCommand() {
    if (inProjects()) return workspace_.projectsScreen().findFocus.set(newUUID());
    // With no browser window key (Settings, say), the front normal window comes forward, or a new one.
    frontBrowser()->showFindBar();
}

void VeskAppDelegate::findAgainCommand(bool backwards) {
    if (inProjects()) return workspace_.projectsScreen().findFocus.set(newUUID());
    if (auto model = keyBrowser()) model->findAgain(backwards);
}

void VeskAppDelegate::aboutCommand() { brandWindows_.showAbout(gallery_.painting(), options_.application); }

void VeskAppDelegate::showSettings() {
    if (!settingsWindow_) {
        settingsWindow_ = std::make_unique<SettingsWindow>(settings_host::panes(*this), preferences_);
        observations_ += keyWindowEvents_.keyWindowChanged.connect([this] { tabLayoutSetting().reload(); });
        settingsWindow_->property_is_active().signal_changed().connect([this] { tabLayoutSetting().reload(); });
    }
    // Hidden on close, the window leaves the application, and with it the application's keys.
    if (options_.application && !settingsWindow_->get_application()) options_.application->add_window(*settingsWindow_);
    tabLayoutSetting().reload();
    if (Gtk::Window* over = keyWindow(); over && over != settingsWindow_.get() && !settingsWindow_->get_visible())
        settings_host::placeOver(*settingsWindow_, *over);
    settingsWindow_->present();
}

void VeskAppDelegate::presentOnboarding(const OnboardingPlan& plan, std::optional<OnboardingRecord> record) {
    auto alive = life_.watch();
    onboarding_.onClose = [this, alive] {
        if (alive.isOver() || windows().entries().empty()) return;
        windows().entries().front()->window->present();
    };
    OnboardingServices services{workspace_.runtime(), defaultBrowser_, this, life_.watch(), &gallery_};
    Gtk::Window* over = windows().entries().empty() ? nullptr : windows().entries().front()->window.get();
    onboarding_.present(plan, std::move(record), std::move(services), over, options_.application);
}

void VeskAppDelegate::showWelcome() {
    if (onboarding_.window()) return onboarding_.show(nullptr, {}, nullptr, nullptr);
    presentOnboarding(OnboardingPlan::fresh(), OnboardingRecord{preferences_});
}

void VeskAppDelegate::checkForUpdatesCommand() {
    frontWindowStep();
    updates_.checkNow();
}

void VeskAppDelegate::openSitePage(const std::string& page) {
    frontWindowStep()->model->newTab(update_feed::Site{}.homePage + page);
}

namespace {

void chooseFolderWithDesktop(Gtk::Window* window, std::function<void(std::optional<std::string>)> done) {
    GtkFileChooserNative* chooser = file_choosers::make(window ? window->gobj() : nullptr, nullptr,
                                                        GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "Add Folder");
    file_choosers::show(chooser, [done = std::move(done)](std::optional<std::filesystem::path> folder) {
        done(folder ? std::optional<std::string>(folder->string()) : std::nullopt);
    });
}

}  // namespace

void VeskAppDelegate::importProject(std::function<void(std::optional<AgentProject>)> done) {
    auto choose = options_.chooseFolder ? options_.chooseFolder : chooseFolderWithDesktop;
    choose(keyWindow(), life_.guard([this, done = std::move(done)](std::optional<std::string> folder) {
        // Cancelling leaves everything as it was.
        std::optional<AgentProject> project =
            folder ? workspace_.projectActions().importProject(*folder) : std::nullopt;
        if (done) done(project);
    }));
}

void VeskAppDelegate::importBookmarksFile() {
    bookmark_files::importFile({keyWindow(), session(), *this, options_.chooseBookmarkFile, life_.watch()});
}

void VeskAppDelegate::exportBookmarksFile() {
    bookmark_files::exportFile({keyWindow(), session(), *this, options_.chooseBookmarkFile, life_.watch()});
}

void VeskAppDelegate::quit() {
    if (options_.quit) return options_.quit();
    auto* application = options_.application;
    if (!application) return;
    if (application->has_action("quit")) {
        application->activate_action("quit");
    } else {
        application->quit();
    }
}

void VeskAppDelegate::reopen() { frontWindowStep(); }

}  // namespace vesk
