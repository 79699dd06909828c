#pragma once
// Clearing browsing data by time range and kind, and the sentence that says what went.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dates.h"
#include "core/base/published.h"
#include "core/history/history_store.h"
#include "core/wording/calendar.h"

namespace vesk {

enum class BrowsingDataRange { lastHour, today, allTime };

std::string_view rawValue(BrowsingDataRange range);
std::optional<BrowsingDataRange> browsingDataRangeFrom(std::string_view raw);
// "Last hour", "Today", "All time".
std::string title(BrowsingDataRange range);
// "from the last hour", "from today", "from all time".
std::string phrase(BrowsingDataRange range);
// The first moment the range covers; none for all time.
std::optional<Date> since(BrowsingDataRange range, Date now, const Calendar& calendar);

struct BrowsingDataKinds {
    int rawValue = 0;

    static constexpr int history = 1, siteData = 2, cache = 4, siteIcons = 8, downloadsList = 16, tabGroups = 32;

    struct Choice {
        int kind;
        const char* title;
        const char* detail;
    };
    // Every kind in the order the pane shows them.
    static const std::vector<Choice>& choices();

    bool contains(int kind) const { return (rawValue & kind) != 0; }
    bool operator==(const BrowsingDataKinds&) const = default;
};

// Website data types by the names the web layer maps to its own: "memoryCache", "diskCache" and
// "domCache" are the cache; every other type is site data.
namespace website_data_selection {
const std::set<std::string>& cacheTypes();
std::set<std::string> types(BrowsingDataKinds kinds, const std::set<std::string>& available);
}  // namespace website_data_selection

struct BrowsingDataClearResult {
    BrowsingDataRange range = BrowsingDataRange::lastHour;
    BrowsingDataKinds kinds;
    std::optional<HistoryRemoval> history;
    std::set<std::string> websiteDataTypes;
    // The website data removal failed: the cookie and cache parts leave the summary.
    bool websiteDataFailed = false;
    int favicons = 0;
    int downloads = 0;
    int closedTabs = 0;
    bool tabGroupsCleared = false;
    // The engine keeps cookies by site without dates: for a range, the cookies of the sites visited
    // in it go instead. How many sites had cookies then; none when nothing went that way.
    std::optional<int> cookieSites;
    bool cookiesFailed = false;

    // "Cleared 1 visit, cookies and site data, and 3 site icons from today."
    std::string summary() const;
    bool operator==(const BrowsingDataClearResult&) const;
};

class BrowsingDataCleaner : public std::enable_shared_from_this<BrowsingDataCleaner> {
public:
    using Done = std::function<void(std::optional<std::string> error)>;
    // What the application wires in; an absent function leaves its kind alone.
    struct Services {
        // The history model's removal (visits and timelines from the date on; all without one).
        std::function<void(std::optional<Date>, std::function<void(std::optional<HistoryRemoval>, std::optional<std::string>)>)>
            clearHistory;
        // Forgets the closed tabs of open normal windows and the closed windows; answers how many tabs
        // went, those of the closed windows included.
        std::function<int()> forgetClosed;
        // The normal windows' website data types, and their removal since a date (all without one).
        std::set<std::string> websiteDataTypes;
        std::function<void(const std::set<std::string>&, std::optional<Date>, Done)> removeWebsiteData;
        // The hosts visited from a date on (none when they could not be read), and the removal of
        // their sites' cookies (how many sites had some, or why some were kept).
        std::function<void(Date, std::function<void(std::optional<std::set<std::string>>)>)> hostsVisitedSince;
        std::function<void(const std::set<std::string>&, std::function<void(int, std::optional<std::string>)>)>
            removeCookiesOf;
        std::function<int(std::optional<Date>)> removeIcons;
        std::function<int(std::optional<Date>)> clearDownloads;
        std::function<int(std::optional<Date>)> deleteThreads;
        // Clears every saved tab group, whatever the range; false when there is no grouping to clear.
        std::function<bool()> clearTabGroups;
        std::function<Date()> now;
        Calendar calendar = Calendar::current();
    };

    static std::shared_ptr<BrowsingDataCleaner> make(Services services);

    Published<bool> isClearing{false};
    Published<std::optional<BrowsingDataClearResult>> lastResult;
    Published<std::optional<std::string>> problem;
    Published<BrowsingDataRange> range{BrowsingDataRange::lastHour};
    Published<BrowsingDataKinds> kinds{BrowsingDataKinds{BrowsingDataKinds::history | BrowsingDataKinds::cache}};

    // Answers false, and does nothing, while a clear runs; `done` gets the result on the main loop.
    bool clear(BrowsingDataKinds kinds, BrowsingDataRange range, std::function<void(const BrowsingDataClearResult&)> done = {});
    bool clearSelection(std::function<void(const BrowsingDataClearResult&)> done = {});
    int deleteAgentThreads(BrowsingDataRange range);

private:
    explicit BrowsingDataCleaner(Services services) : services_(std::move(services)) {}
    struct Run;
    bool removesCookiesBySite(const Run& run) const;
    void clearHistory(std::shared_ptr<Run> run);
    void clearWebsiteData(std::shared_ptr<Run> run);
    void removeVisitedCookies(std::shared_ptr<Run> run);
    void finish(std::shared_ptr<Run> run);

    Services services_;
};

}  // namespace vesk
