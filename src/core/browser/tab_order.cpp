/*
 * Edits and reads the order of one window's tabs, held as a flat tab list and a separate list of
 * groups that name tabs by id. The shown order is derived from both: pin flags and group lists
 * decide the section, and the flat list orders the pinned and the loose tabs. Edits copy a
 * published list, change the copy and set it back, then raise the layout revision. Pin, group and
 * move actions also tell the host, through commit or directly, while the placing, removing and
 * restoring functions only raise the revision. Groups are meant to hold unpinned tabs, each in one
 * group, so a tab leaves its groups before it is pinned.
 */
#include "core/browser/tab_order.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/base/identifiers.h"
#include "core/browser/tab_lists.h"

namespace vesk {
namespace {

using tab_lists::indexOf;

// The result points into `groups`, so it holds only until that vector gains or loses a group.
// Callers pass a local copy, edit it through the pointer, then publish the copy.
ManualTabGroup* groupWithID(std::vector<ManualTabGroup>& groups, const std::string& id) {
    for (auto& group : groups) {
        if (group.id == id) return &group;
    }
    return nullptr;
}

// Runs after ids were taken out of groups, so that a group vanishes with its last member.
void dropEmpty(std::vector<ManualTabGroup>& groups) {
    std::erase_if(groups, [](const ManualTabGroup& group) { return group.tabIDs.empty(); });
}

// Spaces and tabs at both ends only; line breaks stay.
std::string trimSpacesAndTabs(const std::string& text) {
    // For "  a b " the start is 2 and the last kept character is at 4, so 3 characters are copied:
    // "a b".
    auto start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

}  // namespace

// Lists.

TabPointer TabOrder::tab(const std::string& id) const {
    for (const auto& each : tabs.get()) {
        if (each->id() == id) return each;
    }
    return nullptr;
}

// Ids come straight from the groups and are not checked against `tabs`.
std::set<std::string> TabOrder::groupedTabIDs() const {
    std::set<std::string> ids;
    for (const auto& group : manualGroups.get()) ids.insert(group.tabIDs.begin(), group.tabIDs.end());
    return ids;
}

std::vector<TabPointer> TabOrder::pinnedTabs() const {
    std::vector<TabPointer> out;
    for (const auto& each : tabs.get()) {
        if (each->pinned.get()) out.push_back(each);
    }
    return out;
}

// Loose tabs keep their relative order from `tabs`, though pinned and grouped tabs may stand
// between them there.
std::vector<TabPointer> TabOrder::looseTabs() const {
    const auto grouped = groupedTabIDs();
    std::vector<TabPointer> out;
    for (const auto& each : tabs.get()) {
        if (!each->pinned.get() && !grouped.contains(each->id())) out.push_back(each);
    }
    return out;
}

// Nothing here filters duplicates: a tab both pinned and in a group would be listed twice. A group
// id without a tab in the list is skipped.
std::vector<TabPointer> TabOrder::orderedTabs() const {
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

// Takes the list as an argument so callers can pass a copy they are still editing, but reads
// membership from the published groups. Without a loose tab the result is the list's size, which
// is a valid place to insert at.
int TabOrder::firstLooseIndex(const std::vector<TabPointer>& list) const {
    const auto grouped = groupedTabIDs();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i]->pinned.get() && !grouped.contains(list[i]->id())) return static_cast<int>(i);
    }
    return static_cast<int>(list.size());
}

// False for a null tab, and for an agent's tab, since that never enters `own`.
bool TabOrder::isLastOwnTab(const TabPointer& tab) const {
    std::vector<TabPointer> own;
    for (const auto& each : tabs.get()) {
        if (!each->agentOwner) own.push_back(each);
    }
    return tab && own.size() == 1 && own.front()->id() == tab->id();
}

// The result follows the shown order, not that of `ids`: with tabs a, b, c and ids {c, a} it gives
// a, c when both qualify. An id given twice yields its tab once.
std::vector<TabPointer> TabOrder::foldable(const std::vector<std::string>& ids) const {
    std::vector<TabPointer> found;
    for (const auto& each : orderedTabs()) {
        if (indexOf(ids, each->id()) >= 0 && !each->pinned.get() && !each->agentOwner && !each->url.get().empty()) {
            found.push_back(each);
        }
    }
    return found;
}

void TabOrder::write(SavedWindow& record) const {
    for (const auto& each : tabs.get()) {
        if (!each->agentOwner && !each->isSourceView) record.tabs.push_back(each->saved());
    }
    // Read after the tabs were added, because a group may only name tabs the record holds. The
    // groups are trimmed as copies, so the live ones keep their agent and source view members.
    const auto kept = tab_lists::savedIDs(record);
    std::vector<ManualTabGroup> groups;
    for (auto group : manualGroups.get()) {
        std::erase_if(group.tabIDs, [&](const std::string& id) { return !kept.contains(id); });
        if (!group.tabIDs.empty()) groups.push_back(std::move(group));
    }
    // With no group left, the record's own `groups` stays as it came in.
    if (!groups.empty()) record.groups = std::move(groups);
}

// Must run while the tab is still in its place, as a tab not found gets 0 for its indexes. A
// grouped tab also gets loose index 0, so if its group is gone later, insertAt puts it first among
// the loose tabs.
TabPosition TabOrder::positionOf(const std::string& tabID) const {
    TabPosition position;
    position.orderedIndex = std::max(indexOf(orderedTabs(), tabID), 0);
    for (const auto& group : manualGroups.get()) {
        int at = indexOf(group.tabIDs, tabID);
        if (at < 0) continue;
        position.groupID = group.id;
        position.indexInGroup = at;
        break;
    }
    position.looseIndex = std::max(indexOf(looseTabs(), tabID), 0);
    return position;
}

// An unknown group and a group without members both give an empty list.
std::vector<std::string> TabOrder::membersOf(const std::string& groupID) const {
    for (const auto& group : manualGroups.get()) {
        if (group.id == groupID) return group.tabIDs;
    }
    return {};
}

// Replacing.

void TabOrder::setTabs(std::vector<TabPointer> next) {
    // The list is set before the revision rises, so code that reacts to the revision reads the new
    // list. The host is not told.
    tabs.set(std::move(next));
    raiseLayout();
}

void TabOrder::setGroups(std::vector<ManualTabGroup> next) {
    manualGroups.set(std::move(next));
    raiseLayout();
}

// The tabs go in first because the groups are checked against them.
void TabOrder::restore(std::vector<TabPointer> restored, const std::vector<ManualTabGroup>& groups) {
    setTabs(std::move(restored));
    setGroups(validGroups(groups, tabs.get()));
}

// Ends a user's change; the changed lists must already be set.
void TabOrder::commit() {
    raiseLayout();
    host_.orderChanged();
}

// An id stays in the first group that names it; pinned and unknown tabs lose their place. With c
// pinned, the groups [a, b] and [b, c] become [a, b] alone, as the second one ends up empty and is
// dropped.
std::vector<ManualTabGroup> TabOrder::validGroups(const std::vector<ManualTabGroup>& groups,
                                                  const std::vector<TabPointer>& tabs) {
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
        // The trimmed text only serves to detect a blank name; any other name keeps its outer
        // spaces.
        if (trimSpacesAndTabs(group.name).empty()) group.name = "New group";
        out.push_back(std::move(group));
    }
    return out;
}

// Placing.

int TabOrder::insertionIndex(const TabPointer& opener) const {
    // Skips the unbroken run of tabs this opener opened. In [a, b, c, d] with b and c opened by a,
    // the result is 3, so the new tab lands before d. An opener not in the list gives the end.
    const auto& list = tabs.get();
    int at = indexOf(list, opener->id());
    if (at < 0) return static_cast<int>(list.size());
    std::size_t index = static_cast<std::size_t>(at) + 1;
    while (index < list.size() && list[index]->openerID == opener->id()) ++index;
    return static_cast<int>(index);
}

void TabOrder::place(TabPointer tab, const TabPointer& opener) {
    // When the opener is in a group, the group's id list sets the position and the new tab is
    // merely appended to `tabs`.
    auto groups = manualGroups.get();
    for (auto& group : groups) {
        int k = indexOf(group.tabIDs, opener->id());
        if (k < 0) continue;
        std::size_t j = static_cast<std::size_t>(k) + 1;
        while (j < group.tabIDs.size()) {
            auto member = this->tab(group.tabIDs[j]);
            // The run also ends at an id without a tab.
            if (!member || member->openerID != opener->id()) break;
            ++j;
        }
        auto next = tabs.get();
        next.push_back(tab);
        // The tab enters the list before its group names it, so the published groups don't point
        // at a tab that is not there yet.
        setTabs(std::move(next));
        group.tabIDs.insert(group.tabIDs.begin() + static_cast<long>(j), tab->id());
        setGroups(std::move(groups));
        return;
    }
    // A pinned opener can't have the new tab directly after it, as that tab isn't placed among the
    // pins; it goes first among the loose tabs.
    int index = opener->pinned.get() ? firstLooseIndex(tabs.get()) : insertionIndex(opener);
    auto next = tabs.get();
    next.insert(next.begin() + index, tab);
    setTabs(std::move(next));
}

// `index` counts loose tabs only and is translated through the tab now at that place. In [p, g, x,
// y] with p pinned and g grouped, index 1 means before y, which is place 3 in the full list. The
// tab must not be in `tabs` already, since only the loose copy is filtered.
void TabOrder::insertLoose(TabPointer tab, int index) {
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
    // An index past the last loose tab means right behind that tab, not the end of the full list.
    if (!inserted && !loose.empty()) {
        int at = indexOf(next, loose.back()->id());
        if (at >= 0) {
            next.insert(next.begin() + at + 1, tab);
            inserted = true;
        }
    }
    if (!inserted) next.push_back(tab);
    setTabs(std::move(next));
}

// The added tabs keep their given order, ahead of the loose tabs already there.
void TabOrder::insertFirstLoose(const std::vector<TabPointer>& added) {
    auto next = tabs.get();
    next.insert(next.begin() + firstLooseIndex(next), added.begin(), added.end());
    setTabs(std::move(next));
}

void TabOrder::insertAt(TabPointer tab, const TabPosition& position) {
    if (tab->pinned.get()) {
        auto pinned = pinnedTabs();
        auto next = tabs.get();
        // Pinned tabs come first in the shown order, so the saved ordered index of a pinned tab is
        // also its index among the pins. Past the last pin the tab goes to the end of `tabs`,
        // which still shows it as the last pinned tab.
        int at = position.orderedIndex < static_cast<int>(pinned.size())
                     ? indexOf(next, pinned[static_cast<std::size_t>(position.orderedIndex)]->id())
                     : -1;
        next.insert(at >= 0 ? next.begin() + at : next.end(), tab);
        setTabs(std::move(next));
        return;
    }
    auto groups = manualGroups.get();
    auto* group = position.groupID ? groupWithID(groups, *position.groupID) : nullptr;
    if (!group) return insertLoose(tab, position.looseIndex);
    auto next = tabs.get();
    next.push_back(tab);
    setTabs(std::move(next));
    // The group may have shrunk meanwhile: a saved index of 3 in a group now holding 2 members
    // becomes 2, its end.
    auto at = std::min<std::size_t>(static_cast<std::size_t>(std::max(position.indexInGroup, 0)), group->tabIDs.size());
    group->tabIDs.insert(group->tabIDs.begin() + static_cast<long>(at), tab->id());
    setGroups(std::move(groups));
}

void TabOrder::adopt(TabPointer tab, const std::function<bool(const std::string& id)>& inSplit) {
    const auto grouped = groupedTabIDs();
    std::vector<TabPointer> next;
    for (const auto& each : tabs.get()) {
        if (!each->isEmptyStartTab() || grouped.contains(each->id()) || inSplit(each->id())) next.push_back(each);
    }
    int index = 0;
    if (tab->pinned.get()) {
        // Pinned tabs need not be adjacent in `tabs`, so the loop runs on to the last one: for
        // pins at 0 and 2 the index is 3.
        for (std::size_t i = 0; i < next.size(); ++i) {
            if (next[i]->pinned.get()) index = static_cast<int>(i) + 1;
        }
    } else {
        index = firstLooseIndex(next);
    }
    next.insert(next.begin() + index, std::move(tab));
    setTabs(std::move(next));
}

// The position is one in the flat list only; the tab joins no group, even when `beforeID` is in
// one.
void TabOrder::insertBefore(TabPointer tab, const std::string& beforeID) {
    auto next = tabs.get();
    int at = indexOf(next, beforeID);
    next.insert(next.begin() + (at >= 0 ? at : firstLooseIndex(next)), std::move(tab));
    setTabs(std::move(next));
}

// Groups let go of the ids first, so they don't name tabs that have left the list.
void TabOrder::remove(const std::set<std::string>& ids) {
    removeFromGroups(ids);
    auto next = tabs.get();
    std::erase_if(next, [&](const TabPointer& each) { return ids.contains(each->id()); });
    setTabs(std::move(next));
    // Changes the remaining tabs themselves, after the list was set and without raising the
    // revision again.
    for (const auto& each : tabs.get()) {
        if (each->openerID && ids.contains(*each->openerID)) each->openerID.reset();
    }
}

void TabOrder::removeFromGroups(const std::set<std::string>& ids) {
    auto groups = manualGroups.get();
    bool touched = false;
    for (auto& group : groups) {
        auto before = group.tabIDs.size();
        std::erase_if(group.tabIDs, [&](const std::string& id) { return ids.contains(id); });
        touched = touched || group.tabIDs.size() != before;
    }
    // When no group held any of the ids, nothing is published and the revision stays.
    if (!touched) return;
    dropEmpty(groups);
    setGroups(std::move(groups));
}

// Pins and manual groups.

void TabOrder::togglePin(TabPointer tab) {
    // A null tab or one not in this window is ignored.
    if (!tab || indexOf(tabs.get(), tab->id()) < 0) return;
    // Positions below are worked out on the list without the tab, so it can't count itself.
    // Pinning y in [p, q, x, y], with p and q pinned, gives position 2 and [p, q, y, x].
    auto others = tabs.get();
    std::erase_if(others, [&](const TabPointer& each) { return each->id() == tab->id(); });
    int position = 0;
    if (tab->pinned.get()) {
        tab->pinned.set(false);
        position = firstLooseIndex(others);
    } else {
        // Done before the pin is set, or the tab would for a time be both pinned and grouped and
        // show up twice in orderedTabs.
        removeFromGroups({tab->id()});
        tab->pinned.set(true);
        for (std::size_t i = 0; i < others.size(); ++i) {
            if (others[i]->pinned.get()) position = static_cast<int>(i) + 1;
        }
    }
    others.insert(others.begin() + position, tab);
    tabs.set(std::move(others));
    commit();
}

std::optional<std::string> TabOrder::createGroup(const std::optional<std::string>& name,
                                                 std::optional<SealPigment> color,
                                                 const std::vector<std::string>& tabIDs) {
    // Pinned, unknown and repeated ids are left out, and when none remains no group is made and
    // nothing changes.
    std::unordered_set<std::string> eligible;
    for (const auto& each : tabs.get()) {
        if (!each->pinned.get()) eligible.insert(each->id());
    }
    std::vector<std::string> kept;
    for (const auto& id : tabIDs) {
        if (eligible.contains(id) && indexOf(kept, id) < 0) kept.push_back(id);
    }
    if (kept.empty()) return std::nullopt;
    // The group that holds the first kept tab; the new group goes right after it.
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
    // The next color is chosen from the groups as they stand before any of them is emptied below.
    created.color = color.value_or(ManualTabGroup::nextColor(manualGroups.get()));
    created.tabIDs = kept;
    auto groups = manualGroups.get();
    for (auto& group : groups)
        std::erase_if(group.tabIDs, [&](const std::string& id) { return indexOf(kept, id) >= 0; });
    dropEmpty(groups);
    // Looked up after the empty groups are gone. Taking b from A[a, b], B[c] gives A[a], new[b],
    // B[c]. If the new group takes all of the anchor's tabs, the anchor is no longer found and the
    // new group goes first.
    std::size_t position = 0;
    for (std::size_t i = 0; anchor && i < groups.size(); ++i) {
        if (groups[i].id == *anchor) position = i + 1;
    }
    groups.insert(groups.begin() + static_cast<long>(position), created);
    manualGroups.set(std::move(groups));
    commit();
    return created.id;
}

void TabOrder::renameGroup(const std::string& groupID, const std::string& name) {
    // A name that cleanName turns down leaves the group as it was.
    auto cleaned = ManualTabGroup::cleanName(name);
    if (!cleaned) return;
    // std::exchange stores the new name and returns the old one, so the result is true only when
    // the name differs. The color and collapsed setters work the same way.
    changeGroup(groupID, [&](ManualTabGroup& group) { return std::exchange(group.name, *cleaned) != *cleaned; });
}

void TabOrder::setGroupColor(const std::string& groupID, SealPigment color) {
    changeGroup(groupID, [&](ManualTabGroup& group) { return std::exchange(group.color, color) != color; });
}

void TabOrder::setGroupCollapsed(const std::string& groupID, bool collapsed) {
    changeGroup(groupID, [&](ManualTabGroup& group) { return std::exchange(group.collapsed, collapsed) != collapsed; });
}

// `change` edits a copy. If it returns false the copy is dropped, so setting a value the group
// already has neither raises the revision nor tells the host.
void TabOrder::changeGroup(const std::string& groupID, const std::function<bool(ManualTabGroup&)>& change) {
    auto groups = manualGroups.get();
    auto* group = groupWithID(groups, groupID);
    if (!group || !change(*group)) return;
    manualGroups.set(std::move(groups));
    commit();
}

void TabOrder::toggleGroupCollapsed(const std::string& groupID) {
    auto groups = manualGroups.get();
    if (auto* group = groupWithID(groups, groupID)) setGroupCollapsed(groupID, !group->collapsed);
}

void TabOrder::ungroup(const std::string& groupID) {
    auto groups = manualGroups.get();
    auto* group = groupWithID(groups, groupID);
    if (!group) return;
    // Members are gathered in the group's order and become the first loose tabs in that order.
    // With p pinned and group [b, a], the list [p, x, a, y, b] becomes [p, b, a, x, y].
    std::vector<TabPointer> members;
    for (const auto& id : group->tabIDs) {
        if (auto member = tab(id)) members.push_back(member);
    }
    const std::vector<std::string> ids = group->tabIDs;
    auto rest = tabs.get();
    std::erase_if(rest, [&](const TabPointer& each) { return indexOf(ids, each->id()) >= 0; });
    // `group` points into this vector and must not be used from here on; its members and ids were
    // taken before.
    std::erase_if(groups, [&](const ManualTabGroup& each) { return each.id == groupID; });
    setGroups(std::move(groups));
    rest.insert(rest.begin() + firstLooseIndex(rest), members.begin(), members.end());
    tabs.set(std::move(rest));
    commit();
}

// Moving.

void TabOrder::move(const std::string& tabID, const TabDestination& destination) {
    auto moving = tab(tabID);
    if (!moving) return;
    if (auto* loose = std::get_if<TabDestination::Loose>(&destination.place)) {
        int index = loose->index;
        int at = indexOf(looseTabs(), tabID);
        // The index counts places with the tab still in its row, so a later place shifts down by
        // one once it leaves. Moving a to 2 in [a, b, c] becomes index 1 and gives [b, a, c]. A
        // tab that was pinned or grouped has no loose place, so its index stands.
        if (at >= 0 && at < index) --index;
        if (moving->pinned.get()) moving->pinned.set(false);
        removeFromGroups({tabID});
        auto next = tabs.get();
        std::erase(next, moving);
        // The tab must be out of the list first, since insertLoose would otherwise add it a second
        // time.
        setTabs(std::move(next));
        insertLoose(moving, std::max(index, 0));
        // Called directly rather than through commit, because insertLoose has already raised the
        // revision.
        host_.orderChanged();
    } else if (auto* target = std::get_if<TabDestination::Group>(&destination.place)) {
        auto groups = manualGroups.get();
        // An unknown target group is caught before the tab is unpinned or leaves its old group.
        if (!groupWithID(groups, target->groupID)) return;
        if (moving->pinned.get()) {
            moving->pinned.set(false);
            raiseLayout();
        }
        int index = target->index;
        int at = indexOf(groupWithID(groups, target->groupID)->tabIDs, tabID);
        if (at >= 0 && at < index) --index;
        // Takes the tab from its old group, which may be the target itself. Its place in `tabs`
        // doesn't change.
        for (auto& group : groups) std::erase(group.tabIDs, tabID);
        auto& ids = groupWithID(groups, target->groupID)->tabIDs;
        auto position = std::min<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), ids.size());
        ids.insert(ids.begin() + static_cast<long>(position), tabID);
        // Comes after the insertion: a group whose only member is moved within it is empty for a
        // moment and would be lost if dropped earlier.
        dropEmpty(groups);
        manualGroups.set(std::move(groups));
        commit();
    } else {
        // Unlike the other two destinations, this index counts the pinned tabs without the moved
        // one and is not shifted. Moving p to 1 among pins [p, q, r] gives [q, p, r].
        int index = std::max(std::get<TabDestination::Pinned>(destination.place).index, 0);
        auto others = tabs.get();
        std::erase(others, moving);
        std::vector<int> pinnedPlaces;
        for (std::size_t i = 0; i < others.size(); ++i) {
            if (others[i]->pinned.get()) pinnedPlaces.push_back(static_cast<int>(i));
        }
        removeFromGroups({tabID});
        if (!moving->pinned.get()) moving->pinned.set(true);
        // With pins at places 0 and 2 of the remaining list, index 1 gives 2, before the second
        // pin, and index 5 gives 3, just behind it. With no other pin the tab goes to the front.
        int position = index < static_cast<int>(pinnedPlaces.size()) ? pinnedPlaces[static_cast<std::size_t>(index)]
                       : pinnedPlaces.empty()                        ? 0
                                                                     : pinnedPlaces.back() + 1;
        others.insert(others.begin() + position, moving);
        tabs.set(std::move(others));
        commit();
    }
}

void TabOrder::moveGroup(const std::string& groupID, int position) {
    auto groups = manualGroups.get();
    auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& group) { return group.id == groupID; });
    if (found == groups.end()) return;
    // Copied because the erase below invalidates `found`.
    ManualTabGroup moving = *found;
    groups.erase(found);
    // The position counts the groups without the moved one: moving A to 1 in [A, B, C] gives [B,
    // A, C].
    auto at = std::min<std::size_t>(static_cast<std::size_t>(std::max(position, 0)), groups.size());
    groups.insert(groups.begin() + static_cast<long>(at), moving);
    // A group dropped back where it was causes no revision and no call to the host.
    if (groups == manualGroups.get()) return;
    manualGroups.set(std::move(groups));
    commit();
}

void TabOrder::addTabs(const std::vector<std::string>& tabIDs, const std::string& groupID) {
    for (const auto& id : tabIDs) {
        // Read anew for each tab, since every move may publish a new list. Using the current size
        // as index appends, so the tabs end up in the order of `tabIDs`, and a tab already in the
        // group moves to its end.
        auto groups = manualGroups.get();
        auto* group = groupWithID(groups, groupID);
        if (!group) return;
        move(id, TabDestination::group(groupID, static_cast<int>(group->tabIDs.size())));
    }
}

void TabOrder::removeFromGroup(const std::string& tabID) {
    // The check leaves loose and pinned tabs alone; without it the move would bring them to the
    // front of the loose tabs.
    if (groupedTabIDs().contains(tabID)) move(tabID, TabDestination::loose(0));
}

}  // namespace vesk
