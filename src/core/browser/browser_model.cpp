/*
 * Runs one browser window's tabs by joining helpers for order, selection, splits, closed and
 * folded tabs, prompts and downloads. Construction has two steps, after which each tab is given
 * callbacks that lead back here through weak pointers. Opening a tab means creating it, connecting
 * it, placing it in the order and only then selecting it, because selection ignores tabs that are
 * not listed. Removal goes the other way: the visible list is taken first, splits are undone, the
 * tab leaves the order, and a new selection is found from the old list. Changes end in a save
 * request, which private windows ignore.
 */
#include "core/browser/browser_model.h"

#include <algorithm>
#include <utility>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/files/preferences.h"
#include "core/pagezoom/site_zoom.h"
#include "core/search/typed_address.h"

namespace vesk {
namespace {

// Changes to tabs within this time share one revision.
constexpr auto kRevisionDelay = std::chrono::milliseconds(50);

// Parses only to learn whether it works, so the error is not collected and the result is released
// at once. Text without a scheme fails, because no base address is given.
bool readsAsURL(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr);
    if (!uri) return false;
    g_uri_unref(uri);
    return true;
}

}  // namespace

// Construction.

std::shared_ptr<BrowserModel> BrowserModel::make(Options options) {
    // start needs weak_from_this and shared_from_this, which work only once a shared_ptr owns the
    // model, so it cannot be part of the constructor.
    std::shared_ptr<BrowserModel> model(new BrowserModel(options));
    model->start(options);
    return model;
}

// The session must not be null. The private window shares it, so bookmarks and folded groups
// follow the same session as normal windows, while its tabs are not saved.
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

// Moves the prompts, page view maker and icon lookup out of options. start runs next on the same
// options and may read only what is left there, such as the file, session and window to restore.
BrowserModel::BrowserModel(Options& options)
    : preferences_(options.preferences ? options.preferences : &Preferences::shared()),
      focusAddress(newUUID()),
      focusStart(newUUID()),
      mode_(options.mode),
      siteTrust_(options.mode == BrowsingMode::normal ? SiteTrust::shared()
                                                      : std::make_shared<SiteTrust>(SiteTrust::shared())),
      siteZoom_(std::make_shared<SiteZoom>(*preferences_, options.mode == BrowsingMode::normal)),
      permissionPrompts_(std::move(options.permissionPrompts)),
      pageViews_(std::move(options.pageViews)),
      cachedIcons_(std::move(options.cachedIcons)) {}

BrowserModel::~BrowserModel() = default;

void BrowserModel::start(Options& options) {
    // An explicit file comes first, then the session's, then the standard one.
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
            // Only a window that loaded its own session falls back to the first saved window. One
            // given a session restores just what it was told to, or starts fresh.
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
        // Private windows get a permission store and downloads of their own, made without a file.
        // The permission store is still built over the session's. Download failures are routed
        // here because these downloads do not belong to the session.
        permissions_ = PermissionStore::make(std::nullopt, session_->permissions());
        downloads_ = DownloadsModel::make(std::nullopt, *preferences_, std::nullopt);
        std::weak_ptr<BrowserModel> weak = weak_from_this();
        downloads_->onFailure = [weak](DownloadItem& item, const std::string& message) {
            if (auto self = weak.lock()) self->downloadDidFail(item.tabID, item.filename.get(), message);
        };
    }

    // Made only now because the queue needs permissions_, which was chosen just above. The queue
    // gets a weak pointer, so it does not keep the window alive.
    if (!permissionPrompts_) permissionPrompts_ = PermissionPromptQueue::make(permissions_);
    permissionPrompts_->setWindow(std::weak_ptr<PermissionPromptWindow>(shared_from_this()));

    chrome_.restore(saved);
    // Keeping the saved id lets the next snapshot stand for the same window.
    windowID_ = saved ? saved->id : newUUID();

    bookmarks_.follow(*session_);
    folded_.follow(*session_);

    if (saved) {
        std::vector<TabPointer> restored;
        for (const auto& record : saved->tabs) restored.push_back(std::make_shared<BrowserTab>(record));
        order_.restore(std::move(restored), saved->groups.value_or(std::vector<ManualTabGroup>{}));
        splits_.restore(saved->splits.value_or(std::vector<TabSplit>{}));
        std::optional<std::string> selection;
        // A saved selection can name a tab that is no longer in the record. The first tab is then
        // selected, or none if there are no tabs.
        if (saved->selected && tab(*saved->selected)) {
            selection = saved->selected;
        } else if (!tabs.get().empty()) {
            selection = tabs.get().front()->id();
        }
        setSelected(selection);
        lastPersonalSelection = selected.get();
        lastFrame = saved->frame;
    }

    if (ownSession) {
        std::weak_ptr<BrowserModel> weak = weak_from_this();
        // The session is held by this model, so a strong capture here would form a cycle and
        // neither would be freed. Once the window is gone, the session is given an empty list.
        session_->windows = [weak] {
            auto self = weak.lock();
            return self ? std::vector<SavedWindow>{self->windowSnapshot()} : std::vector<SavedWindow>{};
        };
        session_->reportStorageError = [weak](const std::optional<std::string>& text) {
            if (auto self = weak.lock()) self->storageError.set(text);
        };
    }

    // Runs after the selection is set, because connect marks unselected tabs as hidden from now
    // on.
    for (const auto& each : tabs.get()) connect(each);
    // Comes after the loop, since appendEmptyTab connects its own tab and the loop would do it
    // twice.
    if (tabs.get().empty()) appendEmptyTab();
    selection_.updateMark(false);
    if (mode_ == BrowsingMode::normal) foreground_.followAppActivity();
    updateForeground();
}

// Tabs' links back to the window.

void BrowserModel::connect(const TabPointer& tab) {
    std::weak_ptr<BrowserModel> weakModel = weak_from_this();
    std::weak_ptr<BrowserTab> weakTab = tab;
    tab->changed = [weakModel] {
        if (auto self = weakModel.lock()) self->tabDidChange();
    };
    // An earlier time is kept, so a tab hidden before it moved here does not start over.
    if (!tab->hiddenSince && !tab->selection.isSelected.get()) tab->hiddenSince = sleepClock();
    tab->setCachedIcons(cachedIcons_);
    // Agent tabs get only the change callback, the hidden time and the icons. The services and
    // page callbacks below are for the window's own tabs.
    if (tab->agentOwner) return;
    tab->siteTrust = siteTrust_;
    tab->makePageView = pageViews_;
    const bool normal = mode_ == BrowsingMode::normal;
    tab->isPrivate = !normal;
    tab->siteZoom = siteZoom_;
    tab->downloads = downloads_;
    tab->permissions = permissions_;
    // The handler is looked up when asked for, so one set after the tab was connected is still
    // found.
    tab->newWindowOpener = [weakModel]() -> std::function<void(const std::string&)> {
        auto self = weakModel.lock();
        return self ? self->openInNewWindow : nullptr;
    };
    // In a private window this callback and the next three do nothing, so page events, visits,
    // kept passages and sent elements do not leave it.
    tab->pageEvents = [weakModel, weakTab, normal](PageEvent event) {
        auto self = weakModel.lock();
        auto source = weakTab.lock();
        if (normal && self && source) self->pageEvents.emit(source, event);
    };
    tab->didVisit = [weakModel, normal](const PageVisit& visit) {
        auto self = weakModel.lock();
        if (normal && self && self->onVisit) self->onVisit(visit);
    };
    tab->keepPassageRequested = [weakModel, weakTab, normal] {
        auto self = weakModel.lock();
        auto source = weakTab.lock();
        if (normal && self && source && self->keepPassage) self->keepPassage(source);
    };
    tab->sendElementToTask = [weakModel, weakTab, normal](const PagePoint& point) {
        auto self = weakModel.lock();
        auto source = weakTab.lock();
        if (normal && self && source && self->sendElementHandler) self->sendElementHandler(source, point);
    };
    // The page asks for a tab and gets it back connected, placed and selected, with no load
    // started here. Without an address, the record's url is empty. When no host can be read, the
    // title is "New tab".
    tab->openTab = [weakModel, weakTab](const std::optional<std::string>& url) -> TabPointer {
        auto self = weakModel.lock();
        auto opener = weakTab.lock();
        if (!self || !opener) return nullptr;
        SavedTab record = SavedTab::fresh();
        record.openerID = opener->id();
        record.url = url.value_or("");
        record.title = Address::host(record.url).value_or("New tab");
        auto created = std::make_shared<BrowserTab>(record);
        created->pendingTransition = VisitTransition::link;
        created->inheritLocalFileAccess(*opener, url);
        self->connect(created);
        self->order_.place(created, opener);
        self->select(created);
        return created;
    };
    tab->openLink = [weakModel, weakTab](const std::string& url, LinkDisposition disposition) {
        auto self = weakModel.lock();
        auto opener = weakTab.lock();
        if (self && opener) self->openLink(url, opener, disposition == LinkDisposition::foregroundTab);
    };
    tab->mediaCaptureHandler = [weakModel](const MediaCaptureAsk& ask, PermissionReply reply) {
        auto self = weakModel.lock();
        if (!self) {
            // The asker still needs an answer when the window is gone, so it is refused.
            reply(false);
            return;
        }
        self->permissionPrompts_->handle(ask, std::move(reply));
    };
    tab->closeRequested = [weakModel, weakTab] {
        auto self = weakModel.lock();
        auto closing = weakTab.lock();
        // A tab that closes itself prefers its opener as the next selection.
        if (self && closing) self->close(closing, true);
    };
    tab->printRequested = [weakModel, weakTab] {
        auto self = weakModel.lock();
        auto source = weakTab.lock();
        if (self && source) self->pagePrintRequested(source, now());
    };
}

// Saving, prompts and foreground time are handled on each change, but the revision is raised at
// most once per delay. Changes at 0, 10 and 40 ms give one step at 50 ms.
void BrowserModel::tabDidChange() {
    requestSave();
    permissionPrompts_->prune();
    updateForeground();
    if (revisionScheduled_) return;
    revisionScheduled_ = true;
    revisionTimer_.once(kRevisionDelay, [this] {
        // Cleared before the revision is published, so a change made in response can schedule the
        // next one.
        revisionScheduled_ = false;
        tabsRevision.set(tabsRevision.get() + 1);
    });
}

void BrowserModel::requestSave() {
    if (mode_ == BrowsingMode::normal && session_->saves()) session_->scheduleSave();
}

// Selection.

void BrowserModel::setSelected(const std::optional<std::string>& id) {
    selection_.set(id);
    splits_.followSelection();
}

void BrowserModel::select(TabPointer tab) {
    if (!tab || !this->tab(tab->id())) return;
    if (surface.get() != BrowserSurface::browse) setSurface(BrowserSurface::browse);
    if (showFind.get()) hideFindBar();
    // Checked after the surface and find bar are handled, so selecting the current tab still
    // brings the page back into view.
    if (selected.get() == tab->id()) return;
    setSelected(tab->id());
    requestSave();
    // A prompt may have been waiting for this tab to be shown.
    permissionPrompts_->presentNextAlert();
}

// Opening.

TabPointer BrowserModel::freshTab(const std::optional<std::string>& openerID) {
    SavedTab record = SavedTab::fresh();
    record.openerID = openerID;
    return std::make_shared<BrowserTab>(record);
}

// Selects without changing the surface or saving, which is why callers do those themselves. It
// also serves to refill a window that has lost its last tab.
TabPointer BrowserModel::appendEmptyTab() {
    auto created = addLooseTab();
    setSelected(created->id());
    return created;
}

TabPointer BrowserModel::addLooseTab() {
    auto created = freshTab();
    connect(created);
    order_.insertFirstLoose({created});
    return created;
}

TabPointer BrowserModel::openLink(const std::string& url, TabPointer opener, bool selecting) {
    auto created = freshTab(opener->id());
    connect(created);
    order_.place(created, opener);
    // A selected tab loads at once and select asks for the save. A background tab joins the queue
    // of waiting loads, and the save is asked for here.
    if (selecting) {
        created->load(url, VisitTransition::link);
        select(created);
    } else {
        created->loadLater(url, VisitTransition::link);
        backgroundLoads_.add(created);
        requestSave();
    }
    return created;
}

// The shown tab starts first and the queue is held for it. It is skipped in the loop so that it is
// not queued as well.
void BrowserModel::startLoads(const std::vector<TabPointer>& opened) {
    auto shown = active();
    if (shown) {
        shown->startWaitingLoad();
        backgroundLoads_.holdFor(shown);
    }
    for (const auto& tab : opened) {
        if (tab != shown) backgroundLoads_.add(tab);
    }
}

// With text, an empty start tab in front is used, otherwise a new one. Without text, the shown tab
// stays if it is an unused start tab; failing that an idle one is brought forward, and only then
// is a new one made.
void BrowserModel::newTab(const std::optional<std::string>& text) {
    setSurface(BrowserSurface::browse);
    auto shown = active();
    if (text) {
        if (shown && shown->isEmptyStartTab()) {
            shown->navigate(*text);
        } else {
            appendEmptyTab()->navigate(*text);
        }
        // Each request gets a fresh id, so two requests in a row still count as two changes.
        focusAddress.set(newUUID());
    } else {
        if (!shown || !shown->isEmptyStartTab() || shown->holdsStartText) {
            const auto grouped = groupedTabIDs();
            TabPointer idle;
            for (const auto& each : tabs.get()) {
                // Tabs with text typed into them, in a group or in a split are left where they
                // are, since moving them would disturb the user's work or arrangement.
                if (each->isEmptyStartTab() && !each->holdsStartText && !grouped.contains(each->id()) &&
                    !splitOf(each->id())) {
                    idle = each;
                    break;
                }
            }
            if (idle) {
                auto next = tabs.get();
                // Taken out before it is inserted again, or the tab would be listed twice. The
                // pointer in idle keeps it alive in between.
                std::erase(next, idle);
                order_.setTabs(std::move(next));
                order_.insertFirstLoose({idle});
                setSelected(idle->id());
            } else {
                appendEmptyTab();
            }
        }
        focusStart.set(newUUID());
    }
    requestSave();
}

TabPointer BrowserModel::tabForIncomingPage() {
    setSurface(BrowserSurface::browse);
    if (auto shown = active(); shown && shown->isEmptyStartTab()) return shown;
    return appendEmptyTab();
}

// Only the first page may reuse the shown start tab. Asking again would return that same tab, as
// nothing has loaded in it yet, so the rest are appended. For a count of 3 that is one reused or
// new tab and two new ones, the last being selected. A count of 0 leaves the surface alone.
std::vector<TabPointer> BrowserModel::tabsForIncomingPages(std::size_t count) {
    std::vector<TabPointer> opened;
    if (count > 0) opened.push_back(tabForIncomingPage());
    while (opened.size() < count) opened.push_back(appendEmptyTab());
    return opened;
}

// Split view.

bool BrowserModel::canOpenInSplit(const TabPointer& tab) const {
    auto shown = active();
    if (!tab || !shown || !this->tab(tab->id()) || tab->agentOwner || shown->agentOwner) return false;
    return !splitOf(tab->id()) && !splitOf(shown->id());
}

void BrowserModel::openInSplit(TabPointer tab) {
    if (!canOpenInSplit(tab)) return;
    auto shown = active();
    TabPointer beside = tab;
    if (tab == shown) {
        beside = freshTab(shown->id());
        connect(beside);
        order_.place(beside, shown);
    }
    // The pair is added before select, so that the splits already know it when they follow the new
    // selection.
    splits_.add({shown->id(), beside->id(), 0.5});
    select(beside);
    if (beside->isEmptyStartTab()) focusStart.set(newUUID());
    requestSave();
}

void BrowserModel::toggleSplitView() {
    auto shown = active();
    if (!shown) return;
    // Undoing a split does not change the surface, while making one goes to browsing first.
    if (splitOf(shown->id())) return separate(shown->id());
    setSurface(BrowserSurface::browse);
    openInSplit(shown);
}

// Closing and the closed-tab stack.

void BrowserModel::close(TabPointer tab, bool preferOpener) {
    // Taken while the tab is still listed, because the next selection is worked out from its old
    // place.
    const auto visible = visibleTabs();
    if (!tab || !this->tab(tab->id())) return;
    // Agent tabs are closed by their owner, and none of the steps below apply to them.
    if (tab->agentOwner) {
        agents_.close(tab->id());
        return;
    }
    permissionPrompts_->cancel(tab->id());
    tab->endSignIns();
    // Empty tabs and source views are not kept for reopening. The entry is made before takeOut,
    // while the order still knows the tab's position.
    if (!tab->url.get().empty() && !tab->isSourceView) {
        closed_.push({tab->saved(), order_.positionOf(tab->id()), newUUID(), now()});
    }
    tab->stopLoading();
    takeOut(tab, visible, preferOpener);
    requestSave();
}

// Removes a listed tab and repairs the selection, but leaves saving, prompts and the closed stack
// to the caller, since detach needs other steps than close.
void BrowserModel::takeOut(TabPointer tab, const std::vector<TabPointer>& visible, bool preferOpener) {
    bool wasSelected = selected.get() == tab->id();
    // The other side of a split stays, and shows in its place.
    std::optional<std::string> partner;
    // Looked up before separate, after which the pair is gone. With A and B split and A selected,
    // closing A selects B; without a split the next tab is chosen from the old visible list.
    if (auto split = splitOf(tab->id())) partner = split->partner(tab->id());
    if (partner) separate(tab->id());
    order_.remove({tab->id()});
    if (wasSelected) setSelected(partner ? partner : selection_.next(tab, visible, preferOpener));
    // Keeps the window from being left without tabs.
    if (tabs.get().empty()) appendEmptyTab();
}

void BrowserModel::restore(const ClosedTab& entry) {
    SavedTab record = entry.reopened();
    // The opener may have been closed since, and a link to it would lead nowhere.
    if (record.openerID && !tab(*record.openerID)) record.openerID.reset();
    auto created = std::make_shared<BrowserTab>(record);
    connect(created);
    order_.insertAt(created, entry.position);
    setSurface(BrowserSurface::browse);
    setSelected(created->id());
    requestSave();
}

void BrowserModel::reopenClosedTab() {
    if (auto entry = closed_.takeLast()) restore(*entry);
}

void BrowserModel::reopenClosedTab(const std::string& entryID) {
    if (auto entry = closed_.take(entryID)) restore(*entry);
}

// Groups.

void BrowserModel::newGroupFromSelection() {
    // A handler, when set, takes over completely. Otherwise the shown tab becomes a group of one,
    // unless it is pinned.
    if (newGroupHandler) return newGroupHandler();
    if (auto shown = active(); shown && !shown->pinned.get()) createGroup(std::nullopt, std::nullopt, {shown->id()});
}

void BrowserModel::closeGroup(const std::string& groupID) {
    // A copy of the ids, as closing changes the group. Going backwards puts the first member on
    // top of the closed stack: A, B, C close as C, B, A and reopen as A, B, C.
    const std::vector<std::string> ids = order_.membersOf(groupID);
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        if (auto member = tab(*id)) close(member, false);
    }
}

// Turns the tabs that can be folded into saved records and removes them from the window. Returns
// the new group's id, or nothing, with no change made, when no tab qualifies.
std::optional<std::string> BrowserModel::foldAway(const std::vector<std::string>& tabIDs, const std::string& name,
                                                  const std::string& summary) {
    const auto candidates = order_.foldable(tabIDs);
    if (candidates.empty()) return std::nullopt;
    const auto visible = visibleTabs();
    std::vector<SavedTab> records;
    std::set<std::string> ids;
    TabPointer selectedCandidate;
    for (const auto& each : candidates) {
        // The records are taken before loading stops and the tabs leave their splits and the
        // order.
        records.push_back(each->saved());
        ids.insert(each->id());
        if (selected.get() == each->id()) selectedCandidate = each;
    }
    for (const auto& each : candidates) each->stopLoading();
    for (const auto& id : ids) separate(id);
    order_.remove(ids);
    auto id = folded_.fold(std::move(records), name, summary);
    // Chosen after the removal but from the list taken before it, so the old position still
    // counts.
    if (selectedCandidate) setSelected(selection_.next(selectedCandidate, visible, false));
    if (tabs.get().empty()) appendEmptyTab();
    requestSave();
    return id;
}

void BrowserModel::restoreFolded(const std::string& groupID) {
    if (auto records = folded_.reopen(groupID)) insertRestored(*records);
}

void BrowserModel::restoreFolded(const std::string& groupID, const std::string& tabID) {
    if (auto records = folded_.reopen(groupID, tabID)) insertRestored(*records);
}

// Inserts the tabs in one call, which hands over their order as recorded. The selection stays
// where it is.
void BrowserModel::insertRestored(const std::vector<SavedTab>& records) {
    std::vector<TabPointer> created;
    for (const auto& record : records) {
        auto tab = std::make_shared<BrowserTab>(record);
        connect(tab);
        created.push_back(tab);
    }
    order_.insertFirstLoose(created);
    requestSave();
}

void BrowserModel::discardFolded(const std::string& groupID) {
    if (folded_.discard(groupID)) requestSave();
}

// Snapshot.

SavedWindow BrowserModel::windowSnapshot() {
    SavedWindow record;
    record.id = windowID_;
    order_.write(record);
    selection_.write(record);
    splits_.write(record);
    chrome_.write(record);
    return record;
}

// Tabs between windows.

TabPointer BrowserModel::detach(TabPointer tab) {
    if (!tab || tab->agentOwner || !this->tab(tab->id())) return nullptr;
    const auto visible = visibleTabs();
    permissionPrompts_->cancel(tab->id());
    takeOut(tab, visible, false);
    // The opener stays behind in this window.
    tab->openerID.reset();
    requestSave();
    return tab;
}

void BrowserModel::adopt(TabPointer tab) {
    // The tab must not be null. Connecting first points its callbacks at this window before it is
    // placed and selected.
    connect(tab);
    order_.adopt(tab, [this](const std::string& id) { return splitOf(id).has_value(); });
    select(tab);
    requestSave();
}

// Opens the agent tab's page in a new tab of the window's own, in the same place, then closes the
// agent tab. The page is loaded again, not moved.
TabPointer BrowserModel::takeOver(TabPointer agentTab) {
    if (!agentTab || !agentTab->agentOwner) return nullptr;
    bool wasSelected = selected.get() == agentTab->id();
    SavedTab record = SavedTab::fresh();
    record.url = agentTab->url.get();
    record.title = agentTab->title.get();
    record.createdAt = record.lastActivatedAt = record.urlChangedAt = std::nullopt;
    auto own = std::make_shared<BrowserTab>(record);
    connect(own);
    // Needs the agent tab still listed, as its id marks the place.
    order_.insertBefore(own, agentTab->id());
    if (!record.url.empty() && readsAsURL(record.url)) own->load(record.url, VisitTransition::link);
    // The selection moves over before the agent tab closes, so closing it does not have to find
    // another.
    if (wasSelected) setSelected(own->id());
    agents_.close(agentTab->id());
    requestSave();
    return own;
}

void BrowserModel::hibernate(const std::string& tabID) {
    // The selected tab is never put to sleep by this call.
    if (selected.get() == tabID) return;
    auto sleeping = tab(tabID);
    if (!sleeping) return;
    sleeping->hibernate();
    permissionPrompts_->cancel(tabID);
}

void BrowserModel::closeWindow() {
    hideFindBar();
    permissionPrompts_->cancelAll();
    for (const auto& each : tabs.get()) each->endSignIns();
    bool wasFront = isFrontWindow;
    // Cleared before the foreground update, so the update no longer sees a front window.
    isFrontWindow = false;
    if (wasFront) updateForeground();
    // The tabs stay listed, so a later snapshot still has them. Agent tabs are left running.
    for (const auto& each : tabs.get()) {
        if (each->agentOwner) continue;
        each->stopLoading();
        each->hibernate();
    }
    window.reset();
}

// Ends the pages, downloads and prompts of a private window and does nothing in a normal one.
// Unlike takeOut it adds no empty tab, so the window is left with none. The closed stack is
// emptied too, or its pages could be reopened.
void BrowserModel::endPrivateSession() {
    if (mode_ != BrowsingMode::private_) return;
    permissionPrompts_->cancelAll();
    downloads_->cancelAll();
    hideFindBar();
    for (const auto& each : tabs.get()) {
        each->stopLoading();
        each->hibernate();
    }
    order_.setTabs({});
    setSelected(std::nullopt);
    closed_.clear();
    onVisit = nullptr;
}

// Agent tabs.

void BrowserModel::mirrorsChanged(AgentTabs::Change change) {
    order_.setTabs(std::move(change.tabs));
    if (!change.removed.empty()) order_.removeFromGroups(change.removed);
    if (change.leaving) setSelected(selection_.next(change.leaving, change.visible, false));
    if (tabs.get().empty()) appendEmptyTab();
    requestSave();
}

// Foreground time.

std::optional<ForegroundTime::Page> BrowserModel::pageInView() const {
    TabPointer shown = selection_.shown();
    if (mode_ != BrowsingMode::normal || !shown || shown->url.get().empty() || shown->agentOwner) return std::nullopt;
    return ForegroundTime::Page{shown->id(), shown->url.get()};
}

// Surfaces and chrome.

void BrowserModel::setSurface(BrowserSurface next) {
    if (next == surface.get()) return;
    surface.set(next);
    selection_.updateMark(false);
    splits_.followShownTab();
    updateForeground();
}

void BrowserModel::toggleSurface(BrowserSurface target) {
    if (mode_ == BrowsingMode::private_ && target != BrowserSurface::browse) return;
    // Asking for the surface already shown goes back to browsing.
    setSurface(surface.get() == target ? BrowserSurface::browse : target);
    if (surface.get() != BrowserSurface::browse && showFind.get()) hideFindBar();
}

void BrowserModel::toggleWall() {
    // A handler that returns true has dealt with it; one that returns false leaves it to the line
    // below.
    if (toggleWallHandler && toggleWallHandler()) return;
    setSidebarVisible(!sidebarVisible.get());
}

void BrowserModel::openLocation() {
    if (surface.get() != BrowserSurface::browse) setSurface(BrowserSurface::browse);
    addressFocusPending = true;
    focusAddress.set(newUUID());
}

TabPointer BrowserModel::zoomTarget() const {
    auto shown = selection_.shown();
    return shown && !shown->url.get().empty() ? shown : nullptr;
}

// Find in page.

void BrowserModel::showFindBar() {
    if (surface.get() == BrowserSurface::browse) finder_.show();
}

void BrowserModel::findAgain(bool backwards) {
    if (surface.get() == BrowserSurface::browse) finder_.findAgain(backwards);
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

// Printing and downloads.

void BrowserModel::pagePrintRequested(const TabPointer& tab, Date now) {
    if (surface.get() != BrowserSurface::browse || !tab || tab != active() || !tab->webView) return;
    if (tab->pageFailure.get() || tab->isPrinting) return;
    if (auto shown = window.lock(); shown && shown->hasAttachedSheet()) return;
    // Checked before this request is recorded, so it does not count against itself.
    if (!PagePrintLimit::allows(tab->pagePrintRequests, tab->lastPrintEnded, now)) return;
    // Drops entries once the difference reaches 60, which keeps the list short; 59 still stays.
    std::erase_if(tab->pagePrintRequests, [&](Date d) { return (now - d).count() >= 60; });
    tab->pagePrintRequests.push_back(now);
    runPrint(tab);
}

void BrowserModel::runPrint(const TabPointer& tab) {
    if (!tab || tab->isPrinting || !tab->webView) return;
    // Set before the call, so a request that arrives meanwhile is turned away. It is cleared below
    // if print returns false.
    tab->isPrinting = true;
    std::weak_ptr<BrowserTab> weak = tab;
    bool shown = tab->webView->print([weak] {
        if (auto printed = weak.lock()) printed->printFinished(vesk::now());
    });
    if (!shown) tab->isPrinting = false;
}

// A failure with no tab, or whose tab has left this window, is dropped without a notice.
void BrowserModel::downloadDidFail(const std::optional<std::string>& tabID, const std::string& filename,
                                   const std::string& message) {
    if (!tabID) return;
    if (auto owner = tab(*tabID)) owner->post(TabNotice::make(filename + " did not finish downloading. " + message));
}

// Bookmark commands.

void BrowserModel::openBookmark(const std::string& url, LinkDisposition disposition) {
    switch (disposition) {
        case LinkDisposition::foregroundTab:
            newTab(url);
            return;
        case LinkDisposition::currentTab: {
            auto shown = active();
            // An agent tab, a source view or another surface is not navigated; the bookmark opens
            // through newTab instead.
            if (surface.get() == BrowserSurface::browse && shown && !shown->agentOwner && !shown->isSourceView) {
                shown->navigate(url);
            } else {
                newTab(url);
            }
            return;
        }
        case LinkDisposition::backgroundTab: {
            // Added without being selected, so the shown page stays. Nothing else on this path
            // asks for a save directly, hence the call below.
            auto created = addLooseTab();
            created->navigate(url);
            requestSave();
            return;
        }
    }
}

void BrowserModel::bookmarkPage() {
    if (auto shown = selection_.shown()) bookmarks_.bookmarkPage(*shown);
}

}  // namespace vesk
