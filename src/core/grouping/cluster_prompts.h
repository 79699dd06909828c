#pragma once
// How tabs are put to the grouping agent: numbered payloads, the manual-group hints, the
// regrouping and assignment prompts and their answer schemas. Pure functions.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/grouping/tab_grouping_state.h"

namespace vesk {

// One tab as the agent sees it; `id` is its position in the request, from 1.
struct ClusterTabPayload {
    std::int64_t id = 0;
    std::string title;
    std::string url;
    std::string hostname;
    std::optional<std::int64_t> openerTabId;
    std::optional<std::string> openerTitle;
    std::optional<std::int64_t> openerGroupId;
    std::optional<std::int64_t> previousGroupId;
    bool incremental = false;  // an assignment payload: writes the two group keys

    bool operator==(const ClusterTabPayload&) const = default;
    std::string json() const;
};

// An existing group as an assignment request lists it.
struct ClusterGroupListing {
    std::int64_t id = 0;
    std::string name;
    std::string intent;
    std::vector<std::string> titles;
};

// An address and a title the hints are matched against.
struct HintTab {
    std::string url;
    std::string title;
};

namespace tab_clustering {

struct Payloads {
    std::vector<ClusterTabPayload> payloads;
    std::map<std::int64_t, std::string> ids;  // payload id to tab id
};

Payloads payload(const std::vector<GroupableTab>& tabs);
std::string payloadJSON(const std::vector<ClusterTabPayload>& payloads);
// "User manual grouping preferences …" with up to six lines, or "" when no hint matches two tabs.
std::string manualHints(const std::vector<HintTab>& tabs, const std::vector<ManualGroupPreference>& preferences);
std::string clusteringPrompt(const std::vector<ClusterTabPayload>& payloads, const std::string& hints);
std::string assignmentPrompt(const std::vector<ClusterGroupListing>& groups, const std::vector<ClusterTabPayload>& payloads,
                             const std::string& hints);

extern const char* const kClusteringSchema;
extern const char* const kAssignmentSchema;

}  // namespace tab_clustering
}  // namespace vesk
