// Opening, placing and selecting tabs; closing them and the closed-tab stack.

#include <algorithm>
#include <unordered_set>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/browser/browser_model.h"
#include "core/browser/tab_lists.h"
#include "core/search/typed_address.h"

namespace vesk {
namespace {

constexpr std::size_t kClosedLimit = 50;

using tab_lists::indexOf;


}  // namespace

TabPointer BrowserModel::freshTab(const std::optional<std::string>& openerID) {
    SavedTab record = SavedTab::fresh();
    record.openerID = openerID;
    return std::make_shared<BrowserTab>(record);
}

void BrowserModel::connect(const TabPointer& tab) {
    std::weak_ptr<BrowserModel> weakModel = weak_from_this();
    std::weak_ptr<BrowserTab> weakTab = tab;
    tab->changed = [weakModel] {
        if (auto self = weakModel.lock()) self->tabDidChange();
    };
    if (!tab->hiddenSince && !tab->selection.isSelected.get()) tab->hiddenSince = sleepClock();
    tab->setCachedIcons(cachedIcons_);
    if (tab->agentOwner) return;
    tab->siteTrust = siteTrust_;
    tab->makePageView = pageViews_;
    const bool normal = mode_ == BrowsingMode::normal;
    tab->isPrivate = !normal;
    tab->siteZoom = siteZoom_;
    tab->downloads = downloads_;
    tab->permissions = permissions_;
    tab->newWindowOpener = [weakModel]() -> std::function<void(const std::string&)> {
        auto self = weakModel.lock();
        return self ? self->openInNewWindow : nullptr;
    };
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
        self->place(created, opener);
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
            reply(false);
            return;
        }
        self->permissionPrompts_->handle(ask, std::move(reply));
    };
    tab->closeRequested = [weakModel, weakTab] {
        auto self = weakModel.lock();
        auto closing = weakTab.lock();
        if (self && closing) self->close(closing, true);
    };
    tab->printRequested = [weakModel, weakTab] {
        auto self = weakModel.lock();
        auto source = weakTab.lock();
        if (self && source) self->pagePrintRequested(source, now());
    };
}

int BrowserModel::firstLooseIndex(const std::vector<TabPointer>& list) const {
    const auto grouped = groupedTabIDs();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i]->pinned.get() && !grouped.contains(list[i]->id())) return static_cast<int>(i);
    }
    return static_cast<int>(list.size());
}

TabPointer BrowserModel::appendEmptyTab() {
    auto created = addLooseTab();
    setSelected(created->id());
    return created;
}

TabPointer BrowserModel::addLooseTab() {
    auto created = freshTab();
    connect(created);
    auto next = tabs.get();
    next.insert(next.begin() + firstLooseIndex(next), created);
    setTabs(std::move(next));
    raiseLayout();
    return created;
}

int BrowserModel::insertionIndex(const TabPointer& opener) const {
    const auto& list = tabs.get();
    int at = indexOf(list, opener->id());
    if (at < 0) return static_cast<int>(list.size());
    std::size_t index = static_cast<std::size_t>(at) + 1;
    while (index < list.size() && list[index]->openerID == opener->id()) ++index;
    return static_cast<int>(index);
}

void BrowserModel::place(TabPointer tab, TabPointer opener) {
    auto groups = manualGroups.get();
    for (auto& group : groups) {
        int k = indexOf(group.tabIDs, opener->id());
        if (k < 0) continue;
        std::size_t j = static_cast<std::size_t>(k) + 1;
        while (j < group.tabIDs.size()) {
            auto member = this->tab(group.tabIDs[j]);
            if (!member || member->openerID != opener->id()) break;
            ++j;
        }
        auto next = tabs.get();
        next.push_back(tab);
        setTabs(std::move(next));
        raiseLayout();
        group.tabIDs.insert(group.tabIDs.begin() + static_cast<long>(j), tab->id());
        manualGroups.set(std::move(groups));
        raiseLayout();
        return;
    }
    int index = opener->pinned.get() ? firstLooseIndex(tabs.get()) : insertionIndex(opener);
    auto next = tabs.get();
    next.insert(next.begin() + index, tab);
    setTabs(std::move(next));
    raiseLayout();
}

TabPointer BrowserModel::openLink(const std::string& url, TabPointer opener, bool selecting) {
    auto created = freshTab(opener->id());
    connect(created);
    place(created, opener);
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

void BrowserModel::newTab(const std::optional<std::string>& text) {
    setSurface(BrowserSurface::browse);
    auto shown = active();
    if (text) {
        if (shown && shown->isEmptyStartTab()) {
            shown->navigate(*text);
        } else {
            appendEmptyTab()->navigate(*text);
        }
        focusAddress.set(newUUID());
    } else {
        if (!shown || !shown->isEmptyStartTab() || shown->holdsStartText) {
            const auto grouped = groupedTabIDs();
            TabPointer idle;
            for (const auto& each : tabs.get()) {
                if (each->isEmptyStartTab() && !each->holdsStartText && !grouped.contains(each->id()) &&
                    !splitOf(each->id())) {
                    idle = each;
                    break;
                }
            }
            if (idle) {
                auto next = tabs.get();
                std::erase(next, idle);
                setTabs(next);
                raiseLayout();
                next.insert(next.begin() + firstLooseIndex(next), idle);
                setTabs(std::move(next));
                raiseLayout();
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

std::vector<TabPointer> BrowserModel::tabsForIncomingPages(std::size_t count) {
    std::vector<TabPointer> opened;
    if (count > 0) opened.push_back(tabForIncomingPage());
    while (opened.size() < count) opened.push_back(appendEmptyTab());
    return opened;
}

void BrowserModel::select(TabPointer tab) {
    if (!tab || !this->tab(tab->id())) return;
    if (surface.get() != BrowserSurface::browse) setSurface(BrowserSurface::browse);
    if (showFind.get()) hideFindBar();
    if (selected.get() == tab->id()) return;
    setSelected(tab->id());
    requestSave();
    permissionPrompts_->presentNextAlert();
}

void BrowserModel::selectRelative(int offset) {
    auto list = visibleTabs();
    if (list.empty()) return;
    int n = static_cast<int>(list.size());
    int c = selected.get() ? std::max(indexOf(list, *selected.get()), 0) : 0;
    select(list[static_cast<std::size_t>(((c + offset) % n + n) % n)]);
}

void BrowserModel::selectNumber(int number) {
    auto list = visibleTabs();
    if (number < 1 || number > 9) return;
    int index = (number == 9 ? static_cast<int>(list.size()) : number) - 1;
    if (index >= 0 && index < static_cast<int>(list.size())) select(list[static_cast<std::size_t>(index)]);
}

void BrowserModel::insertLoose(TabPointer tab, int index) {
    auto loose = looseTabs();
    std::erase_if(loose, [&](const TabPointer& each) { return each->id() == tab->id(); });
    auto next = tabs.get();
    bool inserted = false;
    if (index < static_cast<int>(loose.size())) {
        int at = indexOf(next, loose[static_cast<std::size_t>(std::max(index, 0))]->id());
        if (at >= 0) {
            next.insert(next.begin() + at, tab);
            inserted = true;
        }
    }
    if (!inserted && !loose.empty()) {
        int at = indexOf(next, loose.back()->id());
        if (at >= 0) {
            next.insert(next.begin() + at + 1, tab);
            inserted = true;
        }
    }
    if (!inserted) next.push_back(tab);
    setTabs(std::move(next));
    raiseLayout();
}

// Closing.

void BrowserModel::close(TabPointer tab, bool preferOpener) {
    const auto visible = visibleTabs();
    if (!tab || !this->tab(tab->id())) return;
    if (tab->agentOwner) {
        if (backgroundBrowser_) backgroundBrowser_->close(tab->id());
        return;
    }
    permissionPrompts_->cancel(tab->id());
    tab->endSignIns();
    if (!tab->url.get().empty() && !tab->isSourceView) {
        ClosedTab entry;
        entry.saved = tab->saved();
        entry.orderedIndex = std::max(indexOf(orderedTabs(), tab->id()), 0);
        for (const auto& group : manualGroups.get()) {
            int at = indexOf(group.tabIDs, tab->id());
            if (at < 0) continue;
            entry.groupID = group.id;
            entry.indexInGroup = at;
            break;
        }
        entry.looseIndex = std::max(indexOf(looseTabs(), tab->id()), 0);
        entry.entryID = newUUID();
        entry.closedAt = now();
        auto next = closed_;
        next.push_back(std::move(entry));
        setClosed(next);
        if (next.size() > kClosedLimit) {
            next.erase(next.begin());
            setClosed(std::move(next));
        }
    }
    tab->stopLoading();
    takeOut(tab, visible, preferOpener);
    requestSave();
}

void BrowserModel::takeOut(TabPointer tab, const std::vector<TabPointer>& visible, bool preferOpener) {
    bool wasSelected = selected.get() == tab->id();
    // The other side of a split stays, and shows in its place.
    std::optional<std::string> partner;
    if (auto split = splitOf(tab->id())) partner = split->partner(tab->id());
    if (partner) separate(tab->id());
    removeFromGroups({tab->id()});
    auto next = tabs.get();
    std::erase_if(next, [&](const TabPointer& each) { return each->id() == tab->id(); });
    setTabs(std::move(next));
    raiseLayout();
    for (const auto& each : tabs.get()) {
        if (each->openerID == tab->id()) each->openerID.reset();
    }
    if (wasSelected) setSelected(partner ? partner : nextSelection(tab, visible, preferOpener));
    if (tabs.get().empty()) appendEmptyTab();
}

std::optional<std::string> BrowserModel::nextSelection(const TabPointer& removed, const std::vector<TabPointer>& list,
                                                       bool preferOpener) const {
    auto isOpen = [&](const std::string& id) { return tab(id) != nullptr; };
    if (preferOpener && removed->openerID && isOpen(*removed->openerID)) return removed->openerID;
    if (removed->agentOwner && lastPersonalSelection && isOpen(*lastPersonalSelection)) return lastPersonalSelection;
    auto firstOf = [](const std::vector<TabPointer>& tabsList) -> std::optional<std::string> {
        if (tabsList.empty()) return std::nullopt;
        return tabsList.front()->id();
    };
    int at = indexOf(list, removed->id());
    if (at < 0) {
        if (auto first = firstOf(visibleTabs())) return first;
        return firstOf(tabs.get());
    }
    for (std::size_t i = static_cast<std::size_t>(at) + 1; i < list.size(); ++i) {
        if (isOpen(list[i]->id())) return list[i]->id();
    }
    for (int i = at - 1; i >= 0; --i) {
        if (isOpen(list[static_cast<std::size_t>(i)]->id())) return list[static_cast<std::size_t>(i)]->id();
    }
    return firstOf(tabs.get());
}

bool BrowserModel::isLastTab(const TabPointer& tab) const {
    std::vector<TabPointer> own;
    for (const auto& each : tabs.get()) {
        if (!each->agentOwner) own.push_back(each);
    }
    return tab && own.size() == 1 && own.front()->id() == tab->id();
}

void BrowserModel::setClosed(std::vector<ClosedTab> next) {
    closed_ = std::move(next);
    std::vector<ClosedTabSummary> summaries;
    for (auto entry = closed_.rbegin(); entry != closed_.rend(); ++entry) {
        summaries.push_back({entry->entryID, entry->saved.title, entry->saved.url, entry->closedAt});
    }
    recentlyClosed.set(std::move(summaries));
}

void BrowserModel::restore(const ClosedTab& entry) {
    SavedTab record = entry.saved;
    record.id = newUUID();
    record.createdAt.reset();
    record.lastActivatedAt.reset();
    record.urlChangedAt.reset();
    if (record.openerID && !tab(*record.openerID)) record.openerID.reset();
    auto created = std::make_shared<BrowserTab>(record);
    connect(created);
    if (record.pinned) {
        auto pinned = pinnedTabs();
        auto next = tabs.get();
        int at = entry.orderedIndex < static_cast<int>(pinned.size())
                     ? indexOf(next, pinned[static_cast<std::size_t>(entry.orderedIndex)]->id())
                     : -1;
        next.insert(at >= 0 ? next.begin() + at : next.end(), created);
        setTabs(std::move(next));
        raiseLayout();
    } else if (auto groups = manualGroups.get();
               entry.groupID && std::any_of(groups.begin(), groups.end(), [&](const auto& g) { return g.id == *entry.groupID; })) {
        auto next = tabs.get();
        next.push_back(created);
        setTabs(std::move(next));
        raiseLayout();
        for (auto& group : groups) {
            if (group.id != *entry.groupID) continue;
            auto at = std::min<std::size_t>(static_cast<std::size_t>(std::max(entry.indexInGroup, 0)), group.tabIDs.size());
            group.tabIDs.insert(group.tabIDs.begin() + static_cast<long>(at), created->id());
            break;
        }
        manualGroups.set(std::move(groups));
        raiseLayout();
    } else {
        insertLoose(created, entry.looseIndex);
    }
    setSurface(BrowserSurface::browse);
    setSelected(created->id());
    requestSave();
}

void BrowserModel::reopenClosedTab() {
    if (closed_.empty()) return;
    auto next = closed_;
    ClosedTab entry = next.back();
    next.pop_back();
    setClosed(std::move(next));
    restore(entry);
}

void BrowserModel::reopenClosedTab(const std::string& entryID) {
    for (std::size_t i = closed_.size(); i-- > 0;) {
        if (closed_[i].entryID != entryID) continue;
        auto next = closed_;
        ClosedTab entry = next[i];
        next.erase(next.begin() + static_cast<long>(i));
        setClosed(std::move(next));
        restore(entry);
        return;
    }
}

std::optional<Date> BrowserModel::lastClosedTabAt() const {
    if (closed_.empty()) return std::nullopt;
    return closed_.back().closedAt;
}

void BrowserModel::forgetClosedTabs() { setClosed({}); }

}  // namespace vesk
