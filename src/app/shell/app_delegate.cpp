#include "app/shell/app_delegate.h"

#include "app/shell/browsing_data.h"
#include "app/shell/composer_focus.h"
#include "app/shell/input_idle.h"
#include "core/composer/composer_model.h"
#include "core/composer/task_notifications.h"
#include "core/comparison/tab_comparison_model.h"

#include <cmath>
#include <thread>

#include <gtkmm/messagedialog.h>

#include <glib.h>
#include <glibmm/main.h>
#include <unistd.h>

#include "app/shell/tab_pages.h"
#include "web/comparison/web_comparison_pages.h"
#include "app/shell/history_views.h"
#include "app/shell/projects_views.h"
#include "app/shell/start_views.h"
#include "app/shell/thread_views.h"
#include "core/addressbar/address_history.h"
#include "core/base/identifiers.h"
#include "core/base/launch_trace.h"
#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "core/base/timer.h"
#include "core/files/library_paths.h"
#include "core/files/private_files.h"
#include "core/release/app_version.h"
#include "core/release/update_feed.h"
#include "core/trust/site_trust.h"
#include "core/search/search_suggestions.h"
#include "core/workspace/open_incoming.h"
#include "core/addressbar/address_chip_facts.h"
#include "ui/addressbar/address_chip.h"
#include "core/desktop/desktop_folder.h"
#include "ui/card/card_view.h"
#include "ui/card/kept_section.h"
#include "ui/card/since_section.h"
#include "core/toasts/announcement.h"
#include "ui/design/text_scale.h"
#include "ui/design/window_root.h"
#include "ui/design/vesk_color.h"
#include "ui/addressbar/address_field.h"
#include "ui/pagestrip/page_strip.h"
#include "web/tab/web_tab.h"
#include "ui/pointing/view_point_overlay.h"
#include "web/pointing/web_point_page.h"
#include "ui/changes/change_views.h"
#include "ui/transcript/change_set_row.h"
#include "web/page/web_configuration.h"

namespace vesk {
namespace {

std::filesystem::path supportOf(const VeskAppDelegate::Options& options) {
    return options.support.empty() ? library_paths::support() : options.support;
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
    : preferences(options.preferences ? *options.preferences : Preferences::shared()),
      agentTabs(std::make_shared<AgentTabsAdapter>(options.background ? options.background
                                                                       : web::BackgroundBrowser::shared())),
      workspace(WorkspaceModel::Options{
          .support = supportOf(options),
          .preferences = &preferences,
          .home = homeOf(options),
          .background = agentTabs,
          .stopBackground = [tabs = agentTabs] { tabs->browser().shutdown(); },
          .browserTools = std::make_shared<BackgroundBrowserTools>(agentTabs->shared()),
          .runtime = std::move(options.runtime),
          .startsLibrary = options.startsLibrary,
          .routingClient = options.routingClient,
          .inputIdleTime = input_idle::seconds,
          .comparisonPages = std::make_shared<web::WebComparisonPages>(tab_pages::normalSession, SensitivePageDetector::shared()),
          .focusColor = [](bool dark) { return vesk_color::value(VeskColor::Token::focus, VeskAppearance{.dark = dark}); }}),
      runMarker(supportOf(options)),
      defaultBrowser(makeDesktopRegistry(), desktopIdentifier()),
      updates(installedVersion(), update_feed::Site{}, preferences, UpdateChecker::systemVersion(), &vesk::now,
              options.fetch),
      gallery(preferences),
      options_(std::move(options)) {
    // Transcripts show each turn's change set as the change-set card.
    changeSetMaker() = change_views::card;
    home_ = homeOf(options_);
    if (options_.paintings || !library_paths::isTestRun()) {
        paintings = std::make_unique<PaintingImages>(gallery, options_.paintings.value_or(PaintingImages::defaults()));
        PaintingImages::install(paintings.get());
    }
}

VeskAppDelegate::~VeskAppDelegate() {
    settingsRefresh_.disconnect();
    settingsWindow_.reset();
    life_.end();
    agentTabsObservation_.disconnect();
    menuBarObservation_.disconnect();
    announcement::setSpeaker(nullptr);
    storageObservation_.disconnect();
    sinceObservation_.disconnect();
    auto& notifications = TaskNotifications::shared();
    notifications.unbind();
    notifications.openThread = nullptr;
    notifications.answer = nullptr;
    notifications.isAppActive = [] { return true; };
    VeskWindow::perform = nullptr;
}

std::shared_ptr<BrowserSession> VeskAppDelegate::session() {
    if (!session_) session_ = options_.session ? options_.session : BrowserSession::load(std::nullopt, &preferences);
    return session_;
}

BrowserWindows& VeskAppDelegate::windows() {
    if (windows_) return *windows_;
    auto alive = life_.watch();
    windows_ = std::make_unique<BrowserWindows>(
        session(), preferences, tab_pages::normalPages(preferences), tab_pages::normalIcons(),
        [this, alive](std::shared_ptr<BrowserModel> model, ToastCenter& toasts) {
            return alive.isOver() ? nullptr : makeBrowserWindow(std::move(model), toasts);
        });
    windows_->onOpen = [this, alive](const std::vector<BrowserWindows::EntryPointer>& entries) {
        if (alive.isOver()) return;
        std::vector<std::shared_ptr<BrowserModel>> models;
        for (const auto& entry : entries) models.push_back(entry->model);
        workspace.connect(models);
    };
    windows_->onFront = [this, alive](const BrowserWindows::EntryPointer& entry) {
        if (!alive.isOver()) workspace.focus(entry->model, entry->toasts.get());
    };
    windows_->onClose = [this, alive](const BrowserWindows::EntryPointer& entry, const BrowserWindows::EntryPointer& next) {
        if (!alive.isOver()) workspace.disconnect(entry->model, next ? next->model : nullptr);
    };
    // On Linux an application ends with its last window.
    windows_->quitsWithLastWindow = [this, alive] {
        if (alive.isOver() || (privateWindows_ && !privateWindows_->entries().empty())) return false;
        quit();
        return true;
    };
    return *windows_;
}

PrivateWindows& VeskAppDelegate::privateWindows() {
    if (!privateWindows_) {
        auto alive = life_.watch();
        privateWindows_ = std::make_unique<PrivateWindows>(
            session(), preferences, [this, alive](std::shared_ptr<BrowserModel> model, ToastCenter& toasts) {
                return alive.isOver() ? nullptr : makeBrowserWindow(std::move(model), toasts);
            },
            [this, alive]() -> std::shared_ptr<BrowserModel> {
                if (alive.isOver() || windows().entries().empty()) return nullptr;
                return windows().entries().front()->model;
            });
        privateWindows_->tabSleep = workspace.tabSleep;
        privateWindows_->onClose = [this, alive] {
            if (!alive.isOver() && privateWindows_->entries().empty() && windows().entries().empty()) quit();
        };
    }
    return *privateWindows_;
}

BrowsingDataCleaner& VeskAppDelegate::browsingData() {
    if (!browsingData_) browsingData_ = BrowsingDataCleaner::make(browsing_data::services(*this));
    return *browsingData_;
}

BrowserImporter& VeskAppDelegate::importer() {
    if (!importer_) {
        importer_ = std::make_unique<BrowserImporter>(session(), *workspace.history,
                                                      options_.importLocations.value_or(ImportLocations::standard()),
                                                      (supportOf(options_) / "ImportCopies").string(),
                                                      Calendar::current());
    }
    return *importer_;
}

std::unique_ptr<VeskWindow> VeskAppDelegate::makeBrowserWindow(std::shared_ptr<BrowserModel> model, ToastCenter& toasts) {
    auto window = std::make_unique<VeskWindow>(model, toasts, &gallery, &workspace.hub());
    ToastCenter* center = &toasts;
    auto alive = life_.watch();
    bool normal = model->mode() == BrowsingMode::normal;
    PageStripServices strip = pageStripServices(toasts);
    if (normal) {
        // Typed text and the page go to the composer; private windows offer neither.
        strip.address.sendAsTask = [this, alive](const std::string& text) {
            if (!alive.isOver()) workspace.composer().summon(ComposerModel::Origin::typed(text));
        };
        strip.askAboutPage = [this, alive] {
            if (!alive.isOver()) workspace.composer().summon(ComposerModel::Origin::askAboutPage());
        };
        strip.address.devServers = [this, alive](const std::string& text) {
            return alive.isOver() ? std::vector<AddressSuggestions::Server>{} : workspace.devServers->suggestions(text);
        };
        strip.address.editingChanged = [this, alive](bool editing) {
            if (!alive.isOver()) workspace.devServers->setAddressFieldFocused(editing);
        };
    }
    window->setPageStrip(*Gtk::make_managed<PageStrip>(model, strip));
    start_views::install(*window, workspace, center, &gallery, [this, alive] {
        if (!alive.isOver()) importProject();
    });
    window->setBandAddressField([model = std::weak_ptr<BrowserModel>(model), services = strip.address](const TabPointer& tab) {
        auto browser = model.lock();
        if (!browser) return static_cast<Gtk::Widget*>(nullptr);
        auto* field = Gtk::make_managed<AddressField>(browser, services);
        field->setTab(tab);
        return static_cast<Gtk::Widget*>(field);
    });
    // The last send first, then the projects status line's change, then the window's undo toasts.
    window->undoHandler = [this, alive, center, normal] {
        if (normal && !alive.isOver() && workspace.composer().undoSend()) return true;
        auto& screen = workspace.projectsScreen;
        if (normal && !alive.isOver() && screen.isVisible.get() && screen.statusUndo && screen.statusUndo()) return true;
        return center->undoLatest();
    };
    if (normal) {
        window->hostComposer(workspace, [this, alive](std::function<void(std::optional<AgentProject>)> done) {
            if (!alive.isOver()) importProject(std::move(done));
        });
        thread_views::install(*window, workspace, toasts);
        if (CardView* card = window->card()) {
            card->setStoppedServerPages(
                [this, alive](const PageFailure& failure) {
                    return !alive.isOver() && workspace.devServers->stoppedServer(failure).has_value();
                },
                [this, alive](const TabPointer& tab, const PageFailure& failure) -> Gtk::Widget* {
                    auto stopped = alive.isOver() ? std::nullopt : workspace.devServers->stoppedServer(failure);
                    if (!stopped) return nullptr;
                    return Gtk::make_managed<LocalServerErrorView>(tab, *workspace.devServers, failure, *stopped,
                                                                  [](const std::string& folder) { desktop_folder::openTerminal(folder); });
                });
        }
        history_views::install(*window, workspace);
        projects_views::install(*window, workspace, [this, alive] {
            if (!alive.isOver()) importProject();
        });
        model->sendElementHandler = [this, alive](const TabPointer& tab, const PagePoint& point) {
            if (!alive.isOver()) workspace.composer().sendElement(tab, point);
        };
        std::weak_ptr<BrowserModel> compared = model;
        model->compareHandler = [this, alive, compared](const std::vector<std::string>& tabIDs) {
            auto browser = compared.lock();
            if (!alive.isOver() && browser) workspace.comparisons().compare(tabIDs, browser);
        };
    }
    std::weak_ptr<BrowserModel> weakModel = model;
    window->signal_map().connect([this, alive, weakModel] {
        auto shown = weakModel.lock();
        if (!alive.isOver() && shown) workspace.prepare(shown);
    });
    VeskWindow* shown = window.get();
    window->property_is_active().signal_changed().connect([this, alive, shown] {
        if (alive.isOver()) return;
        if (shown->is_active()) gallery.refresh();
        keyWindowEvents.keyWindowChanged.emit();
        windowActivityChanged();
    });
    if (options_.application) options_.application->add_window(*window);
    return window;
}

PageStripServices VeskAppDelegate::pageStripServices(ToastCenter& toasts) {
    PageStripServices services;
    HistoryModel* history = workspace.history.get();
    services.address.history = std::dynamic_pointer_cast<AddressHistory>(history->addressHistory);
    services.address.removeFromHistory = [history](const std::string& address) { return history->removeFromHistory(address); };
    services.address.toasts = &toasts;
    services.address.preferences = &preferences;
    services.address.focusPage = [](const TabPointer& tab) {
        if (GtkWidget* page = tab_pages::widgetOf(tab); page && gtk_widget_get_root(page) && gtk_widget_get_visible(page)) {
            gtk_widget_grab_focus(page);
        }
    };
    services.goForward = [](const TabPointer& tab) { tab_pages::goForward(tab); };
    services.openExternally = [](const std::string& url) { g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr); };
    return services;
}

void VeskAppDelegate::windowActivityChanged() {
    bool active = false;
    if (options_.application) {
        for (Gtk::Window* window : options_.application->get_windows()) active = active || window->is_active();
    }
    if (active == appActive_) return;
    appActive_ = active;
    if (active) {
        AppActivity::shared().becameActive.emit();
        defaultBrowser.refresh();
    } else {
        AppActivity::shared().resignedActive.emit();
    }
}

// Launch.

void VeskAppDelegate::willFinishLaunching() {
    endedUnexpectedly = runMarker.begin(::getpid(), now(), AppVersion::displayText(AppVersion::current()));
    std::thread([folder = supportOf(options_)] {
        try {
            private_files::secure(folder);
        } catch (const std::exception&) {
            // Permissions are tightened again at the next launch.
        }
    }).detach();
}

void VeskAppDelegate::didFinishLaunching() {
    launch_trace::mark("launching");
    EngineSuggestions::setUserAgent(web::web_configuration::userAgent());
    auto alive = life_.watch();
    VeskWindow::perform = [this, alive](VeskCommand command) { return !alive.isOver() && performWindowCommand(command); };
    // Screen readers hear announcements from the live status of the window the user is in.
    announcement::setSpeaker([this, alive](const std::string& text, int) {
        if (alive.isOver()) return;
        Gtk::Window* key = keyWindow();
        if (auto* root = key ? VeskWindowRoot::ofWindow(*key) : nullptr) root->announce(text);
    });
    menuBarObservation_ = workspace.hub().busyThreadIDs.observe([this] {
        menuBar.tasksAtWork.set(static_cast<int>(workspace.hub().busyThreadIDs.get().size()));
    });
    menuBar.tasksAtWork.set(static_cast<int>(workspace.hub().busyThreadIDs.get().size()));
    memoryMenu.bind(keyWindowEvents, [this, alive] { return !alive.isOver() && isPrivate(keyWindow()); });
    auto keyBrowserOf = [this, alive]() -> std::shared_ptr<BrowserModel> {
        return alive.isOver() ? nullptr : keyBrowser();
    };
    compactMenu.bind(keyWindowEvents, keyBrowserOf);
    layoutMenu.bind(keyWindowEvents, keyBrowserOf);
    reopenMenu.bind(
        keyWindowEvents, windows().closedWindows.changed(),
        [this, alive] { return alive.isOver() ? std::nullopt : windows().lastClosedAt(); },
        [this, alive] { return !alive.isOver() && isPrivate(keyWindow()); }, keyBrowserOf);

    bindComposer();
    bindPageMemory();
    bindDevServers();
    bool restoredPage = false;
    for (const auto& saved : session()->savedWindows()) {
        for (const auto& tab : saved.tabs) restoredPage = restoredPage || !tab.url.empty();
    }
    // Addresses handed in start loading before the front window is built around them.
    auto incoming = std::exchange(pendingIncoming, {});
    auto restored = windows().restore([&incoming](BrowserModel& front) {
        if (!incoming.empty()) openIncoming(front, incoming);
    });
    launch_trace::mark("windows restored");
    launched = true;

    const auto& readError = session()->readError();
    if (readError && !restored.empty()) {
        restored.front()->toasts->show(*readError, ToastCenter::Kind::error,
                                       ToastCenter::Icon::symbol("exclamationmark.circle"));
    } else if (endedUnexpectedly) {
        if (restoredPage) {
            frontToasts().show(kUnexpectedExit, ToastCenter::Kind::info,
                               ToastCenter::Icon::symbol("arrow.counterclockwise"));
        }
    }

    // Drawing the first window then overlaps the start of its page's load.
    windows().show(restored);
    launch_trace::mark("windows shown");
    followAgentTabs();
    reportStorageProblems();
    showUpdates();
    // The walk-through, after the first window's first frame. Not an idle: while anything animates
    // on a slow renderer, frames run back to back and an idle would wait behind them.
    auto presentAfterFrame = [this] { main_loop::soon(life_, [this] { presentOnboardingAtLaunch(); }); };
    if (windows().entries().empty()) {
        presentAfterFrame();
    } else {
        windows().entries().front()->window->add_tick_callback([presentAfterFrame](const Glib::RefPtr<Gdk::FrameClock>&) {
            presentAfterFrame();
            return false;
        });
    }
    afterFirstPage(windows().entries().empty() ? nullptr : windows().entries().front(), [this, alive] {
        if (alive.isOver()) return;
        launch_trace::mark("launch work");
        workspace.start();
        startUpdateChecks();
        launch_trace::mark("launch work started");
    });
}

void VeskAppDelegate::afterFirstPage(const BrowserWindows::EntryPointer& front, std::function<void()> work) {
    struct Pending {
        std::function<void()> work;
        sigc::connection loading;
    };
    auto pending = std::make_shared<Pending>(Pending{std::move(work), {}});
    auto runOnce = [pending] {
        if (!pending->work) return;
        pending->loading.disconnect();
        main_loop::soon(std::exchange(pending->work, nullptr));
    };
    // A window that never paints or a page that never finishes does not hold the work back for long.
    Glib::signal_timeout().connect_once(runOnce, kLaunchWorkWait);
    if (!front) return runOnce();
    std::weak_ptr<BrowserTab> page = front->model->active();
    // Posted from the tick, the work runs after the paint of the frame this tick starts.
    front->window->add_tick_callback([pending, runOnce, page](const Glib::RefPtr<Gdk::FrameClock>&) {
        launch_trace::mark("first frame");
        auto tab = page.lock();
        if (!tab || !tab->loading.get()) {
            runOnce();
        } else if (pending->work) {
            pending->loading = tab->loading.observe([runOnce, page] {
                auto loaded = page.lock();
                if (!loaded || !loaded->loading.get()) {
                    launch_trace::mark("first page loaded");
                    runOnce();
                }
            });
        }
        return false;
    });
}

void VeskAppDelegate::reportStorageProblems() {
    auto show = [this](const std::string& text) {
        frontToasts().show(text, ToastCenter::Kind::error, ToastCenter::Icon::symbol("exclamationmark.circle"));
    };
    if (!preferences.problem().empty()) show(preferences.problem());
    if (const auto& problem = SiteTrust::shared()->storageProblem()) show(*problem);
    // The workspace's errors show in the front window and are then cleared, so that the same
    // failure happening again shows again.
    auto showWorkspaceError = [this, show] {
        auto error = workspace.error.get();
        if (!error) return;
        show(*error);
        workspace.error.set(std::nullopt);
    };
    showWorkspaceError();
    storageObservation_ = workspace.error.observe(showWorkspaceError);
}

void VeskAppDelegate::followAgentTabs() {
    auto idsOf = [](const std::vector<BackgroundAgentTab>& tabs) {
        std::set<std::string> ids;
        for (const auto& tab : tabs) ids.insert(tab.id);
        return ids;
    };
    knownAgentTabs_ = idsOf(agentTabs->tabs.get());
    auto alive = life_.watch();
    agentTabsObservation_ = agentTabs->tabs.observe([this, alive, idsOf] {
        auto ids = idsOf(agentTabs->tabs.get());
        bool appeared = false;
        for (const auto& id : ids) appeared = appeared || !knownAgentTabs_.contains(id);
        knownAgentTabs_ = ids;
        if (!appeared || !launched || !windows().entries().empty()) return;
        main_loop::post([this, alive] {
            if (!alive.isOver() && windows().entries().empty()) windows().open(std::nullopt, false);
        });
    });
}

void VeskAppDelegate::showUpdates() {
    auto alive = life_.watch();
    updates.openPage = [this, alive](const std::string& page) {
        if (!alive.isOver()) frontWindowStep()->model->newTab(page);
    };
    updates.present = [this, alive](const UpdateChecker::State& state, UpdateChecker::Trigger) {
        if (!alive.isOver()) presentUpdate(state);
    };
}

void VeskAppDelegate::startUpdateChecks() {
    updates.checkWhenDue(UpdateChecker::Trigger::launch);
    updates.startDailyChecks(3600, AppActivity::shared().becameActive);
}

void VeskAppDelegate::presentUpdate(const UpdateChecker::State& state) {
    auto message = UpdateChecker::message(state);
    if (!message) return;
    using Kind = UpdateChecker::State::Kind;
    ToastCenter& toasts = frontToasts();
    if (state.kind == Kind::available) {
        auto alive = life_.watch();
        std::string page = state.offer.page;
        toasts.show(*message, ToastCenter::Kind::info, ToastCenter::Icon::symbol("arrow.down.circle"), "Download",
                    [this, alive, page] {
                        if (!alive.isOver() && updates.openPage) updates.openPage(page);
                    });
    } else if (state.kind == Kind::failed) {
        toasts.show(*message, ToastCenter::Kind::error, ToastCenter::Icon::symbol("exclamationmark.circle"));
    } else if (state.kind == Kind::upToDate) {
        toasts.show(*message, ToastCenter::Kind::info, ToastCenter::Icon::symbol("checkmark.circle"));
    }
}

void VeskAppDelegate::willTerminate() {
    if (launched) {
        windows().terminating = true;
        session()->save();
        session()->downloads()->saveNow();
    }
    updates.stopDailyChecks();
    if (importer_) importer_->shutdown();
    workspace.shutdown();
    runMarker.end(::getpid());
}

void VeskAppDelegate::shouldTerminate(std::function<void()> terminate) {
    int running = session()->downloads()->activeCount();
    if (privateWindows_) {
        for (const auto& entry : privateWindows_->entries()) running += entry->model->downloads()->activeCount();
    }
    if (running == 0) return terminate();
    auto alive = life_.watch();
    auto answer = [this, alive, terminate](bool quit) {
        if (quit && !alive.isOver()) stopDownloadsForQuit(terminate);
    };
    // This engine keeps nothing to resume from, so the question promises no Resume.
    std::string detail = "Quitting stops them.";
    if (askToQuit) return askToQuit(DownloadsModel::quitQuestion(running), detail, answer);
    auto* alert = new Gtk::MessageDialog(DownloadsModel::quitQuestion(running), false, Gtk::MessageType::QUESTION,
                                         Gtk::ButtonsType::NONE, true);
    alert->set_secondary_text(detail);
    alert->add_button("Quit", Gtk::ResponseType::ACCEPT);
    alert->add_button("Keep Downloading", Gtk::ResponseType::CANCEL);
    if (Gtk::Window* key = keyWindow()) alert->set_transient_for(*key);
    alert->signal_response().connect([alert, answer](int response) {
        alert->hide();
        answer(response == Gtk::ResponseType::ACCEPT);
        main_loop::post([alert] { delete alert; });
    });
    alert->present();
}

void VeskAppDelegate::stopDownloadsForQuit(std::function<void()> completion) {
    auto finished = std::make_shared<bool>(false);
    auto finish = [finished, completion] {
        if (std::exchange(*finished, true)) return;
        completion();
    };
    std::vector<std::shared_ptr<DownloadsModel>> privateLists;
    if (privateWindows_) {
        for (const auto& entry : privateWindows_->entries()) privateLists.push_back(entry->model->downloads());
    }
    auto pending = std::make_shared<std::size_t>(privateLists.size() + 1);
    auto groupDone = [pending, finish] {
        if (--*pending == 0) finish();
    };
    for (const auto& list : privateLists) list->cancelAll(groupDone);
    session()->downloads()->stopAllForQuit(groupDone);
    auto timeout = std::make_shared<OwnedTimer>();
    timeout->once(std::chrono::seconds(3), [timeout, finish]() mutable {
        finish();
        main_loop::post([timeout] {});
    });
}

// Windows.

Gtk::Window* VeskAppDelegate::keyWindow() const {
    return options_.application ? options_.application->get_active_window() : nullptr;
}

bool VeskAppDelegate::isPrivate(const Gtk::Window* window) {
    return window && privateWindows_ && privateWindows_->entry(window);
}

std::shared_ptr<BrowserModel> VeskAppDelegate::browserForKey(const Gtk::Window* window) {
    if (window) {
        if (auto found = privateWindows().entry(window)) return found->model;
        if (auto found = windows().entry(window)) return found->model;
    }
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
    workspace.focus(entry->model, entry->toasts.get());
    return entry;
}

std::shared_ptr<BrowserModel> VeskAppDelegate::frontBrowser() {
    if (auto found = privateWindows().entry(keyWindow())) return found->model;
    return frontWindowStep()->model;
}

ToastCenter& VeskAppDelegate::frontToasts() {
    const auto& entries = windows().entries();
    return entries.empty() ? windowlessToasts : *entries.front()->toasts;
}

// Commands.

bool VeskAppDelegate::performWindowCommand(VeskCommand command) {
    if (command == VeskCommand::stopLoading) {
        auto model = keyBrowser();
        TabPointer tab = model ? model->active() : nullptr;
        if (!model || model->surface.get() != BrowserSurface::browse || !tab || !tab->loading.get()) return false;
        tab->stopLoading();
        return true;
    }
    // Every other key runs its menu command, unless the menu has it disabled.
    if (!options_.application) return false;
    std::string name(vesk_command::rawValue(command));
    GAction* found = g_action_map_lookup_action(G_ACTION_MAP(options_.application->gobj()), name.c_str());
    if (!found || !g_action_get_enabled(found) || g_action_get_parameter_type(found)) return false;
    g_action_activate(found, nullptr);
    return true;
}

void VeskAppDelegate::newWindowCommand() {
    auto entry = windows().open(std::nullopt, true);
    workspace.focus(entry->model, entry->toasts.get());
}

void VeskAppDelegate::closeTabOrWindow(Gtk::Window* window) {
    if (!window) return;
    std::shared_ptr<BrowserModel> model;
    if (auto found = privateWindows().entry(window)) model = found->model;
    if (auto found = windows().entry(window)) model = found->model;
    if (!model) {
        window->close();
        return;
    }
    TabPointer tab = model->active();
    if (!tab) return;
    if (model->isLastTab(tab)) {
        window->close();
    } else {
        model->close(tab, false);
    }
}

void VeskAppDelegate::reopenClosedCommand(Gtk::Window* window) {
    if (auto found = privateWindows().entry(window)) {
        found->model->reopenClosedTab();
        return;
    }
    std::shared_ptr<BrowserModel> model;
    if (auto found = windows().entry(window)) {
        model = found->model;
    } else if (!windows().entries().empty()) {
        model = windows().entries().front()->model;
    }
    std::optional<Date> lastTab = model ? model->lastClosedTabAt() : std::nullopt;
    if (ReopenMenuState::reopensWindowRule(lastTab, windows().lastClosedAt())) {
        if (auto entry = windows().reopenLastClosed()) workspace.focus(entry->model, entry->toasts.get());
    } else if (model) {
        model->reopenClosedTab();
    }
}

void VeskAppDelegate::moveTabToNewWindowCommand(Gtk::Window* window) {
    if (isPrivate(window)) return;
    auto found = windows().entry(window);
    auto model = found ? found->model : browserForKey(nullptr);
    if (!model) return;
    if (auto entry = windows().moveToNewWindow(model->active(), model)) workspace.focus(entry->model, entry->toasts.get());
}

void VeskAppDelegate::sendTaskCommand() {
    frontWindowStep();
    workspace.composer().summon(ComposerModel::Origin::command());
}

void VeskAppDelegate::newThreadCommand() {
    frontWindowStep();
    workspace.targetThreadID.set(std::nullopt);
    workspace.composer().summon(ComposerModel::Origin::command());
}

void VeskAppDelegate::bindPageMemory() {
    auto alive = life_.watch();
    KeptPassagesModel& kept = *workspace.kept;
    kept.pageOf = [](BrowserTab& tab) -> std::shared_ptr<MemoryPage> {
        auto page = web::WebTab::of(tab);
        return page ? page->memoryPage() : nullptr;
    };
    kept.ink = [](bool dark) { return vesk_color::value(VeskColor::Token::ink, VeskAppearance{.dark = dark}); };
    kept.notify = [this, alive](const std::string& text) {
        if (!alive.isOver()) frontToasts().show(text, ToastCenter::Kind::info, ToastCenter::Icon::symbol("bookmark"));
    };
    kept.notifyUndo = [this, alive](const std::string& text, std::function<void()> undo) {
        if (alive.isOver()) return;
        frontToasts().show(text, ToastCenter::Kind::undo, ToastCenter::Icon::symbol("bookmark"), "Undo", undo, undo);
    };
    SinceVisitModel& since = *workspace.since;
    since.pageOf = kept.pageOf;
    // Measured as the chip draws its label: 11.5 pt medium with tabular digits.
    since.labelFits = [](const std::string& label) {
        return std::ceil(vesk_text_scale::width(label, 11.5, Pango::Weight::MEDIUM)) <= AddressChipLabel::kSymbolLabelLimit;
    };
    memoryMenu.hasNewParts.set(since.activeHasNewParts.get());
    sinceObservation_ = since.activeHasNewParts.observe([this, alive] {
        if (!alive.isOver()) memoryMenu.hasNewParts.set(workspace.since->activeHasNewParts.get());
    });
    since.freshColour = [](bool dark) { return vesk_color::value(VeskColor::Token::focus, VeskAppearance{.dark = dark}); };
    since.reduceMotion = [] {
        gboolean animations = TRUE;
        if (GtkSettings* settings = gtk_settings_get_default()) g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
        return !animations;
    };
    since.notifyUndo = [this, alive](const std::string& text, std::function<void()> undo) {
        if (alive.isOver()) return;
        frontToasts().show(text, ToastCenter::Kind::undo, ToastCenter::Icon::symbol("clock.arrow.circlepath"), "Undo", undo, undo);
    };
    AddressChip::setSection(AddressChipFact::Kind::keptPassages,
                            [this, alive](const AddressChipFact&, const TabPointer& tab, std::function<void()> close) -> Gtk::Widget* {
                                if (alive.isOver() || !tab) return nullptr;
                                return Gtk::make_managed<KeptSection>(*workspace.kept, tab, std::move(close));
                            });
    AddressChip::setSection(AddressChipFact::Kind::sinceVisit,
                            [this, alive](const AddressChipFact&, const TabPointer& tab, std::function<void()> close) -> Gtk::Widget* {
                                if (alive.isOver() || !tab) return nullptr;
                                // The settings window opens on its agents pane.
                                auto settings = [this] {
                                    workspace.preferences.set<std::string>("VeskSettingsPane", "agents");
                                    if (options_.application) options_.application->activate_action("settings");
                                };
                                return Gtk::make_managed<SinceSection>(*workspace.since, tab, std::move(close), settings);
                            });
}

DevServerActions VeskAppDelegate::devServerActions() {
    auto alive = life_.watch();
    return {
        .sendTask =
            [this, alive](const AgentProject& project) {
                if (alive.isOver()) return;
                workspace.composer().summon(ComposerModel::Origin::command(), BrowserSurface::browse);
                workspace.composer().choose(project);
            },
        .openTerminal =
            [](const std::string& folder) {
                AgentProject project;
                project.path = folder;
                WorkspaceModel::openInTerminal(project);
            },
        .showInFiles = [](const std::string& folder) { desktop_folder::showInFiles(folder); },
        .copied =
            [this, alive] {
                if (!alive.isOver()) frontToasts().show("Copied URL", ToastCenter::Kind::info, ToastCenter::Icon::symbol("doc.on.doc"));
            },
    };
}

void VeskAppDelegate::bindDevServers() {
    auto alive = life_.watch();
    AddressChip::setSection(AddressChipFact::Kind::devServer,
                            [this, alive](const AddressChipFact&, const TabPointer& tab, std::function<void()> close) -> Gtk::Widget* {
                                if (alive.isOver() || !tab) return nullptr;
                                DevServers& servers = *workspace.devServers;
                                auto server = servers.server(tab->url.get());
                                if (!server) return nullptr;
                                return Gtk::make_managed<DevServerChipSection>(*server, servers.project(*server), tab->url.get(),
                                                                               std::move(close), devServerActions(),
                                                                               servers.home);
                            });
}

void VeskAppDelegate::bindComposer() {
    auto alive = life_.watch();
    ComposerModel& composer = workspace.composer();
    if (options_.application) composer.focusKeeper = std::make_shared<GtkFocusKeeper>(options_.application->gobj());
    composer.reduceMotion = [] {
        gboolean animations = TRUE;
        if (GtkSettings* settings = gtk_settings_get_default()) g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
        return !animations;
    };
    composer.picker->pageFor = [](BrowserTab& tab) -> std::shared_ptr<PointPage> {
        auto web = web::WebTab::of(tab);
        return web && web->view() ? std::make_shared<web::WebPointPage>(web->view(), web->pageHighlighter()) : nullptr;
    };
    composer.picker->overlayFor = [](BrowserTab& tab) -> std::shared_ptr<PointOverlay> {
        auto web = web::WebTab::of(tab);
        return web && web->view() ? std::make_shared<ViewPointOverlay>(web->view()) : nullptr;
    };

    auto& notifications = TaskNotifications::shared();
    notifications.bind(workspace.hub(), [this, alive](const AgentThread& thread) {
        return alive.isOver() ? std::string() : workspace.destinationName(thread);
    });
    auto openThread = [this, alive](const std::string& threadID, bool focusReply) {
        if (alive.isOver()) return;
        auto entry = frontWindowStep();
        if (entry && entry->window) entry->window->present();
        if (entry) workspace.focus(entry->model, entry->toasts.get());
        workspace.showThread(threadID, focusReply);
    };
    notifications.openThread = [openThread](const std::string& threadID) { openThread(threadID, false); };
    notifications.answer = [openThread](const std::string& threadID) { openThread(threadID, true); };
    notifications.isAppActive = [this, alive] { return !alive.isOver() && appActive_; };
    if (!options_.application) return;
    for (auto [name, answers] : {std::pair{TaskNotifications::kOpenThreadAction, false},
                                 std::pair{TaskNotifications::kAnswerThreadAction, true}}) {
        auto action = Gio::SimpleAction::create(name, Glib::VariantType("s"));
        action->signal_activate().connect([answers](const Glib::VariantBase& parameter) {
            auto id = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
            TaskNotifications::shared().respond(id, answers);
        });
        options_.application->add_action(action);
    }
}

bool VeskAppDelegate::inProjects() {
    auto model = keyBrowser();
    return model && model->mode() == BrowsingMode::normal && model->surface.get() == BrowserSurface::projects;
}

void VeskAppDelegate::showProjects(ProjectsScreenState::Mode mode) {
    frontWindowStep()->model->setSurface(BrowserSurface::projects);
    workspace.projectsScreen.mode.set(mode);
}

void VeskAppDelegate::zoomCommand(int step) {
    if (inProjects()) {
        using Kind = ProjectsScreenState::ZoomCommand::Kind;
        workspace.projectsScreen.requestZoom({step > 0 ? Kind::zoomIn : step < 0 ? Kind::zoomOut : Kind::fit, 1.0});
        return;
    }
    auto model = keyBrowser();
    TabPointer tab = model ? model->zoomTarget() : nullptr;
    if (!tab) return;
    if (step == 0) tab->setZoom(1.0);
    else tab->stepZoom(step);
}

void VeskAppDelegate::findCommand() {
    if (inProjects()) return workspace.projectsScreen.findFocus.set(newUUID());
    // With no browser window key (Settings, say), the front normal window comes forward, or a new one.
    frontBrowser()->showFindBar();
}

void VeskAppDelegate::findAgainCommand(bool backwards) {
    if (inProjects()) return workspace.projectsScreen.findFocus.set(newUUID());
    if (auto model = keyBrowser()) model->findAgain(backwards);
}

void VeskAppDelegate::aboutCommand() { brandWindows.showAbout(gallery.painting(), options_.application); }

void VeskAppDelegate::checkForUpdatesCommand() {
    frontWindowStep();
    updates.checkNow();
}

void VeskAppDelegate::openSitePage(const std::string& page) {
    frontWindowStep()->model->newTab(update_feed::Site{}.homePage + page);
}

namespace {

void chooseFolderWithDesktop(Gtk::Window* window, std::function<void(std::optional<std::string>)> done) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        nullptr, window ? window->gobj() : nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "Add Folder", nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    auto* answer = new std::function<void(std::optional<std::string>)>(std::move(done));
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                         std::unique_ptr<std::function<void(std::optional<std::string>)>> answered(
                             static_cast<std::function<void(std::optional<std::string>)>*>(data));
                         std::optional<std::string> folder;
                         if (GFile* file = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)) : nullptr) {
                             if (char* path = g_file_get_path(file)) {
                                 folder = path;
                                 g_free(path);
                             }
                             g_object_unref(file);
                         }
                         g_object_unref(dialog);
                         (*answered)(folder);
                     }),
                     answer);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

void VeskAppDelegate::importProject(std::function<void(std::optional<AgentProject>)> done) {
    auto choose = options_.chooseFolder ? options_.chooseFolder : chooseFolderWithDesktop;
    auto alive = life_.watch();
    choose(keyWindow(), [this, alive, done = std::move(done)](std::optional<std::string> folder) {
        if (alive.isOver()) return;
        // Cancelling leaves everything as it was.
        std::optional<AgentProject> project = folder ? workspace.importProject(*folder) : std::nullopt;
        if (done) done(project);
    });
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

void VeskAppDelegate::open(const std::vector<std::string>& urls) {
    if (!launched) {
        pendingIncoming.insert(pendingIncoming.end(), urls.begin(), urls.end());
        return;
    }
    openIncoming(*frontWindowStep()->model, urls);
}

void VeskAppDelegate::reopen() { frontWindowStep(); }

}  // namespace vesk
