#pragma once
// The automatic grouping's records: a live tab as the grouping sees it, the groups, the remembered
// manual-group hints and the whole state with its file "Intelligence/tab-groups.json".

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/base/json.h"

namespace vesk {

class BrowserTab;

struct GroupableTab {
    std::string id;
    std::string url;
    std::string title;
    std::optional<std::string> openerID;
    Date createdAt{};
    Date urlChangedAt{};
    bool pinned = false;
    std::optional<std::string> agentOwner;
    bool isSelected = false;
    bool isLoading = false;  // loading, or a requested address not yet committed

    bool operator==(const GroupableTab&) const = default;
    static GroupableTab of(const BrowserTab& tab, const std::optional<std::string>& selectedID);
};

struct TabGroup {
    enum class Source { ai, manual };

    std::string id;
    std::string name;
    std::string intent;
    std::string rationale;
    std::vector<std::string> tabIDs;
    Source source = Source::ai;
    bool userNamed = false;
    bool collapsed = false;
    std::optional<bool> comparable;

    bool operator==(const TabGroup&) const = default;
};

struct ManualGroupPreference {
    std::string key;
    std::string name;
    std::vector<std::string> urls;  // comparison forms
    Date updatedAt{};
    bool operator==(const ManualGroupPreference&) const = default;
};

struct TabGroupingState {
    int version = 1;
    std::vector<TabGroup> groups;
    std::vector<std::string> unassigned;
    std::map<std::string, std::string> placedURLs;    // tab id to comparison address
    std::map<std::string, std::string> formerGroups;  // tab id to group id
    std::vector<ManualGroupPreference> hints;
    std::optional<std::string> signature;
    std::optional<Date> groupedAt;

    bool operator==(const TabGroupingState&) const = default;
    // Every tab in a group or in `unassigned`.
    std::set<std::string> placedIDs() const;
};

namespace tab_grouping_file {

// Compact, keys sorted at every level, dates "YYYY-MM-DDTHH:MM:SSZ", absent optionals omitted.
std::string encode(const TabGroupingState& state);
// The exact form: every required key present with the right type; nothing otherwise.
std::optional<TabGroupingState> decode(const Json& root);
// The older cache form ("signature" and groups of "name", "summary", "tabIDs"), taken over.
std::optional<TabGroupingState> decodeLegacy(const Json& root);

struct Loaded {
    TabGroupingState state;
    // Set when entries were skipped: the sentence to show; the file was set aside (or, when it
    // could not be moved, `writable` is false so this run keeps it).
    std::optional<std::string> problem;
    bool writable = true;
};

// Never fails: a missing file is the empty state; a file in neither form is read entry by entry,
// bad groups and hints skipped, and kept aside as "<name>.damaged".
Loaded load(const std::filesystem::path& file);

}  // namespace tab_grouping_file
}  // namespace vesk
