#pragma once
// The ad and tracker filter lists: their addresses and limits, the state of each list kept in the
// cache folder, and the settings that choose them.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dates.h"

namespace vesk::filter_lists {

// EasyList in the engine's content blocker format.
inline constexpr const char* kDefaultList =
    "https://easylist-downloads.adblockplus.org/easylist_min_content_blocker.json";
inline constexpr std::size_t kMaxBytes = 20 * 1024 * 1024;
inline constexpr std::size_t kMaxRules = 150000;
inline constexpr std::chrono::hours kRefreshAfter{24 * 7};

// Preference keys.
inline constexpr const char* kBlockKey = "VeskBlockAdsAndTrackers";
inline constexpr const char* kListsKey = "VeskContentFilterLists";
inline constexpr const char* kTrackingKey = "VeskPreventCrossSiteTracking";
inline constexpr const char* kCookiesKey = "VeskCookiePolicy";

enum class CookiePolicy { all, noThirdParty, none };
std::string_view rawValue(CookiePolicy policy);
CookiePolicy cookiePolicyFrom(std::string_view raw);

// Why `address` cannot be a list's address, as a sentence; nothing when it can.
std::optional<std::string> addressProblem(const std::string& address);
// A downloaded list made ready for the engine, or why it is refused, as a sentence: too large, not
// a list of rules, too many rules. Element hiding without a resource type is limited to the
// page's own document, since the engine would otherwise weigh such a rule on every load of the
// page, except hiding on every page before the list's first exception, which the engine keeps as
// one style sheet. A host filter loses the choice of the address's end after its host.
struct Prepared {
    std::optional<std::string> refusal;
    std::string rules;
};
Prepared prepare(std::string_view body);
inline std::optional<std::string> refusal(std::string_view body) { return prepare(body).refusal; }
// The host of a list's address; empty when it has none.
std::string host(const std::string& address);
// The engine's name for the compiled filter of a list: "list-" and a digest of the address.
std::string identifier(const std::string& address);

// What is known of one list.
struct ListState {
    std::string address;
    std::optional<Date> updatedAt;            // the last download that compiled, or that found no change
    std::optional<std::string> lastModified;  // the server's Last-Modified of that download
    std::optional<std::string> problem;       // why the last update failed
    bool compiled = false;                    // a filter of it is in the engine's store
    bool operator==(const ListState&) const = default;
};

// Due for a download: never updated, or updated `kRefreshAfter` ago or more.
bool isDue(const ListState& list, Date now);

// The states file's bytes, and back; decoding skips what it cannot read and counts it in `skipped`
// (a file that is no states file at all counts one).
std::string encode(const std::vector<ListState>& lists);
std::vector<ListState> decode(std::string_view bytes, int* skipped = nullptr);

}  // namespace vesk::filter_lists
