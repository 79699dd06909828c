#include <gtest/gtest.h>

#include "core/browsingdata/browsing_data_cleaner.h"

namespace vesk {
namespace {

using Kinds = BrowsingDataKinds;
using Range = BrowsingDataRange;

const Calendar kBerlin{"Europe/Berlin"};
// 00:30 in Berlin on 19 December 2026.
const Date kHalfPastMidnight = *parseISO8601("2026-12-18T23:30:00Z");

HistoryRemoval removal(std::int64_t visits, std::vector<std::string> problems = {}) {
    HistoryRemoval value;
    value.visits = visits;
    value.problems = std::move(problems);
    return value;
}

// Services that record what they were asked and answer as the test sets.
struct FakeServices {
    std::vector<std::optional<Date>> historySince, iconsSince, downloadsSince, threadsSince;
    std::vector<std::pair<std::set<std::string>, std::optional<Date>>> websiteRemovals;
    BrowsingDataCleaner::Done websiteDone;  // held until the test answers
    std::optional<HistoryRemoval> historyAnswer = removal(0);
    std::optional<std::string> historyError;
    int closedTabs = 2, icons = 0, downloads = 0, groupClears = 0;
    bool hasGrouping = true;

    BrowsingDataCleaner::Services services() {
        BrowsingDataCleaner::Services s;
        s.clearHistory = [this](std::optional<Date> since, auto done) {
            historySince.push_back(since);
            done(historyError ? std::nullopt : historyAnswer, historyError);
        };
        s.forgetClosed = [this] { return std::exchange(closedTabs, 0); };
        s.websiteDataTypes = {"cookies", "localStorage", "memoryCache", "diskCache", "domCache"};
        s.removeWebsiteData = [this](const std::set<std::string>& types, std::optional<Date> since, BrowsingDataCleaner::Done done) {
            websiteRemovals.emplace_back(types, since);
            websiteDone = std::move(done);
        };
        s.removeIcons = [this](std::optional<Date> since) { return iconsSince.push_back(since), icons; };
        s.clearDownloads = [this](std::optional<Date> since) { return downloadsSince.push_back(since), downloads; };
        s.deleteThreads = [this](std::optional<Date> since) { return threadsSince.push_back(since), 3; };
        s.clearTabGroups = [this] { return hasGrouping && ++groupClears > 0; };
        s.now = [] { return kHalfPastMidnight; };
        s.calendar = kBerlin;
        return s;
    }
};

TEST(BrowsingDataRange, NamesAndStartDates) {
    EXPECT_EQ(since(Range::lastHour, kHalfPastMidnight, kBerlin), *parseISO8601("2026-12-18T22:30:00Z"));
    EXPECT_EQ(since(Range::today, kHalfPastMidnight, kBerlin), *parseISO8601("2026-12-18T23:00:00Z")) << "midnight, not 24 hours";
    EXPECT_EQ(since(Range::allTime, kHalfPastMidnight, kBerlin), std::nullopt);
    for (auto range : {Range::lastHour, Range::today, Range::allTime}) EXPECT_EQ(browsingDataRangeFrom(rawValue(range)), range);
    EXPECT_EQ(browsingDataRangeFrom("yesterday"), std::nullopt);
    EXPECT_EQ(title(Range::allTime), "All time");
    EXPECT_EQ(Kinds::choices().size(), 6u);
    EXPECT_EQ(Kinds::choices()[1].title, std::string("Cookies and site data"));
}

TEST(BrowsingDataSelection, WebsiteDataTypesByKind) {
    const std::set<std::string> available{"cookies", "localStorage", "memoryCache", "diskCache", "domCache"};
    EXPECT_EQ(website_data_selection::types(Kinds{Kinds::cache}, available), (std::set<std::string>{"diskCache", "domCache", "memoryCache"}));
    EXPECT_EQ(website_data_selection::types(Kinds{Kinds::siteData}, available), (std::set<std::string>{"cookies", "localStorage"}));
    EXPECT_EQ(website_data_selection::types(Kinds{Kinds::siteData | Kinds::cache}, available), available);
    EXPECT_TRUE(website_data_selection::types(Kinds{Kinds::history | Kinds::siteIcons}, available).empty());
    EXPECT_EQ(website_data_selection::types(Kinds{Kinds::cache}, {"cookies", "diskCache"}), (std::set<std::string>{"diskCache"}));
}

TEST(BrowsingDataClearResult, Summaries) {
    struct Case {
        int kinds;
        Range range;
        std::optional<HistoryRemoval> history;
        int favicons, downloads;
        bool groups, websiteFailed;
        std::string summary;
    };
    const std::vector<Case> cases{
        {0, Range::today, std::nullopt, 0, 0, false, false, "Nothing was selected."},
        {Kinds::history | Kinds::cache, Range::lastHour, removal(12), 0, 0, false, false, "Cleared 12 visits and cached files from the last hour."},
        {Kinds::history | Kinds::siteData | Kinds::siteIcons, Range::today, removal(1), 3, 0, false, false,
         "Cleared 1 visit, cookies and site data, and 3 site icons from today."},
        {Kinds::history | Kinds::siteIcons | Kinds::downloadsList, Range::allTime, removal(0), 0, 0, false, false,
         "Cleared 0 visits, site icons, and the downloads list from all time."},
        {Kinds::siteIcons | Kinds::downloadsList, Range::today, std::nullopt, 1, 1, false, false,
         "Cleared 1 site icon and 1 downloads list entry from today."},
        {Kinds::downloadsList | Kinds::tabGroups, Range::today, std::nullopt, 0, 4, true, false,
         "Cleared 4 downloads list entries and tab groups from today."},
        {Kinds::history, Range::today, std::nullopt, 0, 0, false, false, "Nothing was selected."},
        {Kinds::siteData | Kinds::cache | Kinds::siteIcons, Range::today, std::nullopt, 2, 0, false, true, "Cleared 2 site icons from today."},
    };
    for (const auto& c : cases) {
        BrowsingDataClearResult result{c.range, Kinds{c.kinds}, c.history, {}, c.websiteFailed, c.favicons, c.downloads, 0, c.groups};
        EXPECT_EQ(result.summary(), c.summary);
    }
}

TEST(BrowsingDataCleaner, ClearsEachKindFromTheRangesStart) {
    FakeServices fake;
    fake.icons = 3;
    fake.historyAnswer = removal(1);
    auto cleaner = BrowsingDataCleaner::make(fake.services());
    std::optional<BrowsingDataClearResult> result;
    ASSERT_TRUE(cleaner->clear(Kinds{Kinds::history | Kinds::siteData | Kinds::siteIcons}, Range::today, [&](const auto& r) { result = r; }));
    EXPECT_TRUE(cleaner->isClearing());
    EXPECT_FALSE(cleaner->clear(Kinds{Kinds::cache}, Range::allTime)) << "a second clear is turned away";
    ASSERT_EQ(fake.websiteRemovals.size(), 1u);
    EXPECT_EQ(fake.websiteRemovals[0].first, (std::set<std::string>{"cookies", "localStorage"}));
    EXPECT_FALSE(result) << "the clear waits for the website data";
    fake.websiteDone(std::nullopt);

    const std::optional<Date> midnight = *parseISO8601("2026-12-18T23:00:00Z");
    ASSERT_TRUE(result);
    EXPECT_EQ(fake.historySince, std::vector{midnight});
    EXPECT_EQ(fake.websiteRemovals[0].second, midnight);
    EXPECT_EQ(fake.iconsSince, std::vector{midnight});
    EXPECT_TRUE(fake.downloadsSince.empty());
    EXPECT_EQ(result->closedTabs, 2);
    EXPECT_EQ(result->summary(), "Cleared 1 visit, cookies and site data, and 3 site icons from today.");
    EXPECT_EQ(cleaner->lastResult(), result);
    EXPECT_EQ(cleaner->problem(), std::nullopt);
    EXPECT_FALSE(cleaner->isClearing());
}

TEST(BrowsingDataCleaner, AllTimePassesNoDateAndEmptyKindsRemoveNothing) {
    FakeServices fake;
    auto cleaner = BrowsingDataCleaner::make(fake.services());
    cleaner->kinds.set(Kinds{Kinds::downloadsList});
    cleaner->range.set(Range::allTime);
    ASSERT_TRUE(cleaner->clearSelection());
    EXPECT_EQ(fake.downloadsSince, std::vector<std::optional<Date>>{std::nullopt});
    EXPECT_EQ(cleaner->deleteAgentThreads(Range::allTime), 3);
    EXPECT_EQ(fake.threadsSince, std::vector<std::optional<Date>>{std::nullopt});

    ASSERT_TRUE(cleaner->clear(Kinds{}, Range::lastHour));
    EXPECT_TRUE(fake.websiteRemovals.empty());
    EXPECT_TRUE(fake.historySince.empty());
    EXPECT_EQ(cleaner->lastResult()->summary(), "Nothing was selected.");
    EXPECT_EQ(fake.closedTabs, 2) << "closed tabs stay without history";

    EXPECT_EQ(BrowsingDataCleaner::make({})->deleteAgentThreads(Range::today), 0);
}

TEST(BrowsingDataCleaner, TabGroupsGoWholeOnlyWhenAskedAndAGroupingExists) {
    struct Case {
        int kinds;
        Range range;
        bool hasGrouping;
        int clears;
        std::string summary;
    };
    const std::vector<Case> cases{
        {Kinds::tabGroups, Range::lastHour, true, 1, "Cleared tab groups from the last hour."},
        {Kinds::tabGroups | Kinds::downloadsList, Range::today, true, 1, "Cleared the downloads list and tab groups from today."},
        {Kinds::tabGroups, Range::allTime, false, 0, "Nothing was selected."},
        {Kinds::downloadsList, Range::allTime, true, 0, "Cleared the downloads list from all time."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        FakeServices fake;
        fake.hasGrouping = c.hasGrouping;
        auto cleaner = BrowsingDataCleaner::make(fake.services());
        ASSERT_TRUE(cleaner->clear(Kinds{c.kinds}, c.range));
        EXPECT_EQ(fake.groupClears, c.clears);
        EXPECT_EQ(cleaner->lastResult()->tabGroupsCleared, c.clears == 1);
        EXPECT_EQ(cleaner->lastResult()->summary(), c.summary);
    }
}

TEST(BrowsingDataCleaner, ProblemsAreCollectedAndTheRestStillClears) {
    struct Case {
        const char* name;
        std::optional<std::string> historyError;
        std::vector<std::string> unreadableDays;
        std::optional<std::string> websiteError;
        std::string problem;
        std::string summary;
    };
    const std::vector<Case> cases{
        {"history fails", "The disk is full.", {}, std::nullopt, "History was not cleared. The disk is full.",
         "Cleared cookies and site data and 2 site icons from the last hour."},
        {"unreadable days", std::nullopt, {"2026-12-01: damaged", "2026-12-02: damaged"}, std::nullopt,
         "Some days could not be read, so they were kept: 2026-12-01: damaged 2026-12-02: damaged",
         "Cleared 0 visits, cookies and site data, and 2 site icons from the last hour."},
        {"website data fails", std::nullopt, {}, "The network process went away.",
         "Website data was not cleared. The network process went away.", "Cleared 0 visits and 2 site icons from the last hour."},
        {"both fail", "The disk is full.", {}, "Gone.", "History was not cleared. The disk is full. Website data was not cleared. Gone.",
         "Cleared 2 site icons from the last hour."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices fake;
        fake.icons = 2;
        fake.historyError = c.historyError;
        fake.historyAnswer = removal(0, c.unreadableDays);
        auto cleaner = BrowsingDataCleaner::make(fake.services());
        cleaner->clear(Kinds{Kinds::history | Kinds::siteData | Kinds::siteIcons}, Range::lastHour);
        fake.websiteDone(c.websiteError);
        EXPECT_EQ(cleaner->problem(), c.problem);
        EXPECT_EQ(cleaner->lastResult()->summary(), c.summary);
        EXPECT_EQ(cleaner->lastResult()->closedTabs, 2) << "closed tabs go even when history fails";
        EXPECT_EQ(fake.iconsSince.size(), 1u);
    }
}

TEST(BrowsingDataCleaner, ARangesCookiesGoForTheSitesVisitedInIt) {
    struct Case {
        const char* name;
        Range range;
        std::optional<std::set<std::string>> visited;
        int sites;
        std::optional<std::string> removalError;
        std::optional<std::string> problem;
        std::string summary;
    };
    const std::set<std::string> two{"a.example", "www.b.example"};
    const std::string unread =
        "Cookies were kept, because Vesk could not read which sites you visited. Try again, or clear All time.";
    const std::string left = "The cookies of 1 site are still there. Clear them again, or clear All time.";
    const std::vector<Case> cases{
        {"visited sites", Range::today, two, 2, std::nullopt, std::nullopt,
         "Cleared 1 visit and cookies and site data from today. Cookies were removed for the 2 sites you visited in "
         "that time."},
        {"no site visited", Range::lastHour, std::set<std::string>{}, 0, std::nullopt, std::nullopt,
         "Cleared 1 visit and site data from the last hour. You visited no site in that time, so cookies were kept."},
        {"history unreadable", Range::today, std::nullopt, 0, std::nullopt, unread,
         "Cleared 1 visit and site data from today."},
        {"cookies left", Range::today, two, 2, left, left, "Cleared 1 visit and site data from today."},
        {"all time", Range::allTime, two, 0, std::nullopt, std::nullopt,
         "Cleared 1 visit and cookies and site data from all time."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServices fake;
        fake.historyAnswer = removal(1);
        std::vector<std::string> steps;
        std::optional<std::set<std::string>> removedHosts;
        auto services = fake.services();
        auto clearHistory = services.clearHistory;
        services.clearHistory = [&, clearHistory](std::optional<Date> since, auto done) {
            steps.push_back("history");
            clearHistory(since, std::move(done));
        };
        services.hostsVisitedSince = [&](Date, auto done) {
            steps.push_back("hosts");
            done(c.visited);
        };
        services.removeCookiesOf = [&](const std::set<std::string>& hosts, auto done) {
            steps.push_back("cookies");
            removedHosts = hosts;
            done(c.sites, c.removalError);
        };
        auto cleaner = BrowsingDataCleaner::make(services);
        std::optional<BrowsingDataClearResult> result;
        cleaner->clear(Kinds{Kinds::history | Kinds::siteData}, c.range, [&](const auto& r) { result = r; });
        ASSERT_EQ(fake.websiteRemovals.size(), 1u);
        EXPECT_FALSE(result) << "the sites' cookies go after the engine's clear";
        fake.websiteDone(std::nullopt);
        ASSERT_TRUE(result);
        std::vector<std::string> expected{"hosts", "history", "cookies"};
        if (c.range == Range::allTime) expected = {"history"};
        if (!c.visited && c.range != Range::allTime) expected = {"hosts", "history"};
        EXPECT_EQ(steps, expected) << "the visited sites are read before history goes";
        if (removedHosts) {
            EXPECT_EQ(*removedHosts, *c.visited);
        }
        EXPECT_EQ(cleaner->problem(), c.problem);
        EXPECT_EQ(result->summary(), c.summary);
    }
}

}  // namespace
}  // namespace vesk
