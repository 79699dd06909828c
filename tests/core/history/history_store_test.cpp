#include "core/history/history_store.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fstream>
#include <tuple>

#include <sys/resource.h>
#include <sys/stat.h>

#include "core/files/private_files.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace archive = history_archive;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

Date at(const char* iso) { return *parseISO8601(iso); }

struct Store {
    TempFolder temp;
    HistoryStore store{VeskLibrary(temp / "Library")};
    std::vector<std::string> reports;

    Store() {
        store.onDamagedFile = [this](const std::string& message) { reports.push_back(message); };
    }
    HistoryVisit record(const std::string& url, const char* time, std::optional<VisitTransition> transition = {},
                        bool sensitive = false, const std::string& title = "Title", const std::string& text = "Text") {
        return store.append({url, title, text, at(time), std::nullopt, std::nullopt, transition, sensitive});
    }
    fs::path file(const std::string& day) const { return temp / "Library" / "history" / (day + ".jsonl"); }
    std::vector<std::string> lines(const std::string& day) const {
        std::vector<std::string> result;
        std::string bytes = readFile(file(day));
        std::size_t start = 0;
        while (start < bytes.size()) {
            auto end = bytes.find('\n', start);
            result.push_back(bytes.substr(start, end - start));
            start = end + 1;
        }
        return result;
    }
};

TEST(HistoryStoreRecording, FoldsQuickRevisitsOfTheSamePage) {
    struct Case {
        const char* name;
        const char* firstURL;
        const char* secondURL;
        const char* secondTime;
        std::optional<VisitTransition> firstTransition;
        std::optional<VisitTransition> secondTransition;
        bool folds;
    };
    const Case cases[] = {
        {"reload after ten minutes", "https://example.com/a", "https://example.com/a", "2025-03-01T12:10:00Z", {}, {}, true},
        {"exactly 30 minutes", "https://example.com/a", "https://example.com/a", "2025-03-01T12:30:00Z", {}, {}, true},
        {"30 minutes and a second", "https://example.com/a", "https://example.com/a", "2025-03-01T12:30:01Z", {}, {}, false},
        {"case, fragment, slash", "https://example.com/a", "HTTPS://EXAMPLE.com/a/#top", "2025-03-01T12:01:00Z", {}, {}, true},
        {"query differs", "https://example.com/a", "https://example.com/a?q=1", "2025-03-01T12:01:00Z", {}, {}, false},
        {"agent after user", "https://example.com/a", "https://example.com/a", "2025-03-01T12:01:00Z", {},
         VisitTransition::agent, false},
        {"user after agent", "https://example.com/a", "https://example.com/a", "2025-03-01T12:01:00Z",
         VisitTransition::agent, VisitTransition::link, false},
    };
    for (const auto& c : cases) {
        Store s;
        auto first = s.record(c.firstURL, "2025-03-01T12:00:00Z", c.firstTransition);
        auto second = s.record(c.secondURL, c.secondTime, c.secondTransition);
        EXPECT_EQ(second.id == first.id, c.folds) << c.name;
        EXPECT_EQ(s.lines("2025-03-01").size(), c.folds ? 1u : 2u) << c.name;
        if (c.folds) {
            EXPECT_EQ(second.visitCount, 2) << c.name;
            EXPECT_EQ(second.lastVisitedAt, at(c.secondTime)) << c.name;
            EXPECT_EQ(second.url, first.url) << c.name;
        }
    }
}

TEST(HistoryStoreRecording, RefusesNonWebAddressesAndCutsInputs) {
    Store s;
    for (const char* url : {"file:///etc/passwd", "about:blank", "data:text/plain,hi", "https://"}) {
        EXPECT_THROW(s.record(url, "2025-03-01T12:00:00Z"), HistoryStoreError) << url;
    }
    EXPECT_FALSE(fs::exists(s.temp / "Library" / "history" / "2025-03-01.jsonl"));

    auto visit = s.store.append({"HTTPS://user:secret@Example.com/a?x=1", std::string(1200, 'T'),
                                 std::string("a\0b", 3) + std::string(9000, 'x'), at("2025-03-01T12:00:00.900Z"),
                                 std::nullopt, std::nullopt, VisitTransition::typed, false});
    EXPECT_EQ(visit.url.find("secret"), std::string::npos);
    EXPECT_EQ(visit.url.find("user"), std::string::npos);
    EXPECT_EQ(visit.title.size(), 1000u);
    EXPECT_EQ(visit.textExcerpt.substr(0, 2), "ab");
    EXPECT_EQ(visit.textExcerpt.size(), 8000u);
    EXPECT_EQ(visit.visitedAt, at("2025-03-01T12:00:00Z"));
    EXPECT_EQ(readFile(s.file("2025-03-01")).find("secret"), std::string::npos);
}

TEST(HistoryStoreRecording, SensitiveVisitsKeepNoTextQueryOrFragment) {
    Store s;
    auto first = s.record("https://bank.example/login?next=/home#f", "2025-03-01T12:00:00Z", {}, true);
    EXPECT_EQ(first.url, "https://bank.example/login");
    EXPECT_TRUE(first.textExcerpt.empty());
    EXPECT_TRUE(first.isSensitive());

    auto plain = s.record("https://shop.example/cart?id=7", "2025-03-01T12:00:00Z");
    auto folded = s.record("https://shop.example/cart?id=7", "2025-03-01T12:05:00Z", {}, true, "");
    EXPECT_EQ(folded.id, plain.id);
    EXPECT_EQ(folded.title, "Title");  // an empty new title keeps the old one
    EXPECT_TRUE(folded.isSensitive());
    EXPECT_EQ(folded.url, "https://shop.example/cart");
    EXPECT_TRUE(folded.textExcerpt.empty());
}

TEST(HistoryStoreRecording, FirstHalfHourFoldsIntoTheDayBefore) {
    Store s;
    auto evening = s.record("https://example.com/", "2025-03-01T23:50:00Z");
    auto night = s.record("https://example.com/", "2025-03-02T00:10:00Z");
    EXPECT_EQ(night.id, evening.id);
    EXPECT_FALSE(fs::exists(s.file("2025-03-02")));
    EXPECT_EQ(s.lines("2025-03-01").size(), 1u);
}

TEST(HistoryStoreRecording, AppendsOnANewLineAndReadsInTimeOrder) {
    Store s;
    s.record("https://example.com/late", "2025-03-01T15:00:00Z");
    // An interrupted write left half a line.
    auto path = s.file("2025-03-01");
    writeFile(path, readFile(path) + "{\"id\":\"half", fs::perms(0600));
    s.record("https://example.com/early", "2025-03-01T09:00:00Z");
    auto lines = s.lines("2025-03-01");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "{\"id\":\"half");
    auto day = s.store.visits(at("2025-03-01T12:00:00Z"), archive::utc());
    ASSERT_EQ(day.size(), 2u);
    EXPECT_EQ(day[0].url, "https://example.com/early");
    EXPECT_EQ(s.reports.size(), 1u);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(HistoryStoreRecording, DamagedDayFileStillRecordsFoldsAndKeepsItsBadLines) {
    Store s;
    auto good = s.record("https://example.com/a", "2025-03-01T12:00:00Z");
    std::string first = s.lines("2025-03-01")[0];
    std::string garbage = "not json at all \xF0\x9F\x90\x8D";
    std::string repeated = first;
    repeated.replace(repeated.find("Title"), 5, "Other");
    writeFile(s.file("2025-03-01"), first + "\n" + garbage + "\n" + repeated + "\n{\"torn", fs::perms(0600));

    auto folded = s.record("https://example.com/a", "2025-03-01T12:05:00Z");  // rewrites the file
    EXPECT_EQ(folded.id, good.id);
    EXPECT_EQ(folded.visitCount, 2);
    auto added = s.record("https://example.com/b", "2025-03-01T12:06:00Z");  // appends
    auto again = s.record("https://example.com/a", "2025-03-01T12:07:00Z");  // rewrites again
    EXPECT_EQ(again.visitCount, 3);

    auto lines = s.lines("2025-03-01");
    for (const auto& bad : {garbage, repeated, std::string("{\"torn")}) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), bad), 1) << bad;
    }
    auto day = s.store.visits(at("2025-03-01T12:00:00Z"), archive::utc());
    ASSERT_EQ(day.size(), 2u);
    EXPECT_EQ(day[1].id, added.id);
    ASSERT_EQ(s.reports.size(), 1u);
    EXPECT_EQ(s.reports[0], "History archive 2025-03-01.jsonl, record 2, could not be read. The original file has "
                            "been preserved.");
}

TEST(HistoryStoreRecording, OpeningSweepsTemporariesOfKilledWrites) {
    Store s;
    const fs::path leftovers[] = {testing::leaveTemporary(s.file("2025-03-01")),
                                  testing::leaveTemporary(s.temp / "Library" / "index" / "days" / "2025-03-01.json")};
    s.store.prepare();
    for (const auto& file : leftovers) EXPECT_FALSE(fs::exists(file)) << file;
}

TEST(HistoryStoreRecording, MarkingAnOriginLaterAndForegroundTime) {
    Store s;
    auto secure = s.record("https://site.example/account?tab=2", "2025-03-01T12:00:00Z");
    auto otherPort = s.record("https://site.example:8443/account", "2025-03-01T12:00:00Z");
    auto otherScheme = s.record("http://site.example/account", "2025-03-01T12:00:00Z");
    auto before = s.record("https://site.example/old", "2025-03-01T08:00:00Z");

    auto marked = s.store.markSensitive(*SiteOrigin::fromURL("https://site.example/"), at("2025-03-01T11:00:00Z"),
                                        at("2025-03-01T13:00:00Z"));
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0].id, secure.id);
    auto day = s.store.visits(at("2025-03-01T12:00:00Z"), archive::utc());
    for (const auto& visit : day) {
        bool expected = visit.id == secure.id;
        EXPECT_EQ(visit.isSensitive(), expected) << visit.url;
        EXPECT_EQ(visit.textExcerpt.empty(), expected) << visit.url;
    }
    EXPECT_EQ(readFile(s.file("2025-03-01")).find("tab=2"), std::string::npos);

    s.store.addForeground({{otherPort.id, {otherPort.visitedAt, 5}}, {before.id, {before.visitedAt, 0}}});
    auto changed = s.store.addForeground({{otherPort.id, {otherPort.visitedAt, 7}}, {"00000000-0000-4000-8000-000000000000", {otherPort.visitedAt, 3}}});
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].foregroundSeconds, 12);
    for (const auto& visit : s.store.visits(at("2025-03-01T12:00:00Z"), archive::utc())) {
        if (visit.id == before.id) {
            EXPECT_FALSE(visit.foregroundSeconds);
        }
    }
    (void)otherScheme;
}

TEST(HistoryStoreReading, LocalDaysInZones) {
    struct Case {
        const char* zone;
        const char* dayOf;
        const char* inside;
        const char* outside;
    };
    // Kolkata +05:30, St John's -03:30, Kiritimati +14, Berlin on the night of the March change.
    const Case cases[] = {
        {"Asia/Kolkata", "2025-03-01T12:00:00Z", "2025-02-28T18:30:00Z", "2025-03-01T18:30:00Z"},
        {"America/St_Johns", "2025-03-01T12:00:00Z", "2025-03-02T03:29:59Z", "2025-03-01T03:29:59Z"},
        {"Pacific/Kiritimati", "2025-02-28T12:00:00Z", "2025-02-28T10:00:00Z", "2025-03-01T10:00:00Z"},
        {"Europe/Berlin", "2025-03-30T12:00:00Z", "2025-03-30T21:59:59Z", "2025-03-30T22:00:00Z"},
        {"Europe/Berlin", "2025-03-30T12:00:00Z", "2025-03-29T23:00:00Z", "2025-03-29T22:59:59Z"},
    };
    for (const auto& c : cases) {
        Store s;
        Calendar calendar{c.zone};
        auto in = s.record("https://in.example/", c.inside);
        s.record("https://out.example/", c.outside);
        auto day = s.store.visits(at(c.dayOf), calendar);
        ASSERT_EQ(day.size(), 1u) << c.zone << " " << c.inside;
        EXPECT_EQ(day[0].id, in.id) << c.zone;
        auto days = s.store.storedDays(calendar);
        ASSERT_EQ(days.size(), 2u) << c.zone;
        EXPECT_GT(days[0].day, days[1].day) << c.zone;
    }
    auto berlin = Calendar{"Europe/Berlin"}.dayInterval(at("2025-03-30T12:00:00Z"));
    EXPECT_EQ(unixSeconds(berlin.end) - unixSeconds(berlin.start), 23 * 3600);
}

TEST(HistoryStoreReading, VisitsByIDAndAddressRows) {
    Store s;
    auto a = s.record("https://a.example/", "2025-03-01T12:00:00Z");
    auto b = s.record("https://b.example/", "2025-03-02T12:00:00Z");
    auto found = s.store.visits(std::set<std::string>{a.id, b.id, "00000000-0000-4000-8000-000000000009"});
    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(found.at(a.id), a);
    auto rows = s.store.addressRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].url, "https://a.example/");
    EXPECT_THROW(s.store.records("../2025-03-01.jsonl"), HistoryStoreError);
    EXPECT_TRUE(s.store.records("2020-01-01.jsonl").empty());
}

TEST(HistoryStoreSearch, ScoresOrdersAndLimits) {
    Store s;
    s.record("https://one.example/", "2025-03-01T10:00:00Z", {}, false, "Rust borrow checker", "");
    s.record("https://two.example/", "2025-03-02T10:00:00Z", {}, false, "Rust", "");
    s.record("https://checker.example/", "2025-03-02T11:00:00Z", {}, false, "Nothing", "");
    s.record("https://three.example/", "2025-03-03T10:00:00Z", {}, false, "Café", "crème brûlée");
    // A day file with a screened-out first line whose id a later, matching line repeats.
    auto fourth = s.record("https://four.example/", "2025-03-04T10:00:00Z", {}, false, "plain", "");
    std::string line = s.lines("2025-03-04")[0];
    std::string copy = line;
    copy.replace(copy.find("plain"), 5, "rust!");
    writeFile(s.file("2025-03-04"), line + "\n" + copy + "\n", fs::perms(0600));
    // The same, the screened-out line spelling the id in lower case.
    s.record("https://seven.example/", "2025-03-07T10:00:00Z", {}, false, "plain", "");
    std::string upper = s.lines("2025-03-07")[0];
    std::string lower = upper;
    std::transform(lower.begin() + 7, lower.begin() + 43, lower.begin() + 7, [](char c) { return std::tolower(c); });
    upper.replace(upper.find("plain"), 5, "ochre");
    writeFile(s.file("2025-03-07"), lower + "\n" + upper + "\n", fs::perms(0600));
    // Day files written by hand with words that only show once lower-cased: a Kelvin sign, and a
    // letter written as an escape.
    for (auto [host, day, word] :
         {std::tuple{"five", "2025-03-05", "\u212Aelvin"}, {"six", "2025-03-06", "\\u0051uartz"}}) {
        s.record(std::string("https://") + host + ".example/", (std::string(day) + "T10:00:00Z").c_str(), {}, false,
                 "plain", "");
        std::string written = s.lines(day)[0];
        written.replace(written.find("plain"), 5, word);
        writeFile(s.file(day), written + "\n", fs::perms(0600));
    }

    struct Case {
        const char* query;
        int limit;
        std::vector<std::string> hosts;
    };
    const Case cases[] = {
        {"rust checker", 60, {"one", "checker", "two"}},
        {"RUST rust", 60, {"two", "one"}},
        {"  \n ", 60, {}},
        {"rust", 0, {}},
        {"rust", 1, {"two"}},
        {"café", 60, {"three"}},
        {"cafe", 60, {}},
        {"brûlée", 60, {"three"}},
        {"kelvin", 60, {"five"}},
        {"quartz", 60, {"six"}},
        {"ochre", 60, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> hosts;
        for (const auto& visit : s.store.lexicalSearch(c.query, c.limit)) {
            hosts.push_back(visit.url.substr(8, visit.url.find('.') - 8));
        }
        EXPECT_EQ(hosts, c.hosts) << c.query;
    }
    (void)fourth;
}

TEST(HistoryStoreRemoval, DaysRangesSitesAndAddresses) {
    Store s;
    auto kept = s.record("https://keep.example/", "2025-03-01T10:00:00Z");
    auto news = s.record("https://news.example/a", "2025-03-01T11:00:00Z");
    auto sub = s.record("https://www.news.example/b", "2025-03-02T11:00:00Z");
    auto lookalike = s.record("https://fakenews.example/", "2025-03-02T12:00:00Z");
    auto late = s.record("https://late.example/", "2025-03-03T00:15:00Z");

    auto site = s.store.removeVisits(std::string("NEWS.example"));
    EXPECT_EQ(site.ids, (std::set<std::string>{news.id, sub.id}));
    EXPECT_TRUE(site.problems.empty());

    auto address = s.store.removeVisitsOfAddress("https://FAKENEWS.example/#x");
    ASSERT_EQ(address.visits.size(), 1u);
    EXPECT_EQ(address.visits[0].id, lookalike.id);
    EXPECT_FALSE(fs::exists(s.file("2025-03-02")));  // its last visit went
    s.store.restoreVisits(address.visits);
    s.store.restoreVisits(address.visits);
    EXPECT_EQ(s.lines("2025-03-02").size(), 1u);

    EXPECT_EQ(s.store.hostsVisitedSince(at("2025-03-02T11:30:00Z")),
              (std::set<std::string>{"fakenews.example", "late.example"}));
    EXPECT_TRUE(s.store.hostsVisitedSince(at("2025-03-04T00:00:00Z")).empty());
    auto since = s.store.removeVisits(std::optional(at("2025-03-03T00:10:00Z")), archive::utc());
    EXPECT_EQ(since.ids, std::set<std::string>{late.id});

    auto day = s.store.removeDay(at("2025-03-01T12:00:00Z"), archive::utc());
    EXPECT_EQ(day.ids, std::set<std::string>{kept.id});
    auto all = s.store.removeAll();
    EXPECT_EQ(all.ids, std::set<std::string>{lookalike.id});
    EXPECT_TRUE(s.store.archiveNames().empty());
}

TEST(HistoryStoreRemoval, RetentionCutoffAndUnreadableBoundary) {
    Store s;
    auto old = s.record("https://old.example/", "2025-02-27T10:00:00Z");
    auto before = s.record("https://before.example/", "2025-03-01T08:00:00Z");
    auto spans = s.record("https://spans.example/", "2025-03-01T11:50:00Z");
    s.record("https://spans.example/", "2025-03-01T12:10:00Z");
    EXPECT_EQ(s.store.hostsVisitedSince(at("2025-03-01T12:00:00Z")), std::set<std::string>{"spans.example"})
        << "a revisit counts";
    auto removal = s.store.removeVisitsBefore(at("2025-03-01T12:00:00Z"), archive::utc());
    EXPECT_EQ(removal.ids, (std::set<std::string>{old.id, before.id}));
    EXPECT_FALSE(fs::exists(s.file("2025-02-27")));
    auto left = s.store.visits(at("2025-03-01T12:00:00Z"), archive::utc());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].id, spans.id);

    // A boundary file that cannot be read stays and gives one problem line.
    chmod(s.file("2025-03-01").c_str(), 0);
    if (::access(s.file("2025-03-01").c_str(), R_OK) != 0) {
        auto blocked = s.store.removeVisitsBefore(at("2025-03-01T13:00:00Z"), archive::utc());
        ASSERT_EQ(blocked.problems.size(), 1u);
        EXPECT_EQ(blocked.problems[0].substr(0, 12), "2025-03-01: ");
    }
    chmod(s.file("2025-03-01").c_str(), 0600);
}

TEST(HistoryStoreImport, RepeatsAddNothingAndRewriteNoFile) {
    Store s;
    auto own = s.record("https://example.com/a", "2025-03-01T10:00:00Z");
    std::vector<ImportedVisit> batch{
        {"https://example.com/a", "A", at("2025-03-01T10:01:00Z"), VisitTransition::link},
        {"https://example.com/b", "B", at("2025-03-01T10:00:00Z"), {}},
        {"https://example.com/b", "B2", at("2025-03-01T10:10:00Z"), {}},
        {"https://example.com/b", "B3", at("2025-03-01T10:41:00Z"), {}},
        {"https://example.com/a", "own", own.visitedAt, {}},
        {"ftp://example.com/", "", at("2025-03-01T10:00:00Z"), {}},
        {"https://example.com/c", "", at("2025-03-02T00:10:00Z"), {}},
    };
    Calendar fiveBehind{"America/New_York"};
    auto first = s.store.importVisits(batch, "chrome/Default", fiveBehind);
    EXPECT_EQ(first.added, 4);
    EXPECT_EQ(first.folded, 1);
    EXPECT_EQ(first.alreadyImported, 1);
    EXPECT_EQ(first.skipped, 1);
    EXPECT_EQ(first.days.size(), 1u);  // 00:10 UTC is still the 1st in New York

    struct stat before {};
    stat(s.file("2025-03-01").c_str(), &before);
    auto bytes = readFile(s.file("2025-03-01"));
    auto second = s.store.importVisits(batch, "chrome/Default", fiveBehind);
    EXPECT_EQ(second.added + second.folded, 0);
    EXPECT_EQ(second.alreadyImported, 6);
    struct stat after {};
    stat(s.file("2025-03-01").c_str(), &after);
    EXPECT_EQ(readFile(s.file("2025-03-01")), bytes);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST(HistoryStoreImport, VisitsOutsideTheYearsOneToNineThousandNineHundredNinetyNineAreSkipped) {
    struct Case {
        const char* name;
        double unixSeconds;
        bool kept;
    };
    const Case cases[] = {
        // Firefox visit_date 253402300800000000 µs, Chromium visit_time 265046774400000000 µs.
        {"10000-01-01", 253402300800.0, false},
        {"past int64 microseconds", 9.3e12, false},
        {"9999-12-31 23:59:59", 253402300799.0, true},
        {"0001-01-01", -62135596800.0, true},
        {"before the year 1", -62135596801.0, false},
    };
    for (const auto& c : cases) {
        Store s;
        auto batch = s.store.importVisits({{"https://far.example/", "Far", dateFromUnixSeconds(c.unixSeconds), {}}},
                                          "firefox/default", archive::utc());
        EXPECT_EQ(batch.added, c.kept ? 1 : 0) << c.name;
        EXPECT_EQ(batch.skipped, c.kept ? 0 : 1) << c.name;
        EXPECT_EQ(s.store.archiveNames(archive::isAnyYearFileName).size(), c.kept ? 1u : 0u) << c.name;
    }
}

// A batch cut in several runs side by side: each visit is kept once, in its day, in the batch's order.
TEST(HistoryStoreImport, ALargeBatchKeepsEachVisitOnceInItsDayInOrder) {
    Store s;
    std::vector<ImportedVisit> batch;
    std::vector<std::string> kept;
    for (int i = 0; i < 5000; ++i) {
        std::string url = (i % 7 == 0 ? "ftp://example.com/" : "https://example.com/") + std::to_string(i);
        if (i % 7 != 0) kept.push_back(url);
        batch.push_back({url, "T", at("2025-03-01T00:00:00Z") + std::chrono::minutes(i), {}});
    }
    auto result = s.store.importVisits(std::move(batch), "chrome/Default", archive::utc());
    EXPECT_EQ(result.added, std::int64_t(kept.size()));
    EXPECT_EQ(result.skipped, 5000 - std::int64_t(kept.size()));
    std::vector<std::string> stored;
    for (const char* day :
         {"2025-03-01T12:00:00Z", "2025-03-02T12:00:00Z", "2025-03-03T12:00:00Z", "2025-03-04T12:00:00Z"}) {
        for (const auto& visit : s.store.visits(at(day), archive::utc())) stored.push_back(visit.url);
    }
    EXPECT_EQ(stored, kept);
}

TEST(HistoryStoreRemoval, ClearingAllRemovesDayFilesOfAnyYear) {
    Store s;
    s.record("https://kept.example/", "2025-03-01T10:00:00Z");
    const char* written[] = {"10000-01-01", "292278-12-02", "-001-11-30"};
    for (const char* day : written) writeFile(s.file(day), R"({"url":"https://far.example/","title":"Far"})" "\n");
    writeFile(s.temp / "Library" / "history" / "notes.jsonl", "mine\n");
    s.store.removeAll();
    for (const char* day : written) EXPECT_FALSE(fs::exists(s.file(day))) << day;
    EXPECT_FALSE(fs::exists(s.file("2025-03-01")));
    EXPECT_TRUE(fs::exists(s.temp / "Library" / "history" / "notes.jsonl"));
}

// Rows kept from an import's writes must be the rows a fresh read of the files gives.
TEST(HistoryStoreImport, AddressRowsAfterAnImportMatchAFullRead) {
    Store s;
    s.record("https://example.com/own", "2025-03-01T09:00:00Z", VisitTransition::typed, false, "Own \"quoted\" é");
    {
        std::ofstream damaged(s.file("2025-03-01"), std::ios::app);
        damaged << "{not a visit\n";
    }
    auto utc = archive::utc();
    s.store.importVisits({{"https://example.com/a", "A\tтаб", at("2025-03-01T10:00:00Z"), VisitTransition::link},
                          {"HTTPS://Example.com/a/", "", at("2025-03-01T10:05:00Z"), {}},
                          {"https://user@example.com/b?q=1#x", "B", at("2025-03-02T23:59:59Z"), VisitTransition::reload},
                          {"https://example.com/c", "C", at("2025-03-03T00:00:00Z"), {}}},
                         "chrome/Default", utc);
    s.store.importVisits({{"https://example.com/a", "A again", at("2025-03-01T10:20:00Z"), {}},
                          {"https://example.com/d", "D", at("2025-03-03T08:00:00Z"), {}}},
                         "chrome/Default", utc);
    // A file changed after the import is read again.
    s.record("https://example.com/later", "2025-03-03T09:00:00Z");

    HistoryStore fresh{VeskLibrary(s.temp / "Library")};
    auto full = fresh.addressRows();
    ASSERT_EQ(full.size(), 6u);
    EXPECT_EQ(s.store.addressRows(), full);
    EXPECT_EQ(s.store.addressRows(), full);
}

// Lowers the largest file this process may write, so a longer write fails with EFBIG.
struct FileSizeLimit {
    rlimit saved{};
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower{bytes, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_DFL);
    }
};

TEST(HistoryStoreImport, AFailedWriteKeepsTheDayFileAndCountsNothingOfIt) {
    Store s;
    s.record("https://example.com/a", "2025-03-01T10:00:00Z", {}, false, "A", std::string(600, 'x'));
    auto bytes = readFile(s.file("2025-03-01"));
    std::vector<ImportedVisit> batch{
        {"https://example.com/b", "B", at("2025-03-01T11:00:00Z"), {}},
        {"https://example.com/b", "B", at("2025-03-01T11:10:00Z"), {}},
        {"https://example.com/c", "C", at("2025-03-02T09:00:00Z"), {}},
    };
    HistoryImportBatch failed;
    {
        // The first of March grows past the limit; the short new file for the second fits.
        FileSizeLimit limit(bytes.size() + 16);
        failed = s.store.importVisits(batch, "chrome/Default", archive::utc());
    }
    EXPECT_EQ(failed.added, 1);
    EXPECT_EQ(failed.folded, 0);
    EXPECT_EQ(failed.days, (std::map<Date, std::int64_t>{{at("2025-03-02T00:00:00Z"), 1}}));
    ASSERT_EQ(failed.problems.size(), 1u);
    EXPECT_EQ(failed.problems[0].substr(0, 12), "2025-03-01: ");
    EXPECT_EQ(readFile(s.file("2025-03-01")), bytes);
    for (const auto& entry : fs::directory_iterator(s.file("2025-03-01").parent_path()))
        EXPECT_TRUE(entry.path().extension() == ".jsonl") << entry.path();

    auto again = s.store.importVisits(batch, "chrome/Default", archive::utc());
    EXPECT_EQ(again.added, 1);
    EXPECT_EQ(again.folded, 1);
    EXPECT_EQ(again.alreadyImported, 1);
    EXPECT_EQ(s.store.visits(at("2025-03-01T12:00:00Z"), archive::utc()).size(), 2u);
    EXPECT_EQ(s.store.storedDays(archive::utc()),
              (std::vector<HistoryDay>{{at("2025-03-02T00:00:00Z"), 1}, {at("2025-03-01T00:00:00Z"), 2}}));
}

TEST(HistoryStoreRemoval, OneVisitLeavesTheRestOfItsDayAndComesBack) {
    Store s;
    auto first = s.record("https://a.example/", "2025-03-01T10:00:00Z", {}, false, "A", std::string(600, 'x'));
    auto second = s.record("https://a.example/", "2025-03-01T14:00:00Z", {}, false, "A", std::string(600, 'y'));
    auto other = s.record("https://b.example/", "2025-03-01T15:00:00Z");
    ASSERT_NE(first.id, second.id) << "hours apart, two visits of one page";
    const auto bytes = readFile(s.file("2025-03-01"));

    struct Case {
        const char* name;
        HistoryVisit visit;
    };
    HistoryVisit unknown = first;
    unknown.id = "00000000-0000-4000-8000-000000000000";
    HistoryVisit noDay = first;
    noDay.visitedAt = at("2024-01-01T10:00:00Z");
    for (const auto& [name, visit] : {Case{"unknown id", unknown}, Case{"a day without a file", noDay}}) {
        SCOPED_TRACE(name);
        auto nothing = s.store.removeVisit(visit);
        EXPECT_TRUE(nothing.visits.empty());
        EXPECT_TRUE(nothing.removal.ids.empty());
        EXPECT_EQ(readFile(s.file("2025-03-01")), bytes) << "the day file is left as it was";
    }

    {
        // The day's file grows no smaller than this: its rewrite fails and the old file stays.
        FileSizeLimit limit(64);
        EXPECT_ANY_THROW(s.store.removeVisit(first));
    }
    EXPECT_EQ(readFile(s.file("2025-03-01")), bytes);

    auto removed = s.store.removeVisit(first);
    ASSERT_EQ(removed.visits.size(), 1u);
    EXPECT_EQ(removed.visits[0].id, first.id);
    EXPECT_EQ(removed.removal.ids, std::set<std::string>{first.id});
    std::vector<std::string> left;
    for (const auto& visit : s.store.visits(at("2025-03-01T12:00:00Z"), archive::utc())) left.push_back(visit.id);
    EXPECT_EQ(left, (std::vector<std::string>{second.id, other.id})) << "the other visit of the same page stays";

    s.store.restoreVisits(removed.visits);
    left.clear();
    for (const auto& visit : s.store.visits(at("2025-03-01T12:00:00Z"), archive::utc())) left.push_back(visit.id);
    EXPECT_EQ(left, (std::vector<std::string>{first.id, second.id, other.id}));
}

TEST(HistoryStoreSummaries, RemovalsPruneAndDeleteTimelines) {
    Store s;
    Calendar twoAhead{"Africa/Cairo"};  // UTC+2, no summer time in 2025 March
    auto a = s.record("https://a.example/", "2025-03-01T08:00:00Z");
    auto b = s.record("https://b.example/", "2025-03-01T09:00:00Z");
    auto late = s.record("https://late.example/", "2025-03-01T23:00:00Z");  // 1 March local 01:00 of the 2nd
    auto c = s.record("https://c.example/", "2025-03-01T09:30:00Z");
    auto episode = [](const char* id, std::vector<std::string> visits) {
        return TimelineEpisode{id, "Title", "Summary", std::move(visits), at("2025-03-01T08:00:00Z"),
                               at("2025-03-01T09:00:00.700Z")};
    };
    DaySummary first{1,
                     "2025-03-01",
                     "Africa/Cairo",
                     at("2025-03-01T10:00:00.500Z"),
                     {episode("e1", {a.id}), episode("e2", {b.id}), episode("e4", {a.id, c.id})},
                     DayHeadline{"A day.", "sig", at("2025-03-01T10:00:00Z")}};
    s.store.saveDaySummary(first);
    s.store.saveDaySummary({1, "2025-03-02", "Africa/Cairo", at("2025-03-02T10:00:00Z"), {episode("e3", {late.id})}, {}});
    testing::writeFile(s.temp / "Library" / "index" / "days" / "2025-02-27.json", "{ broken " + a.id);
    testing::writeFile(s.temp / "Library" / "index" / "days" / "2025-02-26.json", "{ broken }");

    auto read = s.store.daySummary(at("2025-03-01T12:00:00Z"), twoAhead);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->updatedAt, at("2025-03-01T10:00:00Z"));
    EXPECT_EQ(read->episodes[0].endedAt, at("2025-03-01T09:00:00Z"));
    EXPECT_TRUE(read->headline);
    EXPECT_EQ(s.store.pruneTimelines({}, [](const std::string&) { return true; }), 0);

    auto removal = s.store.removeVisitsOfAddress("https://a.example/");
    EXPECT_EQ(removal.removal.timelines, 2);  // 1 March pruned, the broken file naming the id deleted
    read = s.store.daySummary(at("2025-03-01T12:00:00Z"), twoAhead);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->episodes.size(), 2u);
    EXPECT_EQ(read->episodes[0].id, "e2");
    EXPECT_EQ(read->episodes[1].id, "e4") << "an episode keeps the pages that stay";
    EXPECT_EQ(read->episodes[1].visitIDs, std::vector<std::string>{c.id});
    EXPECT_EQ(read->headline, first.headline);
    EXPECT_EQ(s.store.timelineKeys(), (std::vector<std::string>{"2025-02-26", "2025-03-01", "2025-03-02"}));

    // Clearing local 2 March in Cairo removes the 23:00 UTC visit and that day's summary.
    auto day = s.store.removeDay(at("2025-03-02T12:00:00Z"), twoAhead);
    EXPECT_EQ(day.ids, std::set<std::string>{late.id});
    EXPECT_EQ(s.store.timelineKeys(), (std::vector<std::string>{"2025-02-26", "2025-03-01"}));

    testing::writeFile(s.temp / "Library" / "index" / "days" / "2025-03-05.json",
                       R"({"version":1,"day":"2025-03-05","timeZone":"UTC","updatedAt":"2025-03-05T00:00:00Z","episodes":[],"headline":null})");
    auto plain = s.store.daySummary(at("2025-03-05T12:00:00Z"), archive::utc());
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->headline);
    auto all = s.store.removeVisits(std::nullopt, archive::utc());
    EXPECT_EQ(all.timelines, 3);
    EXPECT_TRUE(s.store.timelineKeys().empty());
}

}  // namespace
}  // namespace vesk
