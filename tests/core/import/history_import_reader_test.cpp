// Reading another browser's visits from a private copy: filters, transitions, day batches, failures.

#include <thread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "core/import/chromium_time.h"
#include "core/import/history_import_reader.h"
#include "core/import/import_files.h"
#include "core/import/sqlite_database.h"
#include "support/import_fixtures.h"
#include "support/testing.h"

namespace vesk::testing {
namespace {

constexpr std::int64_t kChainEnd = 0x20000000;
// 2026-03-01 00:00:00 UTC.
constexpr double kDay = 1772323200;

struct Database {
    explicit Database(const fs::path& path) {
        fs::create_directories(path.parent_path());
        EXPECT_EQ(sqlite3_open(path.c_str(), &handle), SQLITE_OK);
    }
    ~Database() { sqlite3_close(handle); }
    void run(const std::string& sql) const {
        EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    }
    sqlite3* handle = nullptr;
};

// A Chromium "History" with Chromium's two tables.
struct ChromiumHistory : Database {
    explicit ChromiumHistory(const fs::path& path) : Database(path) {
        run("CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);"
            "CREATE TABLE visits (id INTEGER PRIMARY KEY, url INTEGER NOT NULL, visit_time INTEGER NOT NULL,"
            " transition INTEGER DEFAULT 0 NOT NULL);");
    }
    void visit(const std::string& url, double unixTime, std::int64_t transition = kChainEnd | 0,
               const std::string& title = "Title") {
        run("INSERT INTO urls (url, title) VALUES ('" + url + "', '" + title + "');");
        auto micros = ChromiumTime::microseconds(dateFromUnixSeconds(unixTime));
        run("INSERT INTO visits (url, visit_time, transition) VALUES (last_insert_rowid(), " + std::to_string(micros) +
            ", " + std::to_string(transition) + ");");
    }
};

std::vector<std::string> urls(const std::vector<ImportedVisit>& batch) {
    std::vector<std::string> result;
    for (const auto& visit : batch) result.push_back(visit.url);
    return result;
}

std::vector<std::vector<std::string>> allBatches(HistoryImportReader& reader) {
    std::vector<std::vector<std::string>> batches;
    while (auto batch = reader.nextBatch()) batches.push_back(urls(*batch));
    return batches;
}

std::unique_ptr<HistoryImportReader> chromium(const fs::path& file, const fs::path& copies, int limit = 100,
                                              std::optional<Date> since = std::nullopt,
                                              HistoryImportReader::ExclusionTest excluded = {}) {
    return HistoryImportReader::chromium(file.string(), copies.string(), since, limit, std::move(excluded));
}

bool hasCopies(const fs::path& copies) {
    if (!fs::exists(copies)) return false;
    for (const auto& entry : fs::directory_iterator(copies)) {
        if (entry.path().filename().string().starts_with("Vesk-Import-")) return true;
    }
    return false;
}

// `count` sites, each visited once from the start of kDay on, `apart` microseconds after another.
void addSitesVisitedOnce(ChromiumHistory& history, int count, std::int64_t apart) {
    std::string start = std::to_string(ChromiumTime::microseconds(dateFromUnixSeconds(kDay)));
    history.run(
        "BEGIN; INSERT INTO urls (url, title) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < " +
        std::to_string(count) +
        ") SELECT 'https://site' || i || '.example/', 'Title' FROM n;"
        "INSERT INTO visits (url, visit_time, transition) SELECT id, " +
        start + " + id * " + std::to_string(apart) + ", " + std::to_string(kChainEnd) + " FROM urls; COMMIT;");
}

TEST(HistoryImportReader, OnceStoppedTheCountAndTheBatchUnderWayEndEarly) {
    TempFolder folder;
    {
        ChromiumHistory history(folder / "History");
        addSitesVisitedOnce(history, 20000, 1);
    }
    bool stopped = true;
    auto stopping = [&] { return stopped; };
    EXPECT_THROW(HistoryImportReader::chromium((folder / "History").string(), (folder / "copies").string(),
                                               std::nullopt, 100000, {}, stopping),
                 ImportFileError)
        << "the copy";
    EXPECT_FALSE(hasCopies(folder / "copies"));

    int asked = 0;
    auto afterTheCopy = [&] { return ++asked > 3; };  // the copy asks twice for a file under a megabyte
    EXPECT_THROW(HistoryImportReader::chromium((folder / "History").string(), (folder / "copies").string(),
                                               std::nullopt, 100000, {}, afterTheCopy),
                 ImportError)
        << "the count";
    EXPECT_FALSE(hasCopies(folder / "copies"));

    stopped = false;
    auto reader = HistoryImportReader::chromium((folder / "History").string(), (folder / "copies").string(),
                                                std::nullopt, 100000, {}, stopping);
    EXPECT_EQ(reader->total(), 20000);
    stopped = true;
    EXPECT_THROW(reader->nextBatch(), SQLiteError) << "the batch";
    reader->close();
    EXPECT_FALSE(hasCopies(folder / "copies"));
}

TEST(HistoryImportReader, CountsApartWhileItsBatchesAreReadAsWhenOpening) {
    // Rows left out by the filters, the start date or a missing page, beside 3,000 that are read.
    TempFolder folder;
    {
        ChromiumHistory history(folder / "History");
        addSitesVisitedOnce(history, 3000, 60000000);
        history.visit("https://early.example/", kDay - 60);
        history.visit("https://frame.example/", kDay + 60, kChainEnd | 3);
        history.visit("https://inside.example/", kDay + 60, 0);
        history.run("INSERT INTO visits (url, visit_time, transition) VALUES (99999, " +
                    std::to_string(ChromiumTime::microseconds(dateFromUnixSeconds(kDay))) + ", " +
                    std::to_string(kChainEnd) + ");");
    }
    struct Case {
        const char* name;
        std::optional<Date> since;
        std::int64_t total;
    };
    const std::vector<Case> cases{{"all", std::nullopt, 3001}, {"since", dateFromUnixSeconds(kDay), 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto opening = chromium(folder / "History", folder / "copies", 100, c.since);
        EXPECT_EQ(opening->total(), c.total);
        auto apart = HistoryImportReader::chromium((folder / "History").string(), (folder / "copies").string(), c.since,
                                                   100, {}, {}, HistoryImportReader::Counting::apart);
        EXPECT_EQ(apart->total(), 0);
        std::int64_t counted = -1;
        std::thread counting([&] { counted = apart->countApart({}); });
        std::int64_t read = 0;
        while (auto batch = apart->nextBatch()) read += static_cast<std::int64_t>(batch->size());
        counting.join();
        EXPECT_EQ(counted, c.total);
        EXPECT_EQ(read, c.total);
        EXPECT_THROW(apart->countApart([] { return true; }), ImportError) << "stopped";
        apart->close();
        opening->close();
    }
    EXPECT_FALSE(hasCopies(folder / "copies"));
}

TEST(HistoryImportReader, ReadsChromiumVisitsThatEndARedirectChainWithTheirTransitions) {
    TempFolder folder;
    struct Case {
        std::int64_t transition;
        bool read;
        std::optional<VisitTransition> expected;
    };
    const std::vector<Case> cases{
        {kChainEnd | 0, true, VisitTransition::link},
        {kChainEnd | 1, true, VisitTransition::typed},
        {kChainEnd | 2, true, VisitTransition::typed},
        {kChainEnd | 3, false, std::nullopt},
        {kChainEnd | 4, false, std::nullopt},
        {kChainEnd | 5, true, VisitTransition::typed},
        {kChainEnd | 6, true, std::nullopt},
        {kChainEnd | 7, true, VisitTransition::form},
        {kChainEnd | 8, true, VisitTransition::reload},
        {kChainEnd | 9, true, VisitTransition::typed},
        {kChainEnd | 10, false, std::nullopt},
        {kChainEnd | 11, true, std::nullopt},
        {kChainEnd | 0x01000000 | 7, true, VisitTransition::backForward},
        {1, false, std::nullopt},
    };
    {
        ChromiumHistory history(folder / "History");
        for (std::size_t i = 0; i < cases.size(); ++i) {
            history.visit("https://site.example/" + std::to_string(i), kDay + static_cast<double>(i), cases[i].transition);
        }
        std::string later = std::to_string(ChromiumTime::microseconds(dateFromUnixSeconds(kDay + 100)));
        history.run("INSERT INTO urls (id, url, title) VALUES (900, 'https://untitled.example/', NULL);"
                    "INSERT INTO visits (url, visit_time, transition) VALUES (900, " + later + ", 536870912);"
                    "INSERT INTO urls (id, url, title) VALUES (901, 'https://bad.example/', CAST(X'41FF42' AS TEXT));"
                    "INSERT INTO visits (url, visit_time, transition) VALUES (901, " + later + ", 536870912);");
    }
    auto reader = chromium(folder / "History", folder / "copies");
    std::size_t expectedRead = 0;
    for (const auto& c : cases) expectedRead += c.read ? 1 : 0;
    EXPECT_EQ(reader->total(), static_cast<std::int64_t>(expectedRead + 2));

    std::vector<ImportedVisit> visits;
    while (auto batch = reader->nextBatch()) visits.insert(visits.end(), batch->begin(), batch->end());
    ASSERT_EQ(visits.size(), expectedRead + 2);
    std::size_t next = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (!cases[i].read) continue;
        const auto& visit = visits[next++];
        EXPECT_EQ(visit.url, "https://site.example/" + std::to_string(i));
        EXPECT_EQ(visit.transition, cases[i].expected) << "transition " << cases[i].transition;
        EXPECT_DOUBLE_EQ(unixSeconds(visit.visitedAt), kDay + static_cast<double>(i));
    }
    EXPECT_EQ(visits[next].title, "");
    EXPECT_EQ(visits[next + 1].title, "A\uFFFDB");
    reader->close();
    EXPECT_FALSE(hasCopies(folder / "copies"));
    EXPECT_FALSE(reader->nextBatch());
}

TEST(HistoryImportReader, CutsBatchesAtTheLimitAndAtEveryUtcDay) {
    TempFolder folder;
    {
        ChromiumHistory history(folder / "History");
        history.visit("a", kDay - 3600);                // 23:00
        history.visit("b", kDay - 1800);                // 23:30
        history.visit("ads", kDay - 1700);              // excluded
        history.visit("c", kDay + 600);                 // 00:10 the next day
        history.visit("d", kDay + 86400 - 60);          // 23:59
        history.visit("e", kDay + 86400);               // 00:00 the day after
    }
    auto excluded = [](const std::string& url) { return url == "ads"; };
    struct Case {
        int limit;
        std::vector<std::vector<std::string>> batches;
    };
    const std::vector<Case> cases{
        {2, {{"a", "b"}, {"c", "d"}, {"e"}}},
        {10, {{"a", "b"}, {"c", "d"}, {"e"}}},
        {1, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}},
        {0, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}}},
    };
    for (const auto& c : cases) {
        auto reader = chromium(folder / "History", folder / "copies", c.limit, std::nullopt, excluded);
        EXPECT_EQ(reader->total(), 6);
        EXPECT_EQ(allBatches(*reader), c.batches) << "limit " << c.limit;
        EXPECT_EQ(reader->excluded(), 1);
    }

    // A visit exactly at the start date is read, one a microsecond earlier is not.
    {
        ChromiumHistory history(folder / "Since");
        history.visit("early", kDay - 0.000001);
        history.visit("exact", kDay);
    }
    auto since = chromium(folder / "Since", folder / "copies", 100, dateFromUnixSeconds(kDay));
    EXPECT_EQ(since->total(), 1);
    EXPECT_EQ(allBatches(*since), (std::vector<std::vector<std::string>>{{"exact"}}));
}

TEST(HistoryImportReader, SeesTheLastRowsOfAWriteAheadLogHeldByItsBrowser) {
    TempFolder folder;
    ChromiumHistory history(folder / "History");
    history.run("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;");
    history.visit("old", kDay);
    history.run("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA locking_mode = EXCLUSIVE;");
    history.visit("new", kDay + 1);
    history.visit("newest", kDay + 2);

    auto reader = chromium(folder / "History", folder / "copies");
    EXPECT_EQ(allBatches(*reader), (std::vector<std::vector<std::string>>{{"old", "new", "newest"}}));
}

TEST(HistoryImportReader, FailsOnDatabasesItCannotReadLeavingNoCopy) {
    TempFolder folder;
    fs::path copies = folder / "copies";
    {
        Database other(folder / "other" / "History");
        other.run("CREATE TABLE visits (id INTEGER);");
    }
    writeFile(folder / "truncated" / "History", std::string(2048, 'x'));
    {
        ChromiumHistory real(folder / "real" / "History");
    }
    fs::create_directories(folder / "linked");
    fs::create_symlink(folder / "real" / "History", folder / "linked" / "History");

    struct Case {
        std::string folder;
        std::string message;
    };
    const std::vector<Case> cases{
        {"other", "The history database could not be read. It is not a Chromium history database."},
        {"truncated", "The history database could not be read. file is not a database"},
        {"linked", "History is a link, not the browser's database."},
    };
    for (const auto& c : cases) {
        try {
            chromium(folder / c.folder / "History", copies);
            ADD_FAILURE() << c.folder << " was read";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        EXPECT_FALSE(hasCopies(copies)) << c.folder;
    }
    EXPECT_THROW(HistoryImportReader::firefox((folder / "real" / "History").string(), copies.string(), std::nullopt,
                                              10, {}),
                 ImportError);
}

TEST(HistoryImportReader, SweepsCopiesLeftTwoDaysAgo) {
    TempFolder folder;
    { ChromiumHistory history(folder / "History"); }
    fs::create_directories(folder / "copies" / "Vesk-Import-LEFT");
    struct timespec times[2]{};
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - 2 * 86400;
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / "copies" / "Vesk-Import-LEFT").c_str(), times, 0), 0);
    auto reader = chromium(folder / "History", folder / "copies");
    EXPECT_FALSE(fs::exists(folder / "copies" / "Vesk-Import-LEFT"));
    EXPECT_TRUE(hasCopies(folder / "copies"));
    reader.reset();
    EXPECT_FALSE(hasCopies(folder / "copies"));
}

TEST(HistoryImportReader, ReadsFirefoxPlacesLeavingOutEmbedsDownloadsAndFramedLinks) {
    TempFolder folder;
    {
        Database places(folder / "places.sqlite");
        places.run("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);"
                   "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER,"
                   " visit_date INTEGER, visit_type INTEGER, session INTEGER);");
        for (int type = 1; type <= 10; ++type) {
            places.run("INSERT INTO moz_places (id, url, title) VALUES (" + std::to_string(type) + ", 'https://t" +
                       std::to_string(type) + ".example/', 'Type');");
            places.run("INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) VALUES (" +
                       std::to_string(type) + ", " + std::to_string(static_cast<std::int64_t>(kDay) * 1000000 + type) +
                       ", " + std::to_string(type) + ");");
        }
    }
    auto reader = HistoryImportReader::firefox((folder / "places.sqlite").string(), (folder / "copies").string(),
                                               std::nullopt, 100, {});
    EXPECT_EQ(reader->total(), 7);
    auto batch = reader->nextBatch();
    ASSERT_TRUE(batch);
    std::vector<std::pair<std::string, std::optional<VisitTransition>>> seen;
    for (const auto& visit : *batch) seen.emplace_back(visit.url, visit.transition);
    const std::vector<std::pair<std::string, std::optional<VisitTransition>>> expected{
        {"https://t1.example/", VisitTransition::link},  {"https://t2.example/", VisitTransition::typed},
        {"https://t3.example/", VisitTransition::typed}, {"https://t5.example/", std::nullopt},
        {"https://t6.example/", std::nullopt},           {"https://t9.example/", VisitTransition::reload},
        {"https://t10.example/", std::nullopt},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_DOUBLE_EQ(unixSeconds((*batch)[0].visitedAt), kDay + 0.000001);
    EXPECT_FALSE(reader->nextBatch());

    {
        ChromiumHistory chromiumFile(folder / "History");
    }
    try {
        HistoryImportReader::firefox((folder / "History").string(), (folder / "copies").string(), std::nullopt, 10, {});
        ADD_FAILURE() << "a Chromium database read as Firefox's";
    } catch (const ImportError& error) {
        EXPECT_EQ(error, ImportError::unreadableHistory("It is not a Firefox history database."));
    }
}

TEST(HistoryImportReader, LeavesOutFirefoxAddressesThatRedirected) {
    using Places = import_fixtures::FirefoxPlaces;
    TempFolder folder;
    Date day = dateFromUnixSeconds(kDay);
    auto second = [&](int n) { return day + std::chrono::seconds(n); };
    {
        Places places(folder / "places.sqlite");
        // A shortened link: the click, then the permanent redirect to the article.
        auto click = places.visit("https://sho.rt/abc", "", second(1), Places::kLink);
        places.visit("https://news.example/article", "Article", second(2), Places::kPermanentRedirect, click);
        // Typed, then two hops: a temporary redirect to a sign-in that redirects permanently on.
        auto typed = places.visit("http://mail.example/", "", second(3), Places::kTyped);
        auto hop = places.visit("https://mail.example/login", "", second(4), Places::kTemporaryRedirect, typed);
        places.visit("https://mail.example/inbox", "Inbox", second(5), Places::kPermanentRedirect, hop);
        // A page the user went on from by a link, and one that started a download, stay.
        auto page = places.visit("https://docs.example/", "Docs", second(6), Places::kLink);
        places.visit("https://docs.example/next", "Next", second(7), Places::kLink, page);
        auto downloadPage = places.visit("https://files.example/", "Files", second(8), Places::kLink);
        places.visit("https://files.example/setup.bin", "", second(9), Places::kDownload, downloadPage);
        // The shortener's address visited again without redirecting is read.
        places.visit("https://sho.rt/abc", "", second(10), Places::kTyped);
    }
    auto reader = HistoryImportReader::firefox((folder / "places.sqlite").string(), (folder / "copies").string(),
                                               std::nullopt, 100, {});
    EXPECT_EQ(reader->total(), 6);
    EXPECT_EQ(allBatches(*reader), (std::vector<std::vector<std::string>>{{
                                       "https://news.example/article",
                                       "https://mail.example/inbox",
                                       "https://docs.example/",
                                       "https://docs.example/next",
                                       "https://files.example/",
                                       "https://sho.rt/abc",
                                   }}));
}

}  // namespace
}  // namespace vesk::testing
