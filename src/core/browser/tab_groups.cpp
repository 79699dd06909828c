// Pins, manual groups, moving tabs and groups, and folded groups.

#include <algorithm>
#include <map>
#include <unordered_set>

#include "core/base/identifiers.h"
#include "core/browser/browser_model.h"
#include "core/browser/tab_lists.h"
#include "core/text/folding.h"

namespace vesk {
namespace {

using tab_lists::indexOf;

ManualTabGroup* groupWithID(std::vector<ManualTabGroup>& groups, const std::string& id) {
    for (auto& group : groups) {
        if (group.id == id) return &group;
    }
    return nullptr;
}

void dropEmpty(std::vector<ManualTabGroup>& groups) {
    std::erase_if(groups, [](const ManualTabGroup& group) { return group.tabIDs.empty(); });
}

// Spaces and tabs at both ends only; line breaks stay.
std::string trimSpacesAndTabs(const std::string& text) {
    auto start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

}  // namespace

std::vector<ManualTabGroup> BrowserModel::validGroups(const std::vector<ManualTabGroup>& groups, const std::vector<TabPointer>& tabs) {
    std::unordered_set<std::string> eligible;
    for (const auto& each : tabs) {
        if (!each->pinned.get()) eligible.insert(each->id());
    }
    std::unordered_set<std::string> seen;
    std::vector<ManualTabGroup> out;
    for (auto group : groups) {
        std::vector<std::string> kept;
        for (const auto& id : group.tabIDs) {
            if (eligible.contains(id) && seen.insert(id).second) kept.push_back(id);
        }
        if (kept.empty()) continue;
        group.tabIDs = std::move(kept);
        if (trimSpacesAndTabs(group.name).empty()) group.name = "New group";
        out.push_back(std::move(group));
    }
    return out;
}

void BrowserModel::removeFromGroups(const std::set<std::string>& ids) {
    auto groups = manualGroups.get();
    bool touched = false;
    for (auto& group : groups) {
        auto before = group.tabIDs.size();
        std::erase_if(group.tabIDs, [&](const std::string& id) { return ids.contains(id); });
        touched = touched || group.tabIDs.size() != before;
    }
    if (!touched) return;
    dropEmpty(groups);
    manualGroups.set(std::move(groups));
    raiseLayout();
}

void BrowserModel::togglePin(TabPointer tab) {
    if (!tab || indexOf(tabs.get(), tab->id()) < 0) return;
    auto others = tabs.get();
    std::erase_if(others, [&](const TabPointer& each) { return each->id() == tab->id(); });
    int position = 0;
    if (tab->pinned.get()) {
        tab->pinned.set(false);
        position = firstLooseIndex(others);
    } else {
        removeFromGroups({tab->id()});
        tab->pinned.set(true);
        for (std::size_t i = 0; i < others.size(); ++i) {
            if (others[i]->pinned.get()) position = static_cast<int>(i) + 1;
        }
    }
    others.insert(others.begin() + position, tab);
    setTabs(std::move(others));
    layoutCommit();
}

std::optional<std::string> BrowserModel::createGroup(const std::optional<std::string>& name, std::optional<SealPigment> color,
                                                     const std::vector<std::string>& tabIDs) {
    std::unordered_set<std::string> eligible;
    for (const auto& each : tabs.get()) {
        if (!each->pinned.get()) eligible.insert(each->id());
    }
    std::vector<std::string> kept;
    for (const auto& id : tabIDs) {
        if (eligible.contains(id) && indexOf(kept, id) < 0) kept.push_back(id);
    }
    if (kept.empty()) return std::nullopt;
    std::optional<std::string> anchor;
    for (const auto& group : manualGroups.get()) {
        if (indexOf(group.tabIDs, kept.front()) >= 0) {
            anchor = group.id;
            break;
        }
    }
    ManualTabGroup created;
    created.id = newUUID();
    created.name = (name ? ManualTabGroup::cleanName(*name) : std::nullopt).value_or("New group");
    created.color = color.value_or(ManualTabGroup::nextColor(manualGroups.get()));
    created.tabIDs = kept;
    auto groups = manualGroups.get();
    for (auto& group : groups) std::erase_if(group.tabIDs, [&](const std::string& id) { return indexOf(kept, id) >= 0; });
    dropEmpty(groups);
    std::size_t position = 0;
    for (std::size_t i = 0; anchor && i < groups.size(); ++i) {
        if (groups[i].id == *anchor) position = i + 1;
    }
    groups.insert(groups.begin() + static_cast<long>(position), created);
    manualGroups.set(std::move(groups));
    layoutCommit();
    return created.id;
}

void BrowserModel::newGroupFromSelection() {
    if (newGroupHandler) return newGroupHandler();
    if (auto shown = active(); shown && !shown->pinned.get()) createGroup(std::nullopt, std::nullopt, {shown->id()});
}

void BrowserModel::renameGroup(const std::string& groupID, const std::string& name) {
    auto groups = manualGroups.get();
    auto* group = groupWithID(groups, groupID);
    if (!group) return;
    auto cleaned = ManualTabGroup::cleanName(name);
    if (!cleaned || *cleaned == group->name) return;
    group->name = *cleaned;
    manualGroups.set(std::move(groups));
    layoutCommit();
}

void BrowserModel::setGroupColor(const std::string& groupID, SealPigment color) {
    auto groups = manualGroups.get();
    auto* group = groupWithID(groups, groupID);
    if (!group || group->color == color) return;
    group->color = color;
    manualGroups.set(std::move(groups));
    layoutCommit();
}

void BrowserModel::setGroupCollapsed(const std::string& groupID, bool collapsed) {
    auto groups = manualGroups.get();
    auto* group = groupWithID(groups, groupID);
    if (!group || group->collapsed == collapsed) return;
    group->collapsed = collapsed;
    manualGroups.set(std::move(groups));
    layoutCommit();
}

void BrowserModel::toggleGroupCollapsed(const std::string& groupID) {
    auto groups = manualGroups.get();
    if (auto* group = groupWithID(groups, groupID)) setGroupCollapsed(groupID, !group->collapsed);
}

void BrowserModel::ungroup(const std::string& groupID) {
    auto groups = manualGroups.get();
    auto* group = groupWithID(groups, groupID);
    if (!group) return;
    std::vector<TabPointer> members;
    for (const auto& id : group->tabIDs) {
        if (auto member = tab(id)) members.push_back(member);
    }
    const std::vector<std::string> ids = group->tabIDs;
    auto rest = tabs.get();
    std::erase_if(rest, [&](const TabPointer& each) { return indexOf(ids, each->id()) >= 0; });
    std::erase_if(groups, [&](const ManualTabGroup& each) { return each.id == groupID; });
    manualGroups.set(std::move(groups));
    raiseLayout();
    rest.insert(rest.begin() + firstLooseIndex(rest), members.begin(), members.end());
    setTabs(std::move(rest));
    layoutCommit();
}

void BrowserModel::closeGroup(const std::string& groupID) {
    auto groups = manualGroups.get();
    auto* group = groupWithID(groups, groupID);
    if (!group) return;
    const std::vector<std::string> ids = group->tabIDs;
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        if (auto member = tab(*id)) close(member, false);
    }
}

// Moving.

void BrowserModel::move(const std::string& tabID, const TabDestination& destination) {
    auto moving = tab(tabID);
    if (!moving) return;
    if (auto* loose = std::get_if<TabDestination::Loose>(&destination.place)) {
        int index = loose->index;
        int at = indexOf(looseTabs(), tabID);
        if (at >= 0 && at < index) --index;
        if (moving->pinned.get()) moving->pinned.set(false);
        removeFromGroups({tabID});
        auto next = tabs.get();
        std::erase(next, moving);
        setTabs(std::move(next));
        raiseLayout();
        insertLoose(moving, std::max(index, 0));
        requestSave();
    } else if (auto* target = std::get_if<TabDestination::Group>(&destination.place)) {
        auto groups = manualGroups.get();
        if (!groupWithID(groups, target->groupID)) return;
        if (moving->pinned.get()) {
            moving->pinned.set(false);
            raiseLayout();
        }
        int index = target->index;
        int at = indexOf(groupWithID(groups, target->groupID)->tabIDs, tabID);
        if (at >= 0 && at < index) --index;
        for (auto& group : groups) std::erase(group.tabIDs, tabID);
        auto& ids = groupWithID(groups, target->groupID)->tabIDs;
        auto position = std::min<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), ids.size());
        ids.insert(ids.begin() + static_cast<long>(position), tabID);
        dropEmpty(groups);
        manualGroups.set(std::move(groups));
        layoutCommit();
    } else {
        int index = std::max(std::get<TabDestination::Pinned>(destination.place).index, 0);
        auto others = tabs.get();
        std::erase(others, moving);
        std::vector<int> pinnedPlaces;
        for (std::size_t i = 0; i < others.size(); ++i) {
            if (others[i]->pinned.get()) pinnedPlaces.push_back(static_cast<int>(i));
        }
        removeFromGroups({tabID});
        if (!moving->pinned.get()) moving->pinned.set(true);
        int position = index < static_cast<int>(pinnedPlaces.size()) ? pinnedPlaces[static_cast<std::size_t>(index)]
                       : pinnedPlaces.empty()                        ? 0
                                                                     : pinnedPlaces.back() + 1;
        others.insert(others.begin() + position, moving);
        setTabs(std::move(others));
        layoutCommit();
    }
}

void BrowserModel::moveGroup(const std::string& groupID, int position) {
    auto groups = manualGroups.get();
    auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& group) { return group.id == groupID; });
    if (found == groups.end()) return;
    ManualTabGroup moving = *found;
    groups.erase(found);
    auto at = std::min<std::size_t>(static_cast<std::size_t>(std::max(position, 0)), groups.size());
    groups.insert(groups.begin() + static_cast<long>(at), moving);
    if (groups == manualGroups.get()) return;
    manualGroups.set(std::move(groups));
    layoutCommit();
}

void BrowserModel::addTabs(const std::vector<std::string>& tabIDs, const std::string& groupID) {
    for (const auto& id : tabIDs) {
        auto groups = manualGroups.get();
        auto* group = groupWithID(groups, groupID);
        if (!group) return;
        move(id, TabDestination::group(groupID, static_cast<int>(group->tabIDs.size())));
    }
}

void BrowserModel::removeFromGroup(const std::string& tabID) {
    if (groupedTabIDs().contains(tabID)) move(tabID, TabDestination::loose(0));
}

// Folded groups.

std::optional<std::string> BrowserModel::foldAway(const std::vector<std::string>& tabIDs, const std::string& name,
                                                  const std::string& summary) {
    std::vector<TabPointer> candidates;
    for (const auto& each : orderedTabs()) {
        if (indexOf(tabIDs, each->id()) >= 0 && !each->pinned.get() && !each->agentOwner && !each->url.get().empty()) {
            candidates.push_back(each);
        }
    }
    if (candidates.empty()) return std::nullopt;
    const auto visible = visibleTabs();
    FoldedTabGroup record{newUUID(), name, summary, now(), {}};
    std::set<std::string> ids;
    TabPointer selectedCandidate;
    for (const auto& each : candidates) {
        record.tabs.push_back(each->saved());
        ids.insert(each->id());
        if (selected.get() == each->id()) selectedCandidate = each;
    }
    for (const auto& each : candidates) each->stopLoading();
    for (const auto& id : ids) separate(id);
    removeFromGroups(ids);
    auto next = tabs.get();
    std::erase_if(next, [&](const TabPointer& each) { return ids.contains(each->id()); });
    setTabs(std::move(next));
    raiseLayout();
    for (const auto& each : tabs.get()) {
        if (each->openerID && ids.contains(*each->openerID)) each->openerID.reset();
    }
    session_->folded.update([&](auto& list) { list.push_back(record); });
    if (selectedCandidate) setSelected(nextSelection(selectedCandidate, visible, false));
    if (tabs.get().empty()) appendEmptyTab();
    requestSave();
    return record.id;
}

void BrowserModel::restoreFolded(const std::string& groupID) {
    auto list = session_->folded.get();
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& group) { return group.id == groupID; });
    if (found == list.end()) return;
    auto records = found->tabs;
    list.erase(found);
    session_->folded.set(std::move(list));
    insertRestored(records);
}

void BrowserModel::restoreFolded(const std::string& groupID, const std::string& tabID) {
    auto list = session_->folded.get();
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& group) { return group.id == groupID; });
    if (found == list.end()) return;
    auto record = std::find_if(found->tabs.begin(), found->tabs.end(), [&](const auto& saved) { return saved.id == tabID; });
    if (record == found->tabs.end()) return;
    SavedTab reopened = *record;
    std::erase_if(found->tabs, [&](const auto& saved) { return saved.id == tabID; });
    if (found->tabs.empty()) list.erase(found);
    session_->folded.set(std::move(list));
    insertRestored({reopened});
}

void BrowserModel::insertRestored(const std::vector<SavedTab>& records) {
    std::map<std::string, std::string> renamed;
    for (const auto& record : records) renamed[record.id] = newUUID();
    std::vector<TabPointer> created;
    for (auto record : records) {
        record.id = renamed[record.id];
        record.pinned = false;
        record.openerID = record.openerID && renamed.contains(*record.openerID) ? std::optional(renamed[*record.openerID]) : std::nullopt;
        record.createdAt.reset();
        record.lastActivatedAt.reset();
        record.urlChangedAt.reset();
        auto tab = std::make_shared<BrowserTab>(record);
        connect(tab);
        created.push_back(tab);
    }
    auto next = tabs.get();
    next.insert(next.begin() + firstLooseIndex(next), created.begin(), created.end());
    setTabs(std::move(next));
    layoutCommit();
}

void BrowserModel::discardFolded(const std::string& groupID) {
    auto list = session_->folded.get();
    if (std::none_of(list.begin(), list.end(), [&](const auto& group) { return group.id == groupID; })) return;
    std::erase_if(list, [&](const auto& group) { return group.id == groupID; });
    session_->folded.set(std::move(list));
    requestSave();
}

}  // namespace vesk
