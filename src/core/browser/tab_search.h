#pragma once
// Ranks records against typed words, tolerating typing errors in each word. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

struct TabSearchDocument {
    std::string tabID;
    std::string title;
    std::string url;
    std::string host;
    std::string group;
    std::string opener;
};

struct TabSearchResult {
    std::string tabID;
    double score = 1;  // in (0, 1); lower is better
    bool operator==(const TabSearchResult&) const = default;
};

namespace TabSearch {

// The documents in which every query word occurs, best first; ties keep the input order.
std::vector<TabSearchResult> rank(std::string_view query, const std::vector<TabSearchDocument>& documents);

// The fewest inserted, deleted or substituted scalars with which `pattern` occurs in `text`,
// when at most `maxErrors` (capped at the pattern's length and at 63); nothing for a pattern of
// more than 64 scalars or an empty one.
std::optional<int> minimumErrors(std::u32string_view pattern, std::u32string_view text, int maxErrors);

}  // namespace TabSearch
}  // namespace vesk
