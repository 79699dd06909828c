#pragma once
// The grouping agent's text functions, shared by history and every reader of an agent's JSON:
// the comparison form of an address, the JSON object inside an answer, sites, tab signatures,
// hand-written JSON strings and the validation of grouping answers.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"
#include "core/site/address.h"

namespace vesk {

struct GroupableTab;

// One group the agent proposed, after validation; `tabIDs` are the request's payload ids.
struct ProposedCluster {
    std::string name;
    std::string intent;
    std::string rationale;
    std::vector<std::int64_t> tabIDs;
    bool comparable = false;
    bool operator==(const ProposedCluster&) const = default;
};

struct NormalizedClusters {
    std::vector<ProposedCluster> clusters;
    std::vector<std::int64_t> unassigned;
    bool operator==(const NormalizedClusters&) const = default;
};

struct NormalizedAssignment {
    std::map<std::int64_t, std::int64_t> assignments;  // payload tab id to payload group id
    std::vector<ProposedCluster> newClusters;
    std::vector<std::int64_t> unassigned;
    bool operator==(const NormalizedAssignment&) const = default;
};

namespace tab_clustering {

// Scheme and host lower-cased, fragment dropped, "/" for an empty web path, one trailing "/"
// removed from any other path; the query stays. Text that does not parse comes back unchanged.
std::string normalizeURL(std::string_view url);
// The same through a full parse, for addresses a plain split declines.
std::string normalizeParsedURL(std::string_view url);
// The same for an address already split.
std::string normalizePlainURL(const PlainWebAddress& address);

// The JSON object of an answer: fenced in ``` (with an optional json tag), bare, or the part
// from the first "{" to the last "}". Nothing when there is none.
std::optional<Json> extractJSONObject(std::string_view answer);

// Both addresses have a host and the hosts match, ignoring case and one leading "www.".
bool sameSite(std::string_view a, std::string_view b);

// SHA-256 (lower-case hex) of the tabs' ids, comparison addresses and openers, sorted by id.
std::string signature(const std::vector<GroupableTab>& tabs);

// Whether an answer has the shape its schema asks for: the required lists, each group an object
// with its tab ids in a list (and each assignment a tab and a group id). Texts may be missing.
bool isClusteringAnswer(const Json& answer);
bool isAssignmentAnswer(const Json& answer);

// The answer checked against the ids that were sent: unknown, repeated or malformed ids dropped,
// fallback texts for missing names; every valid id ends up exactly once.
NormalizedClusters normalizeClusters(const Json& answer, const std::vector<std::int64_t>& validIDs);
NormalizedAssignment normalizeAssignment(const Json& answer, const std::vector<std::int64_t>& validTabIDs,
                                         const std::vector<std::int64_t>& validGroupIDs);

}  // namespace tab_clustering

namespace cluster_json {

// A quoted JSON string literal: the short escapes, \u00XX for other control characters, every
// other character (also "/" and non-ASCII) as it is.
std::string string(std::string_view text);

}  // namespace cluster_json
}  // namespace vesk
