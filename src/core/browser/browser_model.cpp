#include "core/browser/browser_model.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/files/preferences.h"
#include "core/pagezoom/site_zoom.h"

namespace vesk {
namespace {

constexpr auto kRevisionDelay = std::chrono::milliseconds(50);
constexpr double kLongestStretch = 1800;

std::optional<TabLayout> layoutNamed(const std::string& text) {
    if (text == "vertical") return TabLayout::vertical;
    if (text == "horizontal") return TabLayout::horizontal;
    return std::nullopt;
}

}  // namespace

std::string rawValue(TabLayout layout) { return layout == TabLayout::horizontal ? "horizontal" : "vertical"; }

AppActivity& AppActivity::shared() {
    static AppActivity activity;
    return activity;
}

// Construction.

std::shared_ptr<BrowserModel> BrowserModel::make(Options options) {
    std::shared_ptr<BrowserModel> model(new BrowserModel(options));
    model->start(options);
    return model;
}

std::shared_ptr<BrowserModel> BrowserModel::makePrivate(const std::shared_ptr<BrowserSession>& session, Preferences* preferences,
                                                       std::optional<TabLayout> tabLayout, bool wallVisible,
                                                       PageViewMaker pageViews,
                                                       std::function<SiteIconPointer(const std::string& url)> cachedIcons) {
    Options options;
    options.file = session->file();
    options.preferences = preferences;
    options.mode = BrowsingMode::private_;
    options.session = session;
    options.pageViews = std::move(pageViews);
    options.cachedIcons = std::move(cachedIcons);
    auto model = make(std::move(options));
    if (tabLayout) model->setTabLayout(*tabLayout);
    model->setSidebarVisible(wallVisible);
    return model;
}

BrowserModel::BrowserModel(Options& options)
    : focusAddress(newUUID()),
      focusStart(newUUID()),
      mode_(options.mode),
      siteTrust_(options.mode == BrowsingMode::normal ? SiteTrust::shared()
                                                      : std::make_shared<SiteTrust>(SiteTrust::shared())),
      preferences_(options.preferences ? options.preferences : &Preferences::shared()),
      siteZoom_(std::make_shared<SiteZoom>(*preferences_, options.mode == BrowsingMode::normal)),
      permissionPrompts_(std::move(options.permissionPrompts)),
      pageViews_(std::move(options.pageViews)),
      cachedIcons_(std::move(options.cachedIcons)) {
    mediaClock = [] { return static_cast<double>(g_get_monotonic_time()) / 1e6; };
}

BrowserModel::~BrowserModel() { links_.cut(); }

void BrowserModel::start(Options& options) {
    TabLayout preferredLayout = preferences_->get<std::string>("VeskTabLayout", "") == "horizontal" ? TabLayout::horizontal : TabLayout::vertical;
    SessionFile file = options.file ? *options.file : options.session ? options.session->file() : SessionFile::standard();

    std::optional<SavedWindow> saved;
    bool ownSession = false;
    if (mode_ == BrowsingMode::normal) {
        if (options.session) {
            session_ = options.session;
            saved = options.restoring;
        } else {
            session_ = BrowserSession::load(file);
            ownSession = true;
            storageError.set(session_->readError());
            saved = options.restoring;
            if (!saved && !session_->savedWindows().empty()) saved = session_->savedWindows().front();
        }
    } else {
        session_ = options.session;
        if (!session_) session_ = BrowserSession::make(BrowserSession::Contents{.file = file, .saves = false});
    }
    if (mode_ == BrowsingMode::normal) {
        downloads_ = session_->downloads();
        permissions_ = session_->permissions();
    } else {
        permissions_ = PermissionStore::make(std::nullopt, session_->permissions());
        downloads_ = DownloadsModel::make(std::nullopt, *preferences_, std::nullopt);
        std::weak_ptr<BrowserModel> weak = weak_from_this();
        downloads_->onFailure = [weak](DownloadItem& item, const std::string& message) {
            if (auto self = weak.lock()) self->downloadDidFail(item.tabID, item.filename.get(), message);
        };
    }

    if (!permissionPrompts_) permissionPrompts_ = PermissionPromptQueue::make(permissions_);
    permissionPrompts_->setWindow(std::weak_ptr<PermissionPromptWindow>(shared_from_this()));

    const std::optional<TabLayout> savedLayout = saved && saved->tabLayout ? layoutNamed(*saved->tabLayout) : std::nullopt;
    tabLayout.set(savedLayout.value_or(preferredLayout));
    sidebarVisible.set(saved && saved->wallVisible ? *saved->wallVisible : true);
    wallWidth.set(saved ? saved->wallWidth : std::nullopt);
    windowID_ = saved ? saved->id : newUUID();

    bookmarks.set(session_->bookmarks.get());
    bookmarkFolders.set(session_->bookmarkFolders.get());
    bookmarkPlaces.set(session_->bookmarkPlaces.get());
    foldedGroups.set(session_->folded.get());

    if (saved) {
        std::vector<TabPointer> restored;
        for (const auto& record : saved->tabs) restored.push_back(std::make_shared<BrowserTab>(record));
        tabs.set(std::move(restored));
        raiseLayout();
        manualGroups.set(validGroups(saved->groups.value_or(std::vector<ManualTabGroup>{}), tabs.get()));
        raiseLayout();
        splits.set(validSplits(saved->splits.value_or(std::vector<TabSplit>{})));
        std::optional<std::string> selection;
        if (saved->selected && tab(*saved->selected)) {
            selection = saved->selected;
        } else if (!tabs.get().empty()) {
            selection = tabs.get().front()->id();
        }
        setSelected(selection);
        lastPersonalSelection = selected.get();
        lastFrame = saved->frame;
    }

    std::weak_ptr<BrowserModel> weak = weak_from_this();
    links_ += session_->bookmarks.observe([weak] {
        if (auto self = weak.lock()) self->bookmarks.set(self->session_->bookmarks.get());
    });
    links_ += session_->bookmarkFolders.observe([weak] {
        if (auto self = weak.lock()) self->bookmarkFolders.set(self->session_->bookmarkFolders.get());
    });
    links_ += session_->bookmarkPlaces.observe([weak] {
        if (auto self = weak.lock()) self->bookmarkPlaces.set(self->session_->bookmarkPlaces.get());
    });
    links_ += session_->folded.observe([weak] {
        if (auto self = weak.lock()) self->foldedGroups.set(self->session_->folded.get());
    });

    if (ownSession) {
        session_->windows = [weak] {
            auto self = weak.lock();
            return self ? std::vector<SavedWindow>{self->windowSnapshot()} : std::vector<SavedWindow>{};
        };
        session_->reportStorageError = [weak](const std::optional<std::string>& text) {
            if (auto self = weak.lock()) self->storageError.set(text);
        };
    }

    for (const auto& each : tabs.get()) connect(each);
    if (tabs.get().empty()) appendEmptyTab();
    updateSelectionFlags(false);
    observeAppActivity();
    updateForeground();
}

// Derived lists.

TabPointer BrowserModel::tab(const std::string& id) const {
    for (const auto& each : tabs.get()) {
        if (each->id() == id) return each;
    }
    return nullptr;
}

TabPointer BrowserModel::active() const { return selected.get() ? tab(*selected.get()) : nullptr; }

std::set<std::string> BrowserModel::groupedTabIDs() const {
    std::set<std::string> ids;
    for (const auto& group : manualGroups.get()) ids.insert(group.tabIDs.begin(), group.tabIDs.end());
    return ids;
}

std::vector<TabPointer> BrowserModel::pinnedTabs() const {
    std::vector<TabPointer> out;
    for (const auto& each : tabs.get()) {
        if (each->pinned.get()) out.push_back(each);
    }
    return out;
}

std::vector<TabPointer> BrowserModel::looseTabs() const {
    const auto grouped = groupedTabIDs();
    std::vector<TabPointer> out;
    for (const auto& each : tabs.get()) {
        if (!each->pinned.get() && !grouped.contains(each->id())) out.push_back(each);
    }
    return out;
}

std::vector<TabPointer> BrowserModel::orderedTabs() const {
    std::vector<TabPointer> out = pinnedTabs();
    for (const auto& each : looseTabs()) out.push_back(each);
    std::unordered_map<std::string, TabPointer> byID;
    for (const auto& each : tabs.get()) byID.emplace(each->id(), each);
    for (const auto& group : manualGroups.get()) {
        for (const auto& id : group.tabIDs) {
            if (auto found = byID.find(id); found != byID.end()) out.push_back(found->second);
        }
    }
    return out;
}

std::vector<TabPointer> BrowserModel::visibleTabs() const {
    const auto grouped = groupedTabIDs();
    std::vector<TabPointer> out;
    for (const auto& each : orderedTabs()) {
        if (!each->isEmptyStartTab() || each->id() == selected.get() || grouped.contains(each->id())) out.push_back(each);
    }
    return out;
}

// Selection.

void BrowserModel::setSelected(const std::optional<std::string>& id) {
    std::optional<std::string> old = selected.get();
    selected.set(id);
    if (auto shown = active()) {
        shown->lastActivatedAt = now();
        if (!shown->agentOwner) lastPersonalSelection = shown->id();
    }
    if (old != id) selectionDidChange();
    showsSplit.set(id && splitOf(*id));
    updateShownPartner();
}

void BrowserModel::selectionDidChange() {
    double t = mediaClock();
    recentSelections_.push_back(t);
    std::erase_if(recentSelections_, [t](double time) { return t - time > 1.0; });
    updateSelectionFlags(recentSelections_.size() < 4);
    updateForeground();
}

void BrowserModel::updateSelectionFlags(bool animated) {
    TabPointer shown = surface.get() == BrowserSurface::browse ? active() : nullptr;
    TabPointer flagged = flaggedTab_.lock();
    if (flagged && flagged == shown && shown->selection.isSelected.get()) return;
    selectionMark.animation = animated && selectionAnimation ? selectionAnimation() : std::any{};
    if (flagged && flagged != shown) {
        flagged->selection.isSelected.set(false);
        flagged->hiddenSince = sleepClock();
    }
    if (shown) {
        if (!shown->selection.isSelected.get()) {
            shown->selection.isSelected.set(true);
            if (shown->reloadsWhenShown) shown->reloadAfterCrash();
            shown->presentNextSignIn();
        }
        shown->hiddenSince.reset();
        shown->selection.hasUnread.set(false);
        flaggedTab_ = shown;
    } else {
        flaggedTab_.reset();
    }
    std::optional<std::string> mark = shown ? std::optional<std::string>(shown->id()) : std::nullopt;
    selectionMark.tabID.set(mark);
}

// Chrome fields.

void BrowserModel::setTabLayout(TabLayout layout) {
    preferences_->set("VeskTabLayout", rawValue(layout));
    if (layout == tabLayout.get()) return;
    tabLayout.set(layout);
    requestSave();
}

void BrowserModel::setSidebarVisible(bool visible) {
    if (visible == sidebarVisible.get()) return;
    sidebarVisible.set(visible);
    requestSave();
}

void BrowserModel::setWallWidth(std::optional<double> width) {
    if (width == wallWidth.get()) return;
    wallWidth.set(width);
    requestSave();
}

// Counters and saving.

void BrowserModel::requestSave() {
    if (mode_ == BrowsingMode::normal && session_->saves()) session_->scheduleSave();
}

void BrowserModel::layoutCommit() {
    raiseLayout();
    requestSave();
}

void BrowserModel::setTabs(std::vector<TabPointer> next) { tabs.set(std::move(next)); }

// Snapshot.

SavedWindow BrowserModel::windowSnapshot() {
    SavedWindow record;
    record.id = windowID_;
    std::unordered_set<std::string> kept;
    for (const auto& each : tabs.get()) {
        if (each->agentOwner || each->isSourceView) continue;
        record.tabs.push_back(each->saved());
        kept.insert(each->id());
    }
    if (lastPersonalSelection && kept.contains(*lastPersonalSelection)) {
        record.selected = lastPersonalSelection;
    } else if (!record.tabs.empty()) {
        record.selected = record.tabs.front().id;
    }
    std::vector<ManualTabGroup> groups;
    for (auto group : manualGroups.get()) {
        std::erase_if(group.tabIDs, [&](const std::string& id) { return !kept.contains(id); });
        if (!group.tabIDs.empty()) groups.push_back(std::move(group));
    }
    if (!groups.empty()) record.groups = std::move(groups);
    std::vector<TabSplit> shownSplits;
    for (const auto& split : validSplits(splits.get())) {
        if (kept.contains(split.leading) && kept.contains(split.trailing)) shownSplits.push_back(split);
    }
    if (!shownSplits.empty()) record.splits = std::move(shownSplits);
    auto live = window.lock();
    if (live && !compact.get() && !live->isFullScreen()) {
        lastFrame = live->frame();
    } else if (compact.get() && regularFrame) {
        lastFrame = regularFrame;
    }
    record.frame = lastFrame;
    record.wallWidth = wallWidth.get();
    if (!sidebarVisible.get()) record.wallVisible = false;
    record.tabLayout = rawValue(tabLayout.get());
    return record;
}

// Foreground time.

void BrowserModel::observeAppActivity() {
    if (mode_ != BrowsingMode::normal) return;
    std::weak_ptr<BrowserModel> weak = weak_from_this();
    links_ += AppActivity::shared().becameActive.connect([weak] {
        auto self = weak.lock();
        if (!self) return;
        bool was = self->isAppActive;
        self->isAppActive = true;
        if (!was) self->updateForeground();
    });
    links_ += AppActivity::shared().resignedActive.connect([weak] {
        auto self = weak.lock();
        if (!self) return;
        bool was = self->isAppActive;
        self->isAppActive = false;
        if (was) self->updateForeground();
    });
}

void BrowserModel::updateForeground() {
    std::optional<std::pair<std::string, std::string>> inView;
    TabPointer shown = active();
    if (surface.get() == BrowserSurface::browse && isAppActive && isFrontWindow && mode_ == BrowsingMode::normal && shown &&
        !shown->url.get().empty() && !shown->agentOwner) {
        inView = std::make_pair(shown->id(), shown->url.get());
    }
    if (foregroundStretch_ && inView && foregroundStretch_->tabID == inView->first && foregroundStretch_->url == inView->second) return;
    Date moment = foregroundClock();
    if (foregroundStretch_) {
        double seconds = std::min((moment - foregroundStretch_->since).count(), kLongestStretch);
        if (seconds > 0 && onForeground) onForeground(foregroundStretch_->tabID, foregroundStretch_->url, seconds);
    }
    if (inView) {
        foregroundStretch_ = Stretch{inView->first, inView->second, moment};
    } else {
        foregroundStretch_.reset();
    }
}

// Surfaces and chrome.

void BrowserModel::setSurface(BrowserSurface next) {
    if (next == surface.get()) return;
    surface.set(next);
    updateSelectionFlags(false);
    updateShownPartner();
    updateForeground();
}

void BrowserModel::toggleSurface(BrowserSurface target) {
    if (mode_ == BrowsingMode::private_ && target != BrowserSurface::browse) return;
    setSurface(surface.get() == target ? BrowserSurface::browse : target);
    if (surface.get() != BrowserSurface::browse && showFind.get()) hideFindBar();
}

void BrowserModel::toggleWall() {
    if (toggleWallHandler && toggleWallHandler()) return;
    setSidebarVisible(!sidebarVisible.get());
}

void BrowserModel::openLocation() {
    if (surface.get() != BrowserSurface::browse) setSurface(BrowserSurface::browse);
    addressFocusPending = true;
    focusAddress.set(newUUID());
}

void BrowserModel::toggleCompactWindow() {
    auto live = window.lock();
    if (!live) return;
    compact.set(!compact.get());
    if (compact.get()) {
        regularFullScreen = live->isFullScreen();
        regularMaximized = live->isMaximized();
        if (regularFullScreen) live->setFullScreen(false);
        if (regularMaximized) live->setMaximized(false);
        regularFrame = live->frame();
        SavedFrame area = live->visibleArea().value_or(live->frame());
        live->setFloating(true);
        double width = std::min(area.width - 32, 780.0);
        double height = std::min(area.height - 32, 580.0);
        live->setFrame({area.x + area.width / 2 - width / 2, area.y + area.height - height - 8, width, height});
    } else {
        live->setFloating(false);
        if (regularFrame) live->setFrame(*regularFrame);
        if (std::exchange(regularMaximized, false)) live->setMaximized(true);
        if (std::exchange(regularFullScreen, false)) live->setFullScreen(true);
    }
}

void BrowserModel::setWindowTitle(const std::string& title) {
    bool pending = pendingWindowTitle_.has_value();
    pendingWindowTitle_ = title;
    if (pending) return;
    titleTimer_.once(titleDelay, [this] {
        auto taken = std::move(pendingWindowTitle_);
        pendingWindowTitle_.reset();
        auto live = window.lock();
        if (!taken || !live) return;
        if (live->title() != *taken) live->setTitle(*taken);
    });
}

void BrowserModel::showWindowTitle(const std::string& title) {
    auto live = window.lock();
    if (!live) return setWindowTitle(title);  // the window comes later: it finds the title settled
    titleTimer_.cancel();
    pendingWindowTitle_.reset();
    if (live->title() != title) live->setTitle(title);
}

TabPointer BrowserModel::zoomTarget() const {
    if (surface.get() != BrowserSurface::browse) return nullptr;
    auto shown = active();
    return shown && !shown->url.get().empty() ? shown : nullptr;
}

// Permission prompts.

bool BrowserModel::showsBrowsing() const {
    auto live = window.lock();
    return live && live->isVisible() && surface.get() == BrowserSurface::browse;
}

std::vector<PermissionPromptTab> BrowserModel::promptTabs() const {
    std::vector<PermissionPromptTab> list;
    for (const auto& tab : tabs.get()) list.push_back({tab->id(), tab->webView != nullptr, tab->url.get()});
    return list;
}

bool BrowserModel::beginPermissionAlert(const PermissionAlert& alert, PermissionAlertEnded ended) {
    auto live = window.lock();
    return live && live->beginPermissionAlert(alert, std::move(ended));
}

void BrowserModel::endPermissionAlert() {
    if (auto live = window.lock()) live->endPermissionAlert();
}

// Tab content changes.

void BrowserModel::tabDidChange() {
    requestSave();
    permissionPrompts_->prune();
    updateForeground();
    if (revisionScheduled_) return;
    revisionScheduled_ = true;
    revisionTimer_.once(kRevisionDelay, [this] {
        revisionScheduled_ = false;
        tabsRevision.set(tabsRevision.get() + 1);
    });
}

}  // namespace vesk
