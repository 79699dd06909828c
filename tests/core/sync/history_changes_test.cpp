#include "core/sync/history_changes.h"

#include <gtest/gtest.h>

#include "core/base/identifiers.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;

constexpr const char* kLaptop = "LAPTOP";
constexpr const char* kDesktop = "DESKTOP";

Date at(const char* iso) { return *parseISO8601(iso); }

// The laptop's history store, merging its own records and the desktop's as the journals would.
struct Laptop {
    TempFolder temp;
    HistoryStore store{VeskLibrary(temp / "Library")};
    SyncedRecords merged;
    MergedVisits done;
    std::int64_t clock = 1'000;

    void keep(SyncRecord record) {
        auto [place, added] = merged.try_emplace(record.key, record);
        if (!added && record.supersedes(place->second)) place->second = record;
    }
    // A visit made here: in the store, and its record in the journal.
    HistoryVisit visitHere(const std::string& url, const char* time) {
        HistoryVisit visit = store.append({url, "Title", "Text", at(time), std::nullopt, std::nullopt, {}, false});
        keep(visitRecord(visit, kLaptop, clock++));
        return visit;
    }
    void removeHere(const HistoryVisit& visit) {
        store.removeVisit(visit);
        keep(visitRemoval(visit, kLaptop, clock++));
    }
    // A visit the desktop made, reaching the laptop only as its record.
    static HistoryVisit desktopVisit(const std::string& url, const char* time, const std::string& text = "Text") {
        HistoryVisit visit;
        visit.id = newUUID();
        visit.url = url;
        visit.title = "Title";
        visit.textExcerpt = text;
        visit.visitedAt = visit.lastVisitedAt = at(time);
        return visit;
    }
    void fromDesktop(SyncRecord record) { keep(std::move(record)); }
    void desktopVisits(const HistoryVisit& visit) { keep(visitRecord(visit, kDesktop, clock++)); }
    void desktopPurges(const HistoryPurge& purge) { keep(*purgeRecord(purge, kDesktop, clock++)); }

    // Plans and merges what the records ask; answers how many visits the plan named.
    std::size_t merge() {
        VisitWork work = plannedVisits(merged, done, kLaptop);
        HistoryRemoval removal = store.mergeSynced(syncedVisits(work.putting, work.removing));
        EXPECT_TRUE(removal.problems.empty());
        return work.putting.size() + work.removing.size();
    }
    std::vector<std::string> held() {
        std::vector<std::string> urls;
        for (const std::string& name : store.archiveNames())
            for (const HistoryVisit& visit : store.records(name))
                urls.push_back(visit.url + (visit.visitCount > 1 ? " ×" + std::to_string(visit.visitCount) : ""));
        std::sort(urls.begin(), urls.end());
        return urls;
    }
};

TEST(HistorySync, MergedRecordsLeaveTheLaptopHoldingWhatTheLaterChangesSay) {
    struct Case {
        const char* name;
        std::function<void(Laptop&)> steps;
        std::vector<std::string> held;
    };
    const std::vector<Case> cases = {
        {"the desktop's visit is added beside the laptop's",
         [](Laptop& laptop) {
             laptop.visitHere("https://here.example/", "2026-12-01T09:00:00Z");
             laptop.desktopVisits(Laptop::desktopVisit("https://there.example/", "2026-12-01T09:30:00Z"));
         },
         {"https://here.example/", "https://there.example/"}},
        {"a visit the desktop removed is taken out here",
         [](Laptop& laptop) {
             HistoryVisit visit = laptop.visitHere("https://here.example/", "2026-12-01T09:00:00Z");
             laptop.merge();
             laptop.fromDesktop(visitRemoval(visit, kDesktop, laptop.clock++));
         },
         {}},
        {"a day cleared on the desktop takes that day's visits, not the next day's",
         [](Laptop& laptop) {
             laptop.visitHere("https://monday.example/", "2026-11-30T12:00:00Z");
             laptop.desktopVisits(Laptop::desktopVisit("https://monday-too.example/", "2026-11-30T13:00:00Z"));
             laptop.visitHere("https://tuesday.example/", "2026-12-01T12:00:00Z");
             laptop.desktopPurges(
                 {HistoryPurge::Day{{at("2026-11-30T00:00:00Z"), at("2026-12-01T00:00:00Z")}, {}, false}});
         },
         {"https://tuesday.example/"}},
        {"history cleared on the desktop keeps only the visits made after it",
         [](Laptop& laptop) {
             laptop.visitHere("https://before.example/", "2026-12-01T09:00:00Z");
             laptop.desktopPurges({HistoryPurge::Since{std::nullopt}});
             laptop.visitHere("https://after.example/", "2026-12-01T10:00:00Z");
         },
         {"https://after.example/"}},
        {"a site forgotten on the desktop takes its subdomains, not its neighbours",
         [](Laptop& laptop) {
             laptop.visitHere("https://news.example/", "2026-12-01T09:00:00Z");
             laptop.visitHere("https://www.news.example/today", "2026-12-01T09:05:00Z");
             laptop.visitHere("https://othernews.example/", "2026-12-01T09:10:00Z");
             laptop.desktopPurges({HistoryPurge::Site{"news.example"}});
         },
         {"https://othernews.example/"}},
        {"a visit removed here and revisited on the desktop later comes back revisited",
         [](Laptop& laptop) {
             HistoryVisit visit = laptop.visitHere("https://page.example/", "2026-12-01T09:00:00Z");
             laptop.removeHere(visit);
             visit.visitCount = 2;
             visit.lastVisitedAt = at("2026-12-01T09:10:00Z");
             laptop.desktopVisits(visit);
         },
         {"https://page.example/ ×2"}},
        {"a visit revisited on the desktop and removed here later stays removed",
         [](Laptop& laptop) {
             HistoryVisit visit = laptop.visitHere("https://page.example/", "2026-12-01T09:00:00Z");
             HistoryVisit revisited = visit;
             revisited.visitCount = 2;
             laptop.desktopVisits(revisited);
             laptop.merge();
             laptop.removeHere(visit);
         },
         {}},
        {"the laptop's own keeping setting removes nothing elsewhere",
         [](Laptop& laptop) {
             EXPECT_FALSE(purgeRecord({HistoryPurge::Before{at("2026-12-01T00:00:00Z")}}, kLaptop, 1).has_value());
             laptop.visitHere("https://kept.example/", "2026-11-01T09:00:00Z");
         },
         {"https://kept.example/"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Laptop laptop;
        test.steps(laptop);
        laptop.merge();
        EXPECT_EQ(laptop.held(), test.held);
        EXPECT_EQ(laptop.merge(), 0u) << "a second merge of the same records found work";
    }
}

TEST(HistorySync, AMergedVisitIsFoundByTheWordsOfItsPage) {
    Laptop laptop;
    laptop.desktopVisits(Laptop::desktopVisit("https://there.example/", "2026-12-01T09:30:00Z", "lighthouse keepers"));
    laptop.merge();
    std::vector<HistoryVisit> found = laptop.store.lexicalSearch("lighthouse", 10);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].url, "https://there.example/");
    std::vector<AddressIndexRow> rows = laptop.store.addressRows();
    EXPECT_EQ(rows.size(), 1u);
}

TEST(HistorySync, RecordsThatNameAnotherDayOrIdThanTheirVisitAreLeftOut) {
    Laptop laptop;
    HistoryVisit visit = Laptop::desktopVisit("https://there.example/", "2026-12-01T09:30:00Z");
    SyncRecord otherDay = visitRecord(visit, kDesktop, 5);
    otherDay.key = "visit/2026-11-02/" + visit.id;
    SyncRecord otherID = visitRecord(visit, kDesktop, 5);
    otherID.key = "visit/2026-12-01/" + newUUID();
    SyncRecord noVisit = visitRecord(visit, kDesktop, 5);
    noVisit.key = "visit/2026-12-01/" + newUUID();
    noVisit.value = Json{{"url", "https://there.example/"}};
    for (const SyncRecord& record : {otherDay, otherID, noVisit}) laptop.fromDesktop(record);
    laptop.merge();
    EXPECT_TRUE(laptop.held().empty());
}

}  // namespace
}  // namespace vesk
