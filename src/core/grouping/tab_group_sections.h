#pragma once
// Holding a saved grouping state to the live tabs, and the sections the wall and the start page
// show. Pure functions.

#include <optional>
#include <string>
#include <vector>

#include "core/grouping/tab_grouping_state.h"

namespace vesk {

struct TabGroupSection {
    enum class Kind { group, unassigned, pending, agent };

    std::string id;  // the group's id, "unassigned", "pending" or "agent:<owner>"
    Kind kind = Kind::group;
    std::optional<std::string> groupID;
    std::string title;
    std::string intent;
    std::string rationale;
    std::vector<std::string> tabIDs;  // in tab-list order
    bool collapsed = false;
    bool comparable = false;

    bool operator==(const TabGroupSection&) const = default;
};

namespace tab_group_sections {

// Drops closed, address-less and agent tabs and repeats; a tab that left its site leaves its
// group and remembers it; placed addresses follow the tabs within their sites.
TabGroupingState reconcile(const TabGroupingState& state, const std::vector<GroupableTab>& tabs);

// Groups in state order, then "Unassigned tabs", "Other tabs" and one section per agent.
std::vector<TabGroupSection> sections(const TabGroupingState& state, const std::vector<GroupableTab>& tabs);

}  // namespace tab_group_sections
}  // namespace vesk
