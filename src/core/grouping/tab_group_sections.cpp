#include "core/grouping/tab_group_sections.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/base/identifiers.h"
#include "core/grouping/tab_clustering.h"

namespace vesk::tab_group_sections {
namespace {

bool eligible(const GroupableTab& tab) { return !tab.url.empty() && !tab.agentOwner; }

}  // namespace

TabGroupingState reconcile(const TabGroupingState& state, const std::vector<GroupableTab>& tabs) {
    std::map<std::string, std::string> live;
    for (const auto& tab : tabs) {
        if (eligible(tab)) live.emplace(tab.id, tab_clustering::normalizeURL(tab.url));
    }
    std::set<std::string> seen;
    std::map<std::string, std::string> placed;
    std::map<std::string, std::string> former;
    for (const auto& [key, groupID] : state.formerGroups) {
        auto id = normalizedUUID(key);
        if (id && live.contains(*id)) former[*id] = groupID;
    }
    auto keeps = [&](const std::string& id) {
        auto found = live.find(id);
        if (found == live.end() || seen.contains(id)) return false;
        auto earlier = state.placedURLs.find(id);
        if (earlier != state.placedURLs.end() && earlier->second != found->second &&
            !tab_clustering::sameSite(earlier->second, found->second)) {
            return false;
        }
        seen.insert(id);
        placed[id] = found->second;
        return true;
    };
    TabGroupingState next = state;
    for (auto& group : next.groups) {
        std::vector<std::string> kept;
        for (const auto& id : group.tabIDs) {
            if (keeps(id)) {
                kept.push_back(id);
            } else if (live.contains(id) && !seen.contains(id)) {
                former[id] = group.id;
            }
        }
        group.tabIDs = std::move(kept);
    }
    std::erase_if(next.unassigned, [&](const std::string& id) { return !keeps(id); });
    for (const auto& id : seen) former.erase(id);
    std::set<std::string> remembered;
    for (const auto& [id, groupID] : former) remembered.insert(groupID);
    std::erase_if(next.groups, [&](const TabGroup& group) { return group.tabIDs.empty() && !remembered.contains(group.id); });
    std::set<std::string> remaining;
    for (const auto& group : next.groups) remaining.insert(group.id);
    std::erase_if(former, [&](const auto& entry) { return !remaining.contains(entry.second); });
    next.placedURLs = std::move(placed);
    next.formerGroups = std::move(former);
    return next;
}

std::vector<TabGroupSection> sections(const TabGroupingState& state, const std::vector<GroupableTab>& tabs) {
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < tabs.size(); ++i) position.emplace(tabs[i].id, i);
    auto ordered = [&](const std::vector<std::string>& ids) {
        std::vector<std::string> present;
        for (const auto& id : ids) {
            if (position.contains(id)) present.push_back(id);
        }
        std::stable_sort(present.begin(), present.end(),
                         [&](const auto& a, const auto& b) { return position.at(a) < position.at(b); });
        return present;
    };
    std::vector<TabGroupSection> result;
    for (const auto& group : state.groups) {
        auto members = ordered(group.tabIDs);
        if (members.empty()) continue;
        result.push_back({group.id, TabGroupSection::Kind::group, group.id, group.name, group.intent, group.rationale,
                          std::move(members), group.collapsed, group.comparable.value_or(false)});
    }
    if (auto members = ordered(state.unassigned); !members.empty()) {
        result.push_back({"unassigned", TabGroupSection::Kind::unassigned, std::nullopt, "Unassigned tabs", "",
                          "Pages that fit no group.", std::move(members), false, false});
    }
    auto placedIDs = state.placedIDs();
    std::vector<std::string> pending;
    for (const auto& tab : tabs) {
        if (eligible(tab) && !placedIDs.contains(tab.id)) pending.push_back(tab.id);
    }
    if (!pending.empty()) {
        result.push_back({"pending", TabGroupSection::Kind::pending, std::nullopt, "Other tabs", "",
                          "Pages added or changed since the last grouping.", std::move(pending), false, false});
    }
    std::vector<std::string> owners;
    std::map<std::string, std::vector<std::string>> agentTabs;
    for (const auto& tab : tabs) {
        if (tab.url.empty() || !tab.agentOwner) continue;
        auto& list = agentTabs[*tab.agentOwner];
        if (list.empty()) owners.push_back(*tab.agentOwner);
        list.push_back(tab.id);
    }
    for (const auto& owner : owners) {
        result.push_back({"agent:" + owner, TabGroupSection::Kind::agent, std::nullopt, owner, "", "", agentTabs[owner],
                          false, false});
    }
    return result;
}

}  // namespace vesk::tab_group_sections

