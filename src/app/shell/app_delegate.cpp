#include "app/shell/app_delegate.h"

#include <thread>

#include <glib.h>
#include <glibmm/main.h>
#include <unistd.h>

#include "app/shell/tab_pages.h"
#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/files/library_paths.h"
#include "core/files/private_files.h"
#include "core/release/app_version.h"
#include "core/release/update_feed.h"
#include "core/workspace/open_incoming.h"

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
    return std::string("vesk.desktop");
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
          .startsLibrary = options.startsLibrary}),
      runMarker(supportOf(options)),
      defaultBrowser(makeDesktopRegistry(), desktopIdentifier()),
      updates(installedVersion(), update_feed::Site{}, preferences, UpdateChecker::systemVersion(), &vesk::now,
              options.fetch),
      gallery(preferences),
      options_(std::move(options)) {}

VeskAppDelegate::~VeskAppDelegate() {
    *alive_ = false;
    agentTabsObservation_.disconnect();
    menuBarObservation_.disconnect();
    VeskWindow::perform = nullptr;
}

std::shared_ptr<BrowserSession> VeskAppDelegate::session() {
    if (!session_) session_ = options_.session ? options_.session : BrowserSession::load();
    return session_;
}

BrowserWindows& VeskAppDelegate::windows() {
    if (windows_) return *windows_;
    std::weak_ptr<bool> alive = alive_;
    windows_ = std::make_unique<BrowserWindows>(
        session(), preferences, tab_pages::normalPages(), tab_pages::normalIcons(),
        [this, alive](std::shared_ptr<BrowserModel> model, ToastCenter& toasts) {
            return alive.expired() ? nullptr : makeBrowserWindow(std::move(model), toasts);
        });
    windows_->onOpen = [this, alive](const std::vector<BrowserWindows::EntryPointer>& entries) {
        if (alive.expired()) return;
        std::vector<std::shared_ptr<BrowserModel>> models;
        for (const auto& entry : entries) models.push_back(entry->model);
        workspace.connect(models);
    };
    windows_->onFront = [this, alive](const BrowserWindows::EntryPointer& entry) {
        if (!alive.expired()) workspace.focus(entry->model, entry->toasts.get());
    };
    windows_->onClose = [this, alive](const BrowserWindows::EntryPointer& entry, const BrowserWindows::EntryPointer& next) {
        if (!alive.expired()) workspace.disconnect(entry->model, next ? next->model : nullptr);
    };
    return *windows_;
}

PrivateWindows& VeskAppDelegate::privateWindows() {
    if (!privateWindows_) {
        std::weak_ptr<bool> alive = alive_;
        privateWindows_ = std::make_unique<PrivateWindows>(
            session(), preferences, [this, alive](std::shared_ptr<BrowserModel> model, ToastCenter& toasts) {
                return alive.expired() ? nullptr : makeBrowserWindow(std::move(model), toasts);
            });
    }
    return *privateWindows_;
}

std::unique_ptr<VeskWindow> VeskAppDelegate::makeBrowserWindow(std::shared_ptr<BrowserModel> model, ToastCenter& toasts) {
    auto window = std::make_unique<VeskWindow>(model, toasts);
    ToastCenter* center = &toasts;
    window->undoHandler = [center] { return center->undoLatest(); };
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<BrowserModel> weakModel = model;
    window->signal_map().connect([this, alive, weakModel] {
        auto shown = weakModel.lock();
        if (!alive.expired() && shown) workspace.prepare(shown);
    });
    VeskWindow* shown = window.get();
    window->property_is_active().signal_changed().connect([this, alive, shown] {
        if (alive.expired()) return;
        if (shown->is_active()) gallery.refresh();
        keyWindowEvents.keyWindowChanged.emit();
        windowActivityChanged();
    });
    if (options_.application) options_.application->add_window(*window);
    return window;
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
    std::weak_ptr<bool> alive = alive_;
    VeskWindow::perform = [this, alive](VeskCommand command) { return !alive.expired() && performWindowCommand(command); };
    menuBarObservation_ = workspace.hub().busyThreadIDs.observe([this] {
        menuBar.tasksAtWork.set(static_cast<int>(workspace.hub().busyThreadIDs.get().size()));
    });
    menuBar.tasksAtWork.set(static_cast<int>(workspace.hub().busyThreadIDs.get().size()));
    memoryMenu.bind(keyWindowEvents, [this, alive] { return !alive.expired() && isPrivate(keyWindow()); });
    auto keyBrowserOf = [this, alive]() -> std::shared_ptr<BrowserModel> {
        return alive.expired() ? nullptr : keyBrowser();
    };
    compactMenu.bind(keyWindowEvents, keyBrowserOf);
    layoutMenu.bind(keyWindowEvents, keyBrowserOf);
    reopenMenu.bind(
        keyWindowEvents, windows().closedWindows.changed(),
        [this, alive] { return alive.expired() ? std::nullopt : windows().lastClosedAt(); },
        [this, alive] { return !alive.expired() && isPrivate(keyWindow()); }, keyBrowserOf);

    auto restored = windows().restore();
    launched = true;

    const auto& readError = session()->readError();
    if (readError && !restored.empty()) {
        restored.front()->toasts->show(*readError, ToastCenter::Kind::error,
                                       ToastCenter::Icon::symbol("exclamationmark.circle"));
    } else if (endedUnexpectedly) {
        bool hasPage = false;
        for (const auto& entry : restored) {
            for (const auto& tab : entry->model->orderedTabs()) hasPage = hasPage || !tab->url.get().empty();
        }
        if (hasPage) {
            frontToasts().show(kUnexpectedExit, ToastCenter::Kind::info,
                               ToastCenter::Icon::symbol("arrow.counterclockwise"));
        }
    }

    if (!pendingIncoming.empty()) {
        auto urls = std::exchange(pendingIncoming, {});
        if (!windows().entries().empty()) openIncoming(*windows().entries().front()->model, urls);
    }
    followAgentTabs();
    showUpdates();
    afterFirstFrame(windows().entries().empty() ? nullptr : windows().entries().front()->window.get(), [this, alive] {
        if (alive.expired()) return;
        workspace.start();
        startUpdateChecks();
    });
}

void VeskAppDelegate::afterFirstFrame(Gtk::Window* window, std::function<void()> work) {
    auto pending = std::make_shared<std::function<void()>>(std::move(work));
    auto runOnce = [pending] {
        if (!*pending) return;
        Glib::signal_idle().connect_once(std::exchange(*pending, nullptr), Glib::PRIORITY_LOW);
    };
    // A window that never paints (hidden, minimised) does not hold the work back for long.
    Glib::signal_timeout().connect_once(runOnce, kFirstFrameWait);
    if (!window) return runOnce();
    // The idle source's low priority puts the work after the paint of the frame this tick starts.
    window->add_tick_callback([runOnce](const Glib::RefPtr<Gdk::FrameClock>&) {
        runOnce();
        return false;
    });
}

void VeskAppDelegate::followAgentTabs() {
    auto idsOf = [](const std::vector<BackgroundAgentTab>& tabs) {
        std::set<std::string> ids;
        for (const auto& tab : tabs) ids.insert(tab.id);
        return ids;
    };
    knownAgentTabs_ = idsOf(agentTabs->tabs.get());
    std::weak_ptr<bool> alive = alive_;
    agentTabsObservation_ = agentTabs->tabs.observe([this, alive, idsOf] {
        auto ids = idsOf(agentTabs->tabs.get());
        bool appeared = false;
        for (const auto& id : ids) appeared = appeared || !knownAgentTabs_.contains(id);
        knownAgentTabs_ = ids;
        if (!appeared || !launched || !windows().entries().empty()) return;
        main_loop::post([this, alive] {
            if (!alive.expired() && windows().entries().empty()) windows().open(std::nullopt, false);
        });
    });
}

void VeskAppDelegate::showUpdates() {
    std::weak_ptr<bool> alive = alive_;
    updates.openPage = [this, alive](const std::string& page) {
        if (!alive.expired()) frontWindowStep()->model->newTab(page);
    };
    updates.present = [this, alive](const UpdateChecker::State& state, UpdateChecker::Trigger) {
        if (!alive.expired()) presentUpdate(state);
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
        std::weak_ptr<bool> alive = alive_;
        std::string page = state.offer.page;
        toasts.show(*message, ToastCenter::Kind::info, ToastCenter::Icon::symbol("arrow.down.circle"), "Download",
                    [this, alive, page] {
                        if (!alive.expired() && updates.openPage) updates.openPage(page);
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
    }
    updates.stopDailyChecks();
    workspace.shutdown();
    runMarker.end(::getpid());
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
    auto model = keyBrowser();
    if (!model) return false;
    TabPointer tab = model->active();
    switch (command) {
        case VeskCommand::reloadIgnoringCache:
            if (tab) tab->reloadIgnoringCache();
            return true;
        case VeskCommand::stopLoading:
            if (model->surface.get() != BrowserSurface::browse || !tab || !tab->loading.get()) return false;
            tab->stopLoading();
            return true;
        case VeskCommand::nextTab:
            model->selectRelative(1);
            return true;
        case VeskCommand::previousTab:
            model->selectRelative(-1);
            return true;
        case VeskCommand::zoomIn:
            zoomCommand(1);
            return true;
        case VeskCommand::webInspector:
            tab_pages::showInspector(tab_pages::pageForCommands(*model));
            return true;
        default:
            return false;
    }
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

void VeskAppDelegate::sendTaskCommand() { frontWindowStep(); }

void VeskAppDelegate::newThreadCommand() {
    frontWindowStep();
    workspace.targetThreadID.set(std::nullopt);
}

void VeskAppDelegate::zoomCommand(int step) {
    auto model = keyBrowser();
    TabPointer tab = model ? model->zoomTarget() : nullptr;
    if (!tab) return;
    if (step == 0) tab->setZoom(1.0);
    else tab->stepZoom(step);
}

void VeskAppDelegate::findCommand() {
    if (auto model = keyBrowser()) model->showFindBar();
}

void VeskAppDelegate::findAgainCommand(bool backwards) {
    if (auto model = keyBrowser()) model->findAgain(backwards);
}

void VeskAppDelegate::aboutCommand() { brandWindows.showAbout(gallery.painting()); }

void VeskAppDelegate::checkForUpdatesCommand() {
    frontWindowStep();
    updates.checkNow();
}

void VeskAppDelegate::openSitePage(const std::string& page) {
    frontWindowStep()->model->newTab(update_feed::Site{}.homePage + page);
}

void VeskAppDelegate::open(const std::vector<std::string>& urls) {
    if (!launched) {
        pendingIncoming.insert(pendingIncoming.end(), urls.begin(), urls.end());
        return;
    }
    openIncoming(*frontWindowStep()->model, urls);
}

void VeskAppDelegate::reopen() {
    bool visible = false;
    for (const auto& entry : windows().entries()) visible = visible || entry->window->get_visible();
    if (!visible) frontWindowStep();
}

}  // namespace vesk
