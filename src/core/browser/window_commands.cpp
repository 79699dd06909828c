// Tabs between windows, agent tabs, find in page, printing and the bookmark commands of a window.

#include <algorithm>
#include <unordered_set>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/browser/browser_model.h"

namespace vesk {
namespace {

constexpr auto kFindPause = std::chrono::milliseconds(120);
constexpr int kMatchCap = 9999;

bool readsAsURL(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr);
    if (!uri) return false;
    g_uri_unref(uri);
    return true;
}

std::string lowerScheme(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return {};
    std::string scheme = g_uri_get_scheme(uri);
    g_uri_unref(uri);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
    return scheme;
}

}  // namespace

// Tabs between windows.

TabPointer BrowserModel::detach(TabPointer tab) {
    if (!tab || tab->agentOwner || !this->tab(tab->id())) return nullptr;
    const auto visible = visibleTabs();
    permissionPrompts_->cancel(tab->id());
    takeOut(tab, visible, false);
    tab->openerID.reset();
    requestSave();
    return tab;
}

void BrowserModel::adopt(TabPointer tab) {
    connect(tab);
    const auto grouped = groupedTabIDs();
    std::vector<TabPointer> next;
    for (const auto& each : tabs.get()) {
        if (!each->isEmptyStartTab() || grouped.contains(each->id()) || splitOf(each->id())) next.push_back(each);
    }
    int index = 0;
    if (tab->pinned.get()) {
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (next[i]->pinned.get()) index = static_cast<int>(i) + 1;
        }
    } else {
        index = firstLooseIndex(next);
    }
    next.insert(next.begin() + index, tab);
    setTabs(std::move(next));
    raiseLayout();
    select(tab);
    requestSave();
}

TabPointer BrowserModel::takeOver(TabPointer agentTab) {
    if (!agentTab || !agentTab->agentOwner) return nullptr;
    bool wasSelected = selected.get() == agentTab->id();
    SavedTab record = SavedTab::fresh();
    record.url = agentTab->url.get();
    record.title = agentTab->title.get();
    record.createdAt = record.lastActivatedAt = record.urlChangedAt = std::nullopt;
    auto own = std::make_shared<BrowserTab>(record);
    connect(own);
    auto next = tabs.get();
    int at = -1;
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (next[i]->id() == agentTab->id()) {
            at = static_cast<int>(i);
            break;
        }
    }
    next.insert(next.begin() + (at >= 0 ? at : firstLooseIndex(next)), own);
    setTabs(std::move(next));
    raiseLayout();
    if (!record.url.empty() && readsAsURL(record.url)) own->load(record.url, VisitTransition::link);
    if (wasSelected) setSelected(own->id());
    if (backgroundBrowser_) backgroundBrowser_->close(agentTab->id());
    requestSave();
    return own;
}

void BrowserModel::hibernate(const std::string& tabID) {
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
    isFrontWindow = false;
    if (wasFront) updateForeground();
    for (const auto& each : tabs.get()) {
        if (each->agentOwner) continue;
        each->stopLoading();
        each->hibernate();
    }
    window.reset();
}

void BrowserModel::endPrivateSession() {
    if (mode_ != BrowsingMode::private_) return;
    permissionPrompts_->cancelAll();
    downloads_->cancelAll();
    hideFindBar();
    for (const auto& each : tabs.get()) {
        each->stopLoading();
        each->hibernate();
    }
    setTabs({});
    raiseLayout();
    setSelected(std::nullopt);
    setClosed({});
    onVisit = nullptr;
}

// Agent tabs.

void BrowserModel::attachBackgroundBrowser(const std::shared_ptr<BackgroundBrowser>& browser, std::function<bool(const std::string&)> shows) {
    showsAgentTab_ = std::move(shows);
    if (backgroundBrowser_ == browser) {
        reconcileAgentTabs(browser->tabs.get());
        return;
    }
    backgroundTabsObservation_.cut();
    backgroundBrowser_ = browser;
    std::weak_ptr<BrowserModel> weak = weak_from_this();
    std::weak_ptr<BackgroundBrowser> weakBrowser = browser;
    backgroundTabsObservation_ += browser->tabs.observe([weak, weakBrowser] {
        auto self = weak.lock();
        auto followed = weakBrowser.lock();
        if (self && followed) self->reconcileAgentTabs(followed->tabs.get());
    });
    reconcileAgentTabs(browser->tabs.get());
}

void BrowserModel::detachBackgroundBrowser() {
    backgroundTabsObservation_.cut();
    showsAgentTab_ = [](const std::string&) { return false; };
    if (backgroundBrowser_) reconcileAgentTabs(backgroundBrowser_->tabs.get());
    backgroundBrowser_.reset();
}

void BrowserModel::reconcileAgentTabs(const std::vector<BackgroundAgentTab>& agentTabs) {
    std::vector<const BackgroundAgentTab*> shown;
    std::unordered_set<std::string> shownIDs;
    for (const auto& agentTab : agentTabs) {
        if (!showsAgentTab_(agentTab.id)) continue;
        shown.push_back(&agentTab);
        shownIDs.insert(agentTab.id);
    }
    const auto visible = visibleTabs();
    std::vector<TabPointer> kept;
    std::unordered_set<std::string> keptIDs;
    for (const auto& each : tabs.get()) {
        if (!each->agentOwner || shownIDs.contains(each->id())) {
            kept.push_back(each);
            keptIDs.insert(each->id());
        }
    }
    for (const auto* agentTab : shown) {
        if (!keptIDs.contains(agentTab->id)) continue;
        if (auto mirrored = tab(agentTab->id)) mirrored->followAgentTab(*agentTab);
    }
    int index = firstLooseIndex(kept);
    for (const auto* agentTab : shown) {
        if (keptIDs.contains(agentTab->id)) continue;
        auto mirrored = std::make_shared<BrowserTab>(*agentTab);
        connect(mirrored);
        kept.insert(kept.begin() + index, mirrored);
        ++index;
    }
    const auto& current = tabs.get();
    bool same = kept.size() == current.size() &&
                std::equal(kept.begin(), kept.end(), current.begin(), [](const auto& a, const auto& b) { return a->id() == b->id(); });
    if (same) return;
    TabPointer leaving;
    for (const auto& each : current) {
        if (each->id() == selected.get() && !shownIDs.contains(each->id()) && each->agentOwner) {
            leaving = each;
            break;
        }
    }
    std::unordered_set<std::string> finalIDs;
    for (const auto& each : kept) finalIDs.insert(each->id());
    std::set<std::string> removed;
    for (const auto& each : current) {
        if (!finalIDs.contains(each->id())) removed.insert(each->id());
    }
    setTabs(std::move(kept));
    raiseLayout();
    if (!removed.empty()) removeFromGroups(removed);
    if (leaving) setSelected(nextSelection(leaving, visible, false));
    if (tabs.get().empty()) appendEmptyTab();
    requestSave();
}

// Find in page.

void BrowserModel::showFindBar() {
    if (surface.get() != BrowserSurface::browse) return;
    showFind.set(true);
    findFocus.set(newUUID());
    searchAgainAfterLoads();
}

void BrowserModel::hideFindBar() {
    if (showFind.get() || findStatus.get()) {
        if (auto shown = active()) shown->endFind();
    }
    ++findGeneration_;
    findDelay_.cancel();
    findRefresh_.cut();
    showFind.set(false);
    findStatus.set(std::nullopt);
}

void BrowserModel::searchAgainAfterLoads() {
    findRefresh_.cut();
    auto shown = active();
    if (!shown) return;
    std::weak_ptr<BrowserModel> weak = weak_from_this();
    std::weak_ptr<BrowserTab> weakTab = shown;
    auto lastLoading = std::make_shared<bool>(shown->loading.get());
    findRefresh_ += shown->loading.observe([weak, weakTab, lastLoading] {
        auto self = weak.lock();
        auto watched = weakTab.lock();
        if (!self || !watched) return;
        bool loading = watched->loading.get();
        if (loading == *lastLoading) return;
        *lastLoading = loading;
        if (loading) return;
        if (self->showFind.get() && self->active() == watched && self->findStatus.get())
            self->find(self->findStatus.get()->query);
    });
}

void BrowserModel::find(const std::string& query) {
    findQuery_ = query;
    std::uint64_t generation = ++findGeneration_;
    findDelay_.cancel();
    auto shown = active();
    if (query.empty() || !shown) {
        findStatus.set(std::nullopt);
        return;
    }
    findDelay_.once(kFindPause, [this, generation, query, shown] {
        if (generation == findGeneration_) runFind(query, shown);
    });
}

void BrowserModel::runFind(const std::string& query, const TabPointer& tab) {
    std::weak_ptr<BrowserModel> weak = weak_from_this();
    std::uint64_t generation = findGeneration_;
    FindOptions options = findOptions.get();
    tab->countMatches(query, options, [weak, generation, query, tab, options](int count) {
        auto self = weak.lock();
        if (!self || generation != self->findGeneration_) return;
        tab->findMatch(query, options, false, [weak, generation, query, tab, count](bool found) {
            auto model = weak.lock();
            if (!model || generation != model->findGeneration_ || model->active() != tab) return;
            int matches = found ? std::max(std::min(count, kMatchCap), 1) : 0;
            model->findStatus.set(FindStatus{query, matches, found ? 1 : 0, count > kMatchCap - 1});
        });
    });
}

void BrowserModel::findNext(const std::string& query, bool backwards) {
    auto shown = active();
    if (query.empty() || !shown) return;
    findQuery_ = query;
    auto status = findStatus.get();
    std::uint64_t generation = ++findGeneration_;
    findDelay_.cancel();
    if (!status || status->query != query || status->matches <= 0) {
        runFind(query, shown);
        return;
    }
    std::weak_ptr<BrowserModel> weak = weak_from_this();
    shown->findMatch(query, findOptions.get(), backwards, [weak, generation, s = *status, backwards](bool found) {
        auto self = weak.lock();
        if (!self || generation != self->findGeneration_) return;
        if (!self->findStatus.get() || self->findStatus.get()->query != s.query) return;
        if (!found) {
            self->findStatus.set(FindStatus{s.query, 0, 0, false});
            return;
        }
        FindStatus next = s;
        next.current = backwards ? ((s.current + s.matches - 2) % s.matches) + 1 : (s.current % s.matches) + 1;
        self->findStatus.set(next);
    });
}

void BrowserModel::findAgain(bool backwards) {
    if (surface.get() != BrowserSurface::browse) return;
    if (!showFind.get()) {
        showFind.set(true);
        searchAgainAfterLoads();
    }
    if (!findQuery_.empty()) {
        findNext(findQuery_, backwards);
    } else {
        findFocus.set(newUUID());
    }
}

void BrowserModel::setFindOptions(FindOptions options) {
    if (options == findOptions.get()) return;
    findOptions.set(options);
    if (showFind.get() && !findQuery_.empty()) find(findQuery_);
}

// Printing.

void BrowserModel::pagePrintRequested(const TabPointer& tab, Date now) {
    if (surface.get() != BrowserSurface::browse || !tab || tab != active() || !tab->webView) return;
    if (tab->pageFailure.get() || tab->isPrinting) return;
    if (auto shown = window.lock(); shown && shown->hasAttachedSheet()) return;
    if (!PagePrintLimit::allows(tab->pagePrintRequests, tab->lastPrintEnded, now)) return;
    std::erase_if(tab->pagePrintRequests, [&](Date d) { return (now - d).count() >= 60; });
    tab->pagePrintRequests.push_back(now);
    runPrint(tab);
}

void BrowserModel::runPrint(const TabPointer& tab) {
    if (!tab || tab->isPrinting || !tab->webView) return;
    tab->isPrinting = true;
    std::weak_ptr<BrowserTab> weak = tab;
    bool shown = tab->webView->print([weak] {
        if (auto printed = weak.lock()) printed->printFinished(vesk::now());
    });
    if (!shown) tab->isPrinting = false;
}

void BrowserModel::downloadDidFail(const std::optional<std::string>& tabID, const std::string& filename, const std::string& message) {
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
        if (surface.get() == BrowserSurface::browse && shown && !shown->agentOwner && !shown->isSourceView) {
            shown->navigate(url);
        } else {
            newTab(url);
        }
        return;
    }
    case LinkDisposition::backgroundTab: {
        auto created = addLooseTab();
        created->navigate(url);
        requestSave();
        return;
    }
    }
}

void BrowserModel::bookmarkPage() {
    auto shown = active();
    if (surface.get() != BrowserSurface::browse || !shown) return;
    const std::string url = shown->url.get();
    if (url.empty() || shown->isSourceView) return;
    std::string scheme = lowerScheme(url);
    if (scheme != "http" && scheme != "https") return;
    std::optional<std::string> id;
    for (const auto& bookmark : bookmarks.get()) {
        if (bookmark.url == url) {
            id = bookmark.id;
            break;
        }
    }
    bookmarkEditor.isNew = !id;
    if (!id) {
        const std::string title = shown->title.get();
        id = session_->editBookmarks([&](BookmarkCollection& collection) { return collection.add(url, title); });
    }
    bookmarkEditor.bookmarkID.set(id);
}

void BrowserModel::removeBookmark(const std::string& bookmarkID) {
    if (bookmarkEditor.bookmarkID.get() == bookmarkID) bookmarkEditor.bookmarkID.set(std::nullopt);
    session_->removeBookmark(bookmarkID);
}

}  // namespace vesk
