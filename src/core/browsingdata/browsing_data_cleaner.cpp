/*
 * Clears the chosen kinds of browsing data for a time range and reports what went. A run passes
 * through a chain of steps: visited hosts, history, website data, cookies by site, then the
 * remaining lists in finish. Services may answer later, so the steps share one Run, which gathers
 * the result and the problems and is handed from callback to callback. A failed step adds a
 * problem and the run goes on to finish. One run is allowed at a time, guarded by isClearing.
 */
#include "core/browsingdata/browsing_data_cleaner.h"

#include <algorithm>

#include "core/base/enum_names.h"
#include "core/text/join.h"

namespace vesk {

namespace {

constexpr auto rangeNames = enum_names::inOrder<BrowsingDataRange::allTime>({"lastHour", "today", "allTime"});

// Zero takes the plural: 0 gives "0 visits", 1 gives "1 visit".
std::string counted(int count, const char* one, const char* many) {
    return count == 1 ? std::string("1 ") + one : std::to_string(count) + " " + many;
}

// Needs at least one part, since the last is read without a check. Three parts give "a, b, and c",
// two give "a and b".
std::string joinedParts(const std::vector<std::string>& parts) {
    if (parts.size() == 1) return parts[0];
    if (parts.size() == 2) return parts[0] + " and " + parts[1];
    std::string text;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) text += (i ? ", " : "") + parts[i];
    return text + ", and " + parts.back();
}

}  // namespace

std::string_view rawValue(BrowsingDataRange range) { return enum_names::nameOf(rangeNames, range, "lastHour"); }

std::optional<BrowsingDataRange> browsingDataRangeFrom(std::string_view raw) {
    return enum_names::valueOf(rangeNames, raw);
}

std::string title(BrowsingDataRange range) {
    switch (range) {
        case BrowsingDataRange::lastHour: return "Last hour";
        case BrowsingDataRange::today: return "Today";
        case BrowsingDataRange::allTime: return "All time";
    }
    return {};
}

std::string phrase(BrowsingDataRange range) {
    switch (range) {
        case BrowsingDataRange::lastHour: return "from the last hour";
        case BrowsingDataRange::today: return "from today";
        case BrowsingDataRange::allTime: return "from all time";
    }
    return {};
}

// The earliest moment to clear from; no value means no lower bound. At 00:20, today reaches back
// 20 minutes, while the last hour starts at 23:20 the day before.
std::optional<Date> since(BrowsingDataRange range, Date now, const Calendar& calendar) {
    switch (range) {
        case BrowsingDataRange::lastHour: return now - std::chrono::seconds(3600);
        case BrowsingDataRange::today: return calendar.startOfDay(now);
        case BrowsingDataRange::allTime: return std::nullopt;
    }
    return std::nullopt;
}

const std::vector<BrowsingDataKinds::Choice>& BrowsingDataKinds::choices() {
    static const std::vector<Choice> table{
        {history, "History", "Pages you visited, their day timelines, and Reopen Closed Tab."},
        {siteData, "Cookies and site data", "Signs you out of most sites."},
        {cache, "Cached images and files", "Pages may load more slowly the next time."},
        {siteIcons, "Site icons", "Icons load again when you visit the sites."},
        {downloadsList, "Downloads list", "Downloaded files stay where they are."},
        {tabGroups, "Tab groups", "All saved groups and your corrections. Organize tabs builds groups again."},
    };
    return table;
}

namespace website_data_selection {

const std::set<std::string>& cacheTypes() {
    static const std::set<std::string> types{"memoryCache", "diskCache", "domCache"};
    return types;
}

std::set<std::string> types(BrowsingDataKinds kinds, const std::set<std::string>& available) {
    std::set<std::string> chosen;
    for (const auto& type : available) {
        bool isCache = cacheTypes().contains(type);
        // Whatever is not a cache type counts as site data, cookies included. With "cookies" and
        // "diskCache" available, choosing the cache alone gives just "diskCache", and a type added
        // later falls under site data.
        if (isCache ? kinds.contains(BrowsingDataKinds::cache) : kinds.contains(BrowsingDataKinds::siteData)) chosen.insert(type);
    }
    return chosen;
}

}  // namespace website_data_selection

bool BrowsingDataClearResult::operator==(const BrowsingDataClearResult& other) const {
    auto sameHistory = [](const std::optional<HistoryRemoval>& a, const std::optional<HistoryRemoval>& b) {
        // Two absent removals are equal, and an absent one differs from a present one even if that
        // removed nothing.
        if (!a || !b) return !a && !b;
        return a->visits == b->visits && a->timelines == b->timelines && a->problems == b->problems && a->ids == b->ids;
    };
    return range == other.range && kinds == other.kinds && sameHistory(history, other.history) &&
           websiteDataTypes == other.websiteDataTypes && websiteDataFailed == other.websiteDataFailed &&
           favicons == other.favicons && downloads == other.downloads && closedTabs == other.closedTabs &&
           tabGroupsCleared == other.tabGroupsCleared && cookieSites == other.cookieSites &&
           cookiesFailed == other.cookiesFailed;
}

// Builds the sentence shown after a run. With 3 visits, site data and 2 cookie sites over the last
// hour it reads "Cleared 3 visits and cookies and site data from the last hour. Cookies were
// removed for the 2 sites you visited in that time."
std::string BrowsingDataClearResult::summary() const {
    std::vector<std::string> parts;
    if (history) parts.push_back(counted(static_cast<int>(history->visits), "visit", "visits"));
    // No count means cookies were not removed site by site, as for all time, so they are taken as
    // gone with the rest. A count of 0 means they stayed, and the text then says "site data"
    // alone.
    bool cookiesWent = !cookiesFailed && cookieSites.value_or(1) > 0;
    if (!websiteDataFailed && kinds.contains(BrowsingDataKinds::siteData)) {
        parts.push_back(cookiesWent ? "cookies and site data" : "site data");
    }
    if (!websiteDataFailed && kinds.contains(BrowsingDataKinds::cache)) parts.push_back("cached files");
    if (kinds.contains(BrowsingDataKinds::siteIcons)) {
        // A count of 0 is worded without a number, so the text does not read "0 site icons".
        parts.push_back(favicons == 0 ? "site icons" : counted(favicons, "site icon", "site icons"));
    }
    if (kinds.contains(BrowsingDataKinds::downloadsList)) {
        parts.push_back(downloads == 0 ? "the downloads list" : counted(downloads, "downloads list entry", "downloads list entries"));
    }
    if (tabGroupsCleared) parts.push_back("tab groups");
    if (parts.empty()) return "Nothing was selected.";
    std::string text = "Cleared " + joinedParts(parts) + " " + phrase(range) + ".";
    if (websiteDataFailed || cookiesFailed || !cookieSites || !kinds.contains(BrowsingDataKinds::siteData)) return text;
    if (*cookieSites == 0) return text + " You visited no site in that time, so cookies were kept.";
    return text + " Cookies were removed for the " + counted(*cookieSites, "site", "sites") +
           " you visited in that time.";
}

// The state of one clearing. The callbacks share it, so it lives until the last of them is gone.
struct BrowsingDataCleaner::Run {
    BrowsingDataClearResult result;
    std::optional<Date> start;
    // No value means the hosts were not read, which is different from an empty set, where no site
    // was visited.
    std::optional<std::set<std::string>> visitedHosts;  // read before history goes
    std::vector<std::string> problems;
    std::function<void(const BrowsingDataClearResult&)> done;
};

std::shared_ptr<BrowsingDataCleaner> BrowsingDataCleaner::make(Services services) {
    if (!services.now) services.now = &vesk::now;
    // The steps call weak_from_this, which works only on an object that a shared_ptr owns.
    return std::shared_ptr<BrowsingDataCleaner>(new BrowsingDataCleaner(std::move(services)));
}

bool BrowsingDataCleaner::clearSelection(std::function<void(const BrowsingDataClearResult&)> done) {
    return clear(kinds(), range(), std::move(done));
}

// Starts a run and returns true, or returns false while another is going on, in which case done is
// not called. Services that answer at once can complete the whole run, done included, before this
// returns.
bool BrowsingDataCleaner::clear(BrowsingDataKinds asked, BrowsingDataRange over,
                                std::function<void(const BrowsingDataClearResult&)> done) {
    if (isClearing()) return false;
    isClearing.set(true);
    problem.set(std::nullopt);
    auto run = std::make_shared<Run>();
    run->result.range = over;
    run->result.kinds = asked;
    run->start = since(over, services_.now(), services_.calendar);
    run->done = std::move(done);
    if (!removesCookiesBySite(*run)) {
        clearHistory(std::move(run));
        return true;
    }
    std::weak_ptr<BrowsingDataCleaner> weak = weak_from_this();
    // The hosts come out of the history, so they are asked for before the history step can delete
    // the visits.
    services_.hostsVisitedSince(*run->start, [weak, run](std::optional<std::set<std::string>> hosts) {
        auto self = weak.lock();
        // If the cleaner is gone when an answer arrives, the run ends there and done is not
        // called. The other callbacks do the same.
        if (!self) return;
        run->visitedHosts = std::move(hosts);
        self->clearHistory(run);
    });
    return true;
}

// Cookies go by visited site only for a limited range: for all time there is no start, and the
// answer is false. Both clear and removeVisitedCookies ask this and must get the same answer, or
// the hosts would be missing when they are needed.
bool BrowsingDataCleaner::removesCookiesBySite(const Run& run) const {
    return run.start && run.result.kinds.contains(BrowsingDataKinds::siteData) &&
           services_.websiteDataTypes.contains("cookies") && services_.hostsVisitedSince && services_.removeCookiesOf;
}

void BrowsingDataCleaner::clearHistory(std::shared_ptr<Run> run) {
    if (!run->result.kinds.contains(BrowsingDataKinds::history)) return clearWebsiteData(std::move(run));
    std::weak_ptr<BrowsingDataCleaner> weak = weak_from_this();
    auto afterHistory = [weak, run](std::optional<HistoryRemoval> removal, std::optional<std::string> error) {
        auto self = weak.lock();
        if (!self) return;
        if (error) {
            // The error is noted and the run continues, so a history failure does not hold back
            // the other kinds.
            run->problems.push_back("History was not cleared. " + *error);
        } else if (removal) {
            if (!removal->problems.empty()) {
                run->problems.push_back("Some days could not be read, so they were kept: " +
                                        text::join(removal->problems, " "));
            }
            // Moved last, because the unreadable days are read from it just above.
            run->result.history = std::move(removal);
        }
        // Closed tabs and windows go whole, whatever the range, and also after a failed removal.
        if (self->services_.forgetClosed) run->result.closedTabs = self->services_.forgetClosed();
        self->clearWebsiteData(run);
    };
    if (services_.clearHistory) {
        services_.clearHistory(run->start, std::move(afterHistory));
    } else {
        // Without a history service the step still runs with neither a removal nor an error, so
        // closed tabs are forgotten all the same.
        afterHistory(std::nullopt, std::nullopt);
    }
}

void BrowsingDataCleaner::clearWebsiteData(std::shared_ptr<Run> run) {
    auto types = website_data_selection::types(run->result.kinds, services_.websiteDataTypes);
    // With no matching type or no service, the cookies step is skipped too, as it is reached only
    // through a successful removal.
    if (types.empty() || !services_.removeWebsiteData) {
        finish(std::move(run));
        return;
    }
    run->result.websiteDataTypes = types;
    std::weak_ptr<BrowsingDataCleaner> weak = weak_from_this();
    services_.removeWebsiteData(types, run->start, [weak, run](std::optional<std::string> error) {
        auto self = weak.lock();
        if (!self) return;
        if (error) {
            run->problems.push_back("Website data was not cleared. " + *error);
            run->result.websiteDataFailed = true;
            // After a failure the visited cookies are not tried, and summary leaves out both site
            // data and cached files.
            return self->finish(run);
        }
        self->removeVisitedCookies(run);
    });
}

void BrowsingDataCleaner::removeVisitedCookies(std::shared_ptr<Run> run) {
    if (!removesCookiesBySite(*run)) return finish(std::move(run));
    // Without the list there is no telling which cookies fall in the range, so they are all kept
    // and the user is told why.
    if (!run->visitedHosts) {
        run->problems.push_back(
            "Cookies were kept, because Vesk could not read which sites you visited. Try again, or clear All time.");
        run->result.cookiesFailed = true;
        return finish(std::move(run));
    }
    std::weak_ptr<BrowsingDataCleaner> weak = weak_from_this();
    services_.removeCookiesOf(*run->visitedHosts, [weak, run](int sites, std::optional<std::string> error) {
        auto self = weak.lock();
        if (!self) return;
        // The count is stored even on an error; summary checks cookiesFailed first and then does
        // not mention it.
        run->result.cookieSites = sites;
        if (error) {
            run->problems.push_back(*error);
            run->result.cookiesFailed = true;
        }
        self->finish(run);
    });
}

// The common end of the paths through a run. Icons, downloads and groups are cleared here in
// direct calls, after the steps that may wait, and also when one of those failed.
void BrowsingDataCleaner::finish(std::shared_ptr<Run> run) {
    auto& result = run->result;
    if (result.kinds.contains(BrowsingDataKinds::siteIcons) && services_.removeIcons) result.favicons = services_.removeIcons(run->start);
    if (result.kinds.contains(BrowsingDataKinds::downloadsList) && services_.clearDownloads) {
        result.downloads = services_.clearDownloads(run->start);
    }
    if (result.kinds.contains(BrowsingDataKinds::tabGroups) && services_.clearTabGroups) {
        result.tabGroupsCleared = services_.clearTabGroups();
    }
    lastResult.set(result);
    // The problems gathered on the way become one text; a run without any clears the problem.
    problem.set(run->problems.empty() ? std::nullopt : std::optional(text::join(run->problems, " ")));
    // Opened before done is called, so that done can start the next run. The result and the
    // problem are already published by then.
    isClearing.set(false);
    if (run->done) run->done(result);
}

// Stands apart from a run: it neither checks nor sets isClearing and does not touch the last
// result. For all time the service gets no start, and without a service the count is 0.
int BrowsingDataCleaner::deleteAgentThreads(BrowsingDataRange over) {
    if (!services_.deleteThreads) return 0;
    return services_.deleteThreads(since(over, services_.now(), services_.calendar));
}

}  // namespace vesk
