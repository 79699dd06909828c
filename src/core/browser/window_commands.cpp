// Tabs between windows, agent tabs, the find bar, printing and the bookmark commands of a window.

#include <algorithm>
#include <unordered_set>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/browser/browser_model.h"

namespace vesk {
namespace {

// The relaxed flag lets GLib accept slightly malformed URIs that a strict parse would refuse.
bool readsAsURL(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr);
    if (!uri) return false;
    g_uri_unref(uri);
    return true;
}

std::string lowerScheme(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return {};
    // The scheme belongs to the GUri, so it is copied before the unref frees it.
    std::string scheme = g_uri_get_scheme(uri);
    g_uri_unref(uri);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
    return scheme;
}

}  // namespace

// Tabs between windows.

TabPointer BrowserModel::detach(TabPointer tab) {
    // Agent tabs stay behind, as they mirror a tab of the background browser, and so does a tab
    // this window does not hold. The caller gets null for them and must not hand that on to adopt.
    if (!tab || tab->agentOwner || !this->tab(tab->id())) return nullptr;
    // Taken while the tab is still in the list, since the choice of the next selection needs its
    // old place among the visible tabs.
    const auto visible = visibleTabs();
    permissionPrompts_->cancel(tab->id());
    takeOut(tab, visible, false);
    // The opener belongs to the window being left, so the link means nothing in the next one.
    tab->openerID.reset();
    requestSave();
    return tab;
}

// Takes in a tab that another window has let go. Blank start tabs make way for it, except those
// that hold a place in a group or a split.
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
            // Ends one past the last pinned tab, or at 0 with none: with pinned tabs at 0 and 1,
            // the tab goes in at 2.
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

// Turns an agent's tab into one of the user's own by building a new tab with the same address and
// title and then closing the agent's. Returns null for a tab that no agent owns.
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
    // The new tab takes the agent tab's index and so stands just before it until that one closes.
    // If the agent tab is not in the list, it goes to the first loose place.
    next.insert(next.begin() + (at >= 0 ? at : firstLooseIndex(next)), own);
    setTabs(std::move(next));
    raiseLayout();
    if (!record.url.empty() && readsAsURL(record.url)) own->load(record.url, VisitTransition::link);
    // Selection moves before the agent tab is closed. By the time the list of agent tabs changes,
    // the leaving tab is no longer the selected one, and reconcileAgentTabs does not pick another.
    if (wasSelected) setSelected(own->id());
    if (backgroundBrowser_) backgroundBrowser_->close(agentTab->id());
    requestSave();
    return own;
}

void BrowserModel::hibernate(const std::string& tabID) {
    // The selected tab is left awake, as it may be on screen.
    if (selected.get() == tabID) return;
    auto sleeping = tab(tabID);
    if (!sleeping) return;
    sleeping->hibernate();
    // A sleeping page can no longer use an answer, so its open permission prompts go too.
    permissionPrompts_->cancel(tabID);
}

void BrowserModel::closeWindow() {
    hideFindBar();
    permissionPrompts_->cancelAll();
    for (const auto& each : tabs.get()) each->endSignIns();
    bool wasFront = isFrontWindow;
    // Cleared before updateForeground runs, so that the update already sees a window that is not
    // in front.
    isFrontWindow = false;
    if (wasFront) updateForeground();
    for (const auto& each : tabs.get()) {
        // Agent tabs run on in the background browser, so closing a window neither stops nor
        // hibernates them.
        if (each->agentOwner) continue;
        each->stopLoading();
        each->hibernate();
    }
    window.reset();
}

// Empties a private window; in other modes it does nothing. Prompts, downloads and pages are
// stopped first, while the tabs can still be reached through the list.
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
    // The closed tabs go as well, or a page of the ended session could be reopened.
    setClosed({});
    onVisit = nullptr;
}

// Agent tabs.

void BrowserModel::attachBackgroundBrowser(const std::shared_ptr<BackgroundBrowser>& browser, std::function<bool(const std::string&)> shows) {
    // Stored ahead of both paths below, because reconcileAgentTabs asks this function which agent
    // tabs belong in the window.
    showsAgentTab_ = std::move(shows);
    // Attaching the same browser again may bring a new filter, so the tabs are matched once more,
    // but a second observer is not added.
    if (backgroundBrowser_ == browser) {
        reconcileAgentTabs(browser->tabs.get());
        return;
    }
    backgroundTabsObservation_.cut();
    backgroundBrowser_ = browser;
    // The observer holds both sides weakly, so the subscription keeps neither the window nor the
    // background browser alive.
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
    // With a filter that refuses all, the reconcile below drops every agent tab from the window.
    // The browser is released after that, since its list is still read there.
    showsAgentTab_ = [](const std::string&) { return false; };
    if (backgroundBrowser_) reconcileAgentTabs(backgroundBrowser_->tabs.get());
    backgroundBrowser_.reset();
}

// Brings the window's agent tabs in line with the background browser's list. A mirror shares the
// ID of its agent tab: those still shown keep their objects and are updated, new ones are added,
// and the others leave. The user's own tabs keep their order.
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
        // Done ahead of the early return below, so a new title or address arrives even when the
        // set of tabs is unchanged.
        if (auto mirrored = tab(agentTab->id)) mirrored->followAgentTab(*agentTab);
    }
    int index = firstLooseIndex(kept);
    for (const auto* agentTab : shown) {
        if (keptIDs.contains(agentTab->id)) continue;
        auto mirrored = std::make_shared<BrowserTab>(*agentTab);
        connect(mirrored);
        kept.insert(kept.begin() + index, mirrored);
        // The index moves on so that new tabs keep the agents' order: with a first loose index of
        // 2, two new ones land at 2 and 3.
        ++index;
    }
    const auto& current = tabs.get();
    bool same = kept.size() == current.size() &&
                std::equal(kept.begin(), kept.end(), current.begin(), [](const auto& a, const auto& b) { return a->id() == b->id(); });
    // Nothing entered or left, so the layout is not raised and no save is asked for.
    if (same) return;
    // The leaving tab and the removed IDs are worked out before setTabs replaces the list they are
    // compared with.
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
    // Uses the visible tabs from before the change, in which the leaving tab still has its place
    // and neighbours.
    if (leaving) setSelected(nextSelection(leaving, visible, false));
    // Dropping the last agent tab can empty the list, and the window then gets a blank tab.
    if (tabs.get().empty()) appendEmptyTab();
    requestSave();
}

// Find in page.

void BrowserModel::showFindBar() {
    if (surface.get() == BrowserSurface::browse) finder_.show();
}

void BrowserModel::hideFindBar() { finder_.hide(); }

void BrowserModel::findAgain(bool backwards) {
    if (surface.get() == BrowserSurface::browse) finder_.findAgain(backwards);
}

// Printing.

void BrowserModel::pagePrintRequested(const TabPointer& tab, Date now) {
    // A page may ask to print only while it is the active tab on the browse surface. Requests from
    // hidden pages are dropped, not queued.
    if (surface.get() != BrowserSurface::browse || !tab || tab != active() || !tab->webView) return;
    if (tab->pageFailure.get() || tab->isPrinting) return;
    if (auto shown = window.lock(); shown && shown->hasAttachedSheet()) return;
    if (!PagePrintLimit::allows(tab->pagePrintRequests, tab->lastPrintEnded, now)) return;
    // Old requests are trimmed after the limit has looked at them, and only granted requests are
    // recorded, so refused ones do not count towards it.
    std::erase_if(tab->pagePrintRequests, [&](Date d) { return (now - d).count() >= 60; });
    tab->pagePrintRequests.push_back(now);
    runPrint(tab);
}

void BrowserModel::runPrint(const TabPointer& tab) {
    if (!tab || tab->isPrinting || !tab->webView) return;
    // Set before print is called, so a second request made meanwhile is turned away by the check
    // above. If no print dialog came up, the mark is taken back below, as no finish is awaited.
    tab->isPrinting = true;
    // A tab closed during printing is not kept alive by the callback, which then does nothing.
    std::weak_ptr<BrowserTab> weak = tab;
    bool shown = tab->webView->print([weak] {
        if (auto printed = weak.lock()) printed->printFinished(vesk::now());
    });
    if (!shown) tab->isPrinting = false;
}

void BrowserModel::downloadDidFail(const std::optional<std::string>& tabID, const std::string& filename, const std::string& message) {
    if (!tabID) return;
    // A download without a tab, or whose tab has left the window, gives no notice.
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
        // Agent tabs and source views are not navigated away from, so the bookmark opens in a new
        // tab instead.
        if (surface.get() == BrowserSurface::browse && shown && !shown->agentOwner && !shown->isSourceView) {
            shown->navigate(url);
        } else {
            newTab(url);
        }
        return;
    }
    case LinkDisposition::backgroundTab: {
        // The tab is added and loaded without being selected, so the user stays on the current
        // page.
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
        // The address has to match exactly: one that differs by a trailing slash counts as another
        // page and gets its own bookmark.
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
