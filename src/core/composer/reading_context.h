#pragma once
// The pages the user read today that fit a task: which visits qualify, how they are ranked, how
// their reading time is worded, and the `pages_the_user_read` block that goes with the task.
// Pure functions; the finder that reads history is ReadingFinder.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dates.h"
#include "core/base/json.h"
#include "core/records/history_visit.h"
#include "core/wording/calendar.h"

namespace vesk {

struct ReadingPage {
    std::string id;  // the page's latest visit today
    std::string url;
    std::string title;
    Date visitedAt;
    std::int64_t seconds = 0;
    double score = 0;
    std::optional<std::string> kept;
    bool operator==(const ReadingPage&) const = default;
};

// "kept" is written only when present; every other key is required when read.
void to_json(Json& out, const ReadingPage& page);
void from_json(const Json& in, ReadingPage& page);

struct ReadingOffer {
    std::vector<ReadingPage> pages;
    std::string when;
    std::optional<std::string> block;
    bool operator==(const ReadingOffer&) const = default;
};

namespace reading_context {

inline constexpr const char* kTag = "pages_the_user_read";
inline constexpr std::size_t kBlockBudget = 6000;
inline constexpr std::size_t kExcerptLimit = 1500;
inline constexpr double kThreshold = 0.175;
inline constexpr double kMargin = 0.05;
inline constexpr std::size_t kLimit = 5;

struct Candidate {
    HistoryVisit visit;
    std::int64_t seconds = 0;
    bool inEpisode = false;
    std::optional<std::string> kept;
    bool operator==(const Candidate&) const = default;
};

struct BlockPage {
    std::string title;
    std::string url;
    Date visitedAt;
    std::int64_t minutes = 1;
    std::optional<std::string> kept;
    std::string excerpt;
    bool operator==(const BlockPage&) const = default;
};

std::vector<Candidate> eligible(const std::vector<HistoryVisit>& visits,
                                const std::function<std::int64_t(const HistoryVisit&)>& seconds,
                                const std::set<std::string>& episode, const std::optional<std::string>& attachedURL,
                                const std::optional<std::string>& pageURL);
bool isSearchResults(std::string_view url);
// This computer or the local network.
bool isLocal(std::string_view url);
std::vector<ReadingPage> select(const std::vector<Candidate>& candidates, const std::map<std::string, double>& scores,
                                double threshold, double margin, std::size_t limit);
std::string when(const std::vector<ReadingPage>& pages, Date now, const Calendar& calendar);
std::vector<std::string> evidence(const std::vector<ReadingPage>& pages);
// At most `limit` characters of the folded text around `fraction` of its length.
std::string window(std::string_view text, double fraction, std::size_t limit);
std::string block(const std::vector<BlockPage>& pages, const Calendar& calendar);
// Minutes for a number of seconds: rounded half away from zero, at least one.
std::int64_t minutes(std::int64_t seconds);
// "YYYY-MM" of a date in UTC.
std::string monthKey(Date date);

}  // namespace reading_context
}  // namespace vesk
