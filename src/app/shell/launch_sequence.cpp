#include "app/shell/launch_sequence.h"

#include <thread>

#include <unistd.h>

#include "app/shell/app_delegate.h"
#include "app/shell/composer_views.h"
#include "app/shell/dev_server_chip.h"
#include "app/shell/memory_views.h"
#include "app/shell/site_notification_views.h"
#include "app/shell/spelling_views.h"
#include "app/shell/storage_problems.h"
#include "app/shell/tab_pages.h"
#include "app/shell/update_views.h"
#include "app/shell/vesk_application.h"
#include "core/base/launch_trace.h"
#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "core/files/private_files.h"
#include "core/onboardingscreen/onboarding_model.h"
#include "core/release/app_version.h"
#include "core/search/search_suggestions.h"
#include "core/toasts/announcement.h"
#include "core/workspace/open_incoming.h"
#include "ui/design/frame_tick.h"
#include "ui/design/window_root.h"
#include "web/notifications/site_notifications.h"
#include "web/page/web_configuration.h"

namespace vesk::launch_sequence {

void startShownPage(BrowserModel& front) {
    // As the window's page host does when it first shows the selected tab.
    auto tab = front.active();
    if (tab && tab->showsPage()) tab->materialize(true);
}

void afterFirstPage(const BrowserWindows::EntryPointer& front, std::function<void()> work) {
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
    main_loop::after(std::chrono::milliseconds(kLaunchWorkWait), runOnce);
    if (!front) return runOnce();
    std::weak_ptr<BrowserTab> page = front->model->active();
    // Posted from the tick, the work runs after the paint of the frame this tick starts.
    FrameTick::once(*front->window, [pending, runOnce, page] {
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
    });
}

}  // namespace vesk::launch_sequence

namespace vesk {

void VeskAppDelegate::startup() {
    // Every window shows the icon installed under the application's id.
    Gtk::Window::set_default_icon_name(VeskApplication::kIdentifier);
    endedUnexpectedly_ = runMarker_.begin(::getpid(), now(), AppVersion::displayText(AppVersion::current()));
    std::thread([folder = supportFolder()] {
        try {
            private_files::secure(folder);
        } catch (const std::exception&) {
            // Permissions are tightened again at the next launch.
        }
    }).detach();
}

void VeskAppDelegate::activate() {
    launch_trace::mark("launching");
    EngineSuggestions::setUserAgent(web::web_configuration::userAgent());
    auto alive = life_.watch();
    VeskWindow::perform = [this, alive](VeskCommand command) { return !alive.isOver() && performWindowCommand(command); };
    // Screen readers hear announcements from the live status of the window the user is in.
    announcement::setSpeaker(alive.guard([this](const std::string& text, int) {
        Gtk::Window* key = keyWindow();
        if (auto* root = key ? VeskWindowRoot::ofWindow(*key) : nullptr) root->announce(text);
    }));
    // The scan of the dev servers a restored local page asks for waits for the launch's work.
    workspace_.devServers().holdScans();
    bool restoredPage = false;
    for (const auto& saved : session()->savedWindows()) {
        for (const auto& tab : saved.tabs) restoredPage = restoredPage || !tab.url.empty();
    }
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
    observations_ += workspace_.hub().busyThreadIDs.observe(
        [this] { menuBar_.tasksAtWork.set(static_cast<int>(workspace_.hub().busyThreadIDs.get().size())); });
    menuBar_.tasksAtWork.set(static_cast<int>(workspace_.hub().busyThreadIDs.get().size()));
    memoryMenu_.bind(keyWindowEvents_, [this, alive] { return !alive.isOver() && isPrivate(keyWindow()); });
    auto keyBrowserOf = [this, alive]() -> std::shared_ptr<BrowserModel> {
        return alive.isOver() ? nullptr : keyBrowser();
    };
    compactMenu_.bind(keyWindowEvents_, keyBrowserOf);
    layoutMenu_.bind(keyWindowEvents_, keyBrowserOf);
    splitMenu_.bind(keyWindowEvents_, keyBrowserOf);
    reopenMenu_.bind(
        keyWindowEvents_, windows().closedWindows.changed(),
        [this, alive] { return alive.isOver() ? std::nullopt : windows().lastClosedAt(); },
        [this, alive] { return !alive.isOver() && isPrivate(keyWindow()); }, keyBrowserOf);

    composer_views::bind({workspace_, *this, options_.application, appActive_}, life_);
    memory_views::bind(
        {workspace_.kept(), workspace_.since(), memoryMenu_, workspace_.preferences(), options_.application, *this},
        life_, observations_);
    dev_server_chip::bind({workspace_.devServers(), workspace_.composer(), *this}, life_);
    auto restored = windows().restore();
    launch_trace::mark("windows restored");
    launched_ = true;

    const auto& readError = session()->readError();
    if (readError && !restored.empty()) {
        restored.front()->toasts->show(*readError, ToastCenter::Kind::error,
                                       ToastCenter::Icon::symbol("exclamationmark.circle"));
    } else if (endedUnexpectedly_) {
        if (restoredPage) {
            frontToasts().show(launch_sequence::kUnexpectedExit, ToastCenter::Kind::info,
                               ToastCenter::Icon::symbol("arrow.counterclockwise"));
        }
    }

    // Drawing the first window then overlaps the start of its page's load.
    windows().show(restored);
    launch_trace::mark("windows shown");
    followAgentTabs();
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

void VeskAppDelegate::followAgentTabs() {
    auto idsOf = [](const std::vector<BackgroundAgentTab>& tabs) {
        std::set<std::string> ids;
        for (const auto& tab : tabs) ids.insert(tab.id);
        return ids;
    };
    knownAgentTabs_ = idsOf(agentTabs_->tabs.get());
    auto alive = life_.watch();
    observations_ += agentTabs_->tabs.observe([this, alive, idsOf] {
        auto ids = idsOf(agentTabs_->tabs.get());
        bool appeared = false;
        for (const auto& id : ids) appeared = appeared || !knownAgentTabs_.contains(id);
        knownAgentTabs_ = ids;
        if (!appeared || !launched_ || !windows().entries().empty()) return;
        main_loop::post([this, alive] {
            if (!alive.isOver() && windows().entries().empty()) windows().open(std::nullopt, false);
        });
    });
}

void VeskAppDelegate::presentOnboardingAtLaunch() {
    if (auto plan = onboarding_launch::plan(OnboardingRecord{preferences_})) presentOnboarding(*plan, OnboardingRecord{preferences_});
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

}  // namespace vesk
