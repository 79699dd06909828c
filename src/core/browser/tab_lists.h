#pragma once
// Positions in the model's lists of tabs and tab ids.

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/browser/browser_tab.h"

namespace vesk::tab_lists {

// The index of the tab or id, or -1.
inline int indexOf(const std::vector<TabPointer>& list, const std::string& id) {
    auto found = std::find_if(list.begin(), list.end(), [&](const TabPointer& tab) { return tab->id() == id; });
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

inline int indexOf(const std::vector<std::string>& list, const std::string& id) {
    auto found = std::find(list.begin(), list.end(), id);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

// The ids of the tabs a window's record keeps.
inline std::unordered_set<std::string> savedIDs(const SavedWindow& record) {
    std::unordered_set<std::string> ids;
    for (const auto& each : record.tabs) ids.insert(each.id);
    return ids;
}

}  // namespace vesk::tab_lists
