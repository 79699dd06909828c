// The import run over made-up profiles: bookmarks and visits end to end, wording, refusals,
// damaged files, Stop, quitting mid-import, and bookmarks into the session.

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <sqlite3.h>
#include <unicode/locid.h>

#include "core/bookmarks/bar_entry.h"
#include "core/browser/browser_session.h"
#include "core/files/private_files.h"
#include "core/history/history_model_fixture.h"
#include "core/import/browser_importer.h"
#include "core/import/chromium_time.h"
#include "core/import/import_files.h"
#include "core/import/sqlite_database.h"
#include "support/import_fixtures.h"
#include "support/testing.h"

namespace vesk::testing {
namespace {

using history_testing::at;

struct Importing {
    Importing() {
        writer = import_fixtures::writeChromiumTree(temp / "config");
        session = BrowserSession::make(BrowserSession::Contents{
            .file = {temp / "session.json"}, .saves = false, .bookmarkFile = BookmarkFile{temp / "bookmarks.json"}});
        importer = std::make_unique<BrowserImporter>(session, *history.model, ImportLocations{(temp / "config").string(), (temp / "firefox").string()},
                                                     copies().string(), Calendar::utc(), [] { return at("2026-12-19T12:00:00Z"); });
    }
    fs::path copies() const { return temp / "ImportCopies"; }
    fs::path profile() const { return temp / "config" / "google-chrome" / "Default"; }

    std::vector<ImportSource> discover() {
        bool done = false;
        importer->refresh([&] { done = true; });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return importer->sources.get();
    }
    ImportSource personal() { return discover().at(0); }

    // Starts and waits for the result, noting every status line shown meanwhile.
    ImportResult run(const ImportSource& source, ImportKinds kinds = ImportKinds::all()) {
        auto watching = importer->progress.observe([this] {
            if (importer->progress.get()) statuses.push_back(importer->progress.get()->status());
        });
        EXPECT_TRUE(importer->start(source, kinds));
        EXPECT_TRUE(runUntil([&] { return !importer->isRunning(); }, 10000));
        watching.disconnect();
        return importer->lastResult.get().value_or(ImportResult{});
    }
    bool copiesLeft() const {
        if (!fs::exists(copies())) return false;
        return !fs::is_empty(copies());
    }

    TempFolder temp;
    history_testing::Fixture history;
    std::unique_ptr<import_fixtures::Database> writer;
    std::shared_ptr<BrowserSession> session;
    std::unique_ptr<BrowserImporter> importer;
    std::vector<std::string> statuses;
};

TEST(BrowserImporter, ImportsAProfilesBookmarksAndVisitsOnceAndWordsEachStep) {
    Importing test;
    auto sources = test.discover();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].title, "Google Chrome (Personal)");
    EXPECT_EQ(sources[1].title, "Google Chrome (Work)");

    ImportResult result = test.run(sources[0]);
    EXPECT_EQ(result.bookmarks, (BookmarkImportCount{.added = 3, .alreadySaved = 1, .skipped = 1}));
    EXPECT_EQ(result.visitsRead, 4);
    EXPECT_EQ(result.visitsAdded, 4);
    EXPECT_EQ(result.daysAdded(), 2);
    EXPECT_EQ(result.summary(),
              "Imported 3 bookmarks and 4 visits over 2 days from Google Chrome (Personal). Your bookmarks are in the "
              "Bookmarks menu.");
    EXPECT_EQ(test.statuses.front(), "Importing Google Chrome (Personal) bookmarks\u2026");
    EXPECT_NE(std::find(test.statuses.begin(), test.statuses.end(), "Opening Google Chrome (Personal) history\u2026"),
              test.statuses.end());
    EXPECT_EQ(test.statuses.back(), "Reading Google Chrome (Personal) history: 4 of 4 visits, 2 days.");
    EXPECT_FALSE(test.importer->progress.get());
    EXPECT_FALSE(test.copiesLeft());

    const auto& bookmarks = test.session->bookmarks.get();
    ASSERT_EQ(bookmarks.size(), 3u);
    EXPECT_EQ(bookmarks[0].url, import_fixtures::kImportedAddress);
    EXPECT_EQ(bookmarks[1].folder, "Work \u203A Tools");
    EXPECT_EQ(bookmarks[2].url, "https://phone.example/");
    for (const auto& bookmark : bookmarks) EXPECT_EQ(bookmark.source, "chrome/Default");
    auto stored = test.history.store->visits(import_fixtures::secondDay(), Calendar::utc());
    ASSERT_EQ(stored.size(), 2u);  // the two rows only in the writer's "-wal"
    EXPECT_EQ(stored[0].source, "chrome/Default");

    auto again = test.run(test.personal());
    EXPECT_EQ(again.summary(), "Your Google Chrome (Personal) bookmarks and history are already in Vesk.");
    EXPECT_EQ(again.visitsAlreadyImported, 4);
    EXPECT_EQ(test.session->bookmarks.get().size(), 3u);
}

TEST(BrowserImporter, FirefoxsToolbarBookmarksLandOnTheBar) {
    Importing test;
    import_fixtures::writeFirefoxProfile(test.temp / "firefox");
    auto sources = test.discover();
    ASSERT_EQ(sources.back().browser, ImportBrowser::firefox);
    ImportResult result = test.run(sources.back(), ImportKinds::bookmarks());
    EXPECT_EQ(result.bookmarks.added, 1) << result.summary();
    auto bar =
        BarEntry::entries(BookmarkCollection{test.session->bookmarks.get(), test.session->bookmarkFolders.get()});
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_FALSE(bar[0].isFolder());
    EXPECT_EQ(bar[0].bookmark().url, "https://fox.example/");
}

TEST(BrowserImporter, StartRefusesWhileRunningAndForWhatASourceCannotGive) {
    Importing test;
    auto source = test.personal();
    ImportSource unreadable = source;
    unreadable.access = ImportAccess::unreadable("Bookmarks could not be opened.");
    ImportSource historyOnly = source;
    historyOnly.bookmarkFiles.clear();
    EXPECT_FALSE(test.importer->start(unreadable, ImportKinds::all()));
    EXPECT_FALSE(test.importer->start(historyOnly, ImportKinds::bookmarks()));
    EXPECT_FALSE(test.importer->start(source, ImportKinds{}));
    EXPECT_FALSE(test.importer->progress.get());

    ASSERT_TRUE(test.importer->start(historyOnly, ImportKinds::all()));
    EXPECT_EQ(test.importer->progress.get()->kinds, ImportKinds::history());
    EXPECT_EQ(test.importer->progress.get()->step, ImportProgress::Step::preparingHistory);
    EXPECT_FALSE(test.importer->start(source, ImportKinds::all()));
    ASSERT_TRUE(runUntil([&] { return !test.importer->isRunning(); }, 10000));
    EXPECT_EQ(test.importer->lastResult.get()->summary(),
              "Imported 4 visits over 2 days from Google Chrome (Personal).");
    EXPECT_TRUE(test.session->bookmarks.get().empty());
}

TEST(BrowserImporter, DamagedFilesEndTheRunWithTheirSentenceKeepEarlierBookmarksAndLeaveNoCopy) {
    const std::string bookmarks = "Google Chrome (Personal) bookmarks could not be read. Quit Google Chrome, then import again.";
    const std::string history = "Google Chrome (Personal) history could not be read. Quit Google Chrome, then import again.";
    struct Case {
        const char* name;
        std::function<void(const fs::path& profile)> damage;
        std::string failure;
        std::size_t bookmarksAfter;  // the session held 1 before
        std::string problem;         // the start of the first problem
    };
    const std::vector<Case> cases{
        {"Bookmarks not JSON", [](const fs::path& p) { writeFile(p / "Bookmarks", "{\"roots\": "); }, bookmarks, 1, ""},
        {"Bookmarks a FIFO",
         [](const fs::path& p) {
             fs::remove(p / "Bookmarks");
             ASSERT_EQ(::mkfifo((p / "Bookmarks").c_str(), 0600), 0);
         },
         bookmarks, 1, "Bookmarks is not a regular file."},
        {"History truncated",
         [](const fs::path& p) {
             fs::remove(p / "History-wal");
             writeFile(p / "History", "SQLite format 3");
         },
         history, 4, ""},
        {"History a link",
         [](const fs::path& p) {
             fs::rename(p / "History", p / "History.real");
             fs::create_symlink(p / "History.real", p / "History");
         },
         history, 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Importing test;
        test.session->editBookmarks([](BookmarkCollection& collection) {
            collection.bookmarks.push_back({newUUID(), "Kept", "https://kept.example/", std::nullopt, std::nullopt});
        });
        test.writer.reset();
        c.damage(test.profile());
        auto result = test.run(test.personal());
        ASSERT_TRUE(result.failure);
        EXPECT_EQ(*result.failure, c.failure);
        ASSERT_FALSE(result.problems.empty());
        EXPECT_TRUE(result.problems[0].starts_with(c.problem)) << result.problems[0];
        EXPECT_EQ(test.session->bookmarks.get().size(), c.bookmarksAfter);
        EXPECT_EQ(test.session->bookmarks.get()[0].title, "Kept");
        EXPECT_FALSE(test.copiesLeft());
        // Batches read while the bookmarks were, never stored when they failed.
        if (c.failure == bookmarks) {
            for (Date day : {import_fixtures::firstDay(), import_fixtures::secondDay()})
                EXPECT_TRUE(test.history.store->visits(day, Calendar::utc()).empty());
        }

        // Mended, the next import goes through.
        fs::remove_all(test.temp / "config");
        test.writer = import_fixtures::writeChromiumTree(test.temp / "config");
        auto next = test.run(test.personal());
        EXPECT_FALSE(next.failure) << *next.failure;
        EXPECT_GT(next.visitsAdded + next.visitsAlreadyImported, 0);
    }
}

TEST(BrowserImporter, AFailureNamesItsPhaseAndFileSystemErrorsReadAsSentences) {
    ImportSource firefox{.id = "firefox/abcd.default-release", .browser = ImportBrowser::firefox, .title = "Firefox"};
    auto fileSystem = [](int code) {
        return std::make_exception_ptr(
            fs::filesystem_error("cannot create directories", "/home/ada/.local/share/Vesk/ImportCopies",
                                 std::error_code(code, std::generic_category())));
    };
    const std::string bookmarksUnreadable = "Firefox bookmarks could not be read. Quit Firefox, then import again.";
    const std::string historyUnreadable = "Firefox history could not be read. Quit Firefox, then import again.";
    struct Case {
        const char* name;
        std::exception_ptr error;
        ImportKinds phase;
        std::string sentence;
        std::vector<std::string> problems;
    };
    const std::vector<Case> cases{
        {"a linked database while reading bookmarks",
         std::make_exception_ptr(SQLiteError(SQLITE_CANTOPEN, "places.sqlite is a link, not the browser's database.")),
         ImportKinds::bookmarks(), bookmarksUnreadable, {"places.sqlite is a link, not the browser's database."}},
        {"an unreadable file while reading bookmarks",
         std::make_exception_ptr(ImportFileError(ImportFileError::Kind::system, EIO, "/p/places.sqlite-wal")),
         ImportKinds::bookmarks(), bookmarksUnreadable, {"places.sqlite-wal could not be opened. Input/output error."}},
        {"a damaged history", std::make_exception_ptr(ImportError::unreadableHistory("file is not a database")),
         ImportKinds::history(), historyUnreadable, {"file is not a database"}},
        {"a full disk while copying bookmarks", fileSystem(ENOSPC), ImportKinds::bookmarks(),
         "Your computer is out of disk space, so Firefox bookmarks could not be imported. Free some space, then import again.",
         {}},
        {"a full quota while storing history",
         std::make_exception_ptr(FileError(EDQUOT, "/home/ada/.local/share/Vesk/History/2026-12-13.json")),
         ImportKinds::history(),
         "Your computer is out of disk space, so Firefox history could not be imported. Free some space, then import again.",
         {}},
        {"a full disk under the copy's database", std::make_exception_ptr(SQLiteError(SQLITE_FULL, "database or disk is full")),
         ImportKinds::history(),
         "Your computer is out of disk space, so Firefox history could not be imported. Free some space, then import again.",
         {}},
        {"a copy folder that cannot be made", fileSystem(EACCES), ImportKinds::history(),
         "Firefox history could not be copied for importing: Permission denied. Check that your home folder can be "
         "written to, then import again.",
         {}},
        {"a history store that cannot write",
         std::make_exception_ptr(FileError(EROFS, "/home/ada/.local/share/Vesk/History/2026-12-13.json")),
         ImportKinds::history(),
         "Firefox history could not be saved: Read-only file system. Check that your home folder can be written to, "
         "then import again.",
         {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> problems;
        EXPECT_EQ(BrowserImporter::failureMessage(c.error, firefox, c.phase, problems), c.sentence) << c.name;
        EXPECT_EQ(problems, c.problems) << c.name;
    }

    // End to end: the private copy of Firefox's database cannot be made while bookmarks are read.
    Importing test;
    import_fixtures::writeFirefoxProfile(test.temp / "firefox");
    writeFile(test.copies(), "not a folder");
    auto sources = test.discover();
    ASSERT_EQ(sources.back().browser, ImportBrowser::firefox);
    auto result = test.run(sources.back());
    EXPECT_EQ(result.failure, "Firefox bookmarks could not be copied for importing: Not a directory. Check that your "
                              "home folder can be written to, then import again.");
    EXPECT_EQ(result.summary(), *result.failure);
}

TEST(BrowserImporter, StopMidHistoryKeepsTheStoredBatchesAndTheNextRunAddsTheRest) {
    Importing test;
    // A batch per visit; stop once the first is recorded. Up to three batches are with the store at
    // once: those it took before the stop reached it are kept (both others, on a slow main loop); a
    // batch still waiting is dropped, and the fourth is never read.
    test.importer->batchLimit = 1;
    auto source = test.personal();
    bool stopped = false;
    auto watching = test.importer->progress.observe([&] {
        const auto& shown = test.importer->progress.get();
        if (shown && shown->visitsRead > 0 && !stopped) {
            stopped = true;
            test.importer->stop();
        }
    });
    auto result = test.run(source, ImportKinds::history());
    watching.disconnect();
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.failure);
    ASSERT_GE(result.visitsAdded, 1);
    ASSERT_LE(result.visitsAdded, 3);
    EXPECT_EQ(result.visitsRead, result.visitsAdded);
    // Two visits a day: a third stopped visit is the second day's first.
    const int days = result.visitsAdded > 2 ? 2 : 1;
    EXPECT_EQ(result.summary(), "Import from Google Chrome (Personal) stopped after " +
                                    std::to_string(result.visitsAdded) +
                                    (result.visitsAdded == 1 ? " visit" : " visits") + " over " + std::to_string(days) +
                                    (days == 1 ? " day" : " days") + ". Import again to add the rest.");
    EXPECT_EQ(test.history.store->visits(import_fixtures::firstDay(), Calendar::utc()).size() +
                  test.history.store->visits(import_fixtures::secondDay(), Calendar::utc()).size(),
              std::size_t(result.visitsAdded));
    EXPECT_FALSE(test.copiesLeft());

    auto rest = test.run(test.personal(), ImportKinds::history());
    EXPECT_EQ(rest.visitsAdded, 4 - result.visitsAdded);
    EXPECT_EQ(rest.visitsAlreadyImported, result.visitsAdded);
}

TEST(BrowserImporter, WholeDaysShareABatchWhileTheyFitItsLimit) {
    // The profile holds two days of two visits each; the first day's board visit may be excluded.
    struct Case {
        int limit;
        bool excludeBoard;
        std::vector<std::int64_t> readAfterEachBatch;
    };
    const std::vector<Case> cases{
        {4, false, {4}},
        {3, false, {2, 4}},
        {2, false, {2, 4}},
        {1, false, {1, 2, 3, 4}},
        {3, true, {4}},
        {2, true, {2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "limit " << c.limit << (c.excludeBoard ? ", board excluded" : ""));
        Importing test;
        if (c.excludeBoard) test.history.model->neverSaveHistory("board.example");
        test.importer->batchLimit = c.limit;
        auto source = test.personal();
        std::vector<std::int64_t> read;
        auto watching = test.importer->progress.observe([&] {
            const auto& shown = test.importer->progress.get();
            if (shown && shown->visitsRead > 0 && (read.empty() || read.back() != shown->visitsRead))
                read.push_back(shown->visitsRead);
        });
        auto result = test.run(source, ImportKinds::history());
        watching.disconnect();
        EXPECT_EQ(read, c.readAfterEachBatch);
        EXPECT_EQ(result.visitsAdded, c.excludeBoard ? 3 : 4);
        EXPECT_EQ(result.visitsSkipped, c.excludeBoard ? 1 : 0);
        EXPECT_EQ(result.daysAdded(), 2);
    }
}

TEST(BrowserImporter, StopBeforeAnythingWasAddedAddsNoBookmarks) {
    Importing test;
    ASSERT_TRUE(test.importer->start(test.personal(), ImportKinds::all()));
    test.importer->stop();
    ASSERT_TRUE(runUntil([&] { return !test.importer->isRunning(); }, 10000));
    EXPECT_EQ(test.importer->lastResult.get()->summary(),
              "Import from Google Chrome (Personal) stopped. Import again to continue.");
    EXPECT_TRUE(test.session->bookmarks.get().empty());
}

TEST(BrowserImporter, ShutdownMidImportClosesTheReaderAndPublishesNothing) {
    Importing test;
    auto source = test.personal();
    bool reading = false;
    auto watching = test.importer->progress.observe([&] {
        const auto& shown = test.importer->progress.get();
        if (shown && shown->step == ImportProgress::Step::history && !reading) {
            reading = true;
            test.importer->shutdown();
        }
    });
    ASSERT_TRUE(test.importer->start(source, ImportKinds::all()));
    ASSERT_TRUE(runUntil([&] { return reading; }, 10000));
    watching.disconnect();
    spin(50);  // batches posted before the shutdown are dropped
    EXPECT_FALSE(test.importer->isRunning());
    EXPECT_FALSE(test.importer->lastResult.get());
    EXPECT_FALSE(test.copiesLeft());
    EXPECT_FALSE(test.importer->start(source, ImportKinds::all()));
}

TEST(BrowserImporter, QuitDuringTheImportOfALargeHistoryIsPrompt) {
    // A Chromium profile of 150,000 visits: its copy, count and batches each take a while.
    Importing test;
    fs::path chromium = test.temp / "config" / "chromium";
    import_fixtures::writeChromiumProfile(chromium, "Large");
    {
        import_fixtures::ChromiumHistory history(chromium / "Default" / "History");
        std::string start = std::to_string(ChromiumTime::microseconds(import_fixtures::firstDay()));
        history.run(
            "BEGIN; INSERT INTO urls (url, title) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < 150000) SELECT 'https://site' || i || '.example/page', 'A page title ' || i FROM n;"
            "INSERT INTO visits (url, visit_time, transition) SELECT id, " +
            start + " + id * 1000000, " + std::to_string(import_fixtures::kChainEnd | 1) +
            " FROM urls WHERE id > 1; COMMIT;");
    }
    auto sources = test.discover();
    auto large =
        std::find_if(sources.begin(), sources.end(), [](const ImportSource& each) { return each.title == "Chromium"; });
    ASSERT_NE(large, sources.end());
    // Quit while the history is being copied and opened, then while its batches are read.
    for (ImportProgress::Step quitAt : {ImportProgress::Step::preparingHistory, ImportProgress::Step::history}) {
        Importing again;
        again.importer = std::make_unique<BrowserImporter>(
            again.session, *again.history.model, ImportLocations{(test.temp / "config").string(), ""},
            again.copies().string(), Calendar::utc(), [] { return at("2026-12-19T12:00:00Z"); });
        ASSERT_TRUE(again.importer->start(*large, ImportKinds::history()));
        ASSERT_TRUE(runUntil(
            [&] {
                const auto& shown = again.importer->progress.get();
                // Preparing: once the copy has begun.
                return shown && shown->step == quitAt &&
                       (quitAt == ImportProgress::Step::history || again.copiesLeft());
            },
            20000));
        auto before = std::chrono::steady_clock::now();
        again.importer->shutdown();
        auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        std::printf("quit at step %d took %.3f s\n", static_cast<int>(quitAt), took);
        EXPECT_LT(took, 0.5) << "step " << static_cast<int>(quitAt);
        EXPECT_FALSE(again.copiesLeft());
    }
}

TEST(BrowserImporter, SweepsCopiesLeftByAnEarlierRun) {
    Importing test;
    fs::path stale = test.copies() / "Vesk-Import-00000000-0000-4000-8000-000000000001";
    writeFile(stale / "History", "old");
    double twoDaysAgo = unixSeconds(now()) - 2 * 86400;
    struct utimbuf times{static_cast<time_t>(twoDaysAgo), static_cast<time_t>(twoDaysAgo)};
    ASSERT_EQ(::utime(stale.c_str(), &times), 0);
    test.run(test.personal(), ImportKinds::history());
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(mode(test.copies()) & 0777, 0700u);
}

TEST(BrowserImporter, ExcludedSitesAndRetentionKeepVisitsOut) {
    Importing test;
    test.history.model->neverSaveHistory("board.example");
    test.history.model->setRetention(HistoryRetention::thirtyDays);
    test.writer.reset();
    {
        import_fixtures::ChromiumHistory old(test.profile() / "History");
        old.visit("https://old.example/", "Old", at("2026-10-01T12:00:00Z"));
    }
    auto result = test.run(test.personal(), ImportKinds::history());
    EXPECT_EQ(result.visitsRead, 4);
    EXPECT_EQ(result.visitsAdded, 3);
    EXPECT_EQ(result.visitsSkipped, 1);
    ASSERT_EQ(result.days.size(), 2u);
    EXPECT_EQ(result.days[0], (ImportDayCount{at("2026-12-10T00:00:00Z"), 1, 1}));
}

// The locale's own digit grouping, whatever the machine's.
struct InLocale {
    explicit InLocale(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~InLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved, status);
    }
    icu::Locale saved = icu::Locale::getDefault();
};

TEST(BrowserImporter, WordsProgressAndResults) {
    InLocale english("en_US");
    ImportSource source{.id = "chrome/Default", .title = "Chrome", .bookmarkFiles = {"Bookmarks"}, .historyFile = "History"};
    ImportSource bookmarksOnly = source;
    bookmarksOnly.historyFile.reset();
    auto days = [](std::vector<std::int64_t> added) {
        std::vector<ImportDayCount> list;
        for (std::size_t i = 0; i < added.size(); ++i) list.push_back({dateFromUnixSeconds(86400.0 * i), 1, added[i]});
        return list;
    };
    struct Case {
        ImportResult result;
        std::string summary;
    };
    const std::vector<Case> cases{
        {{.source = source, .kinds = ImportKinds::all(), .bookmarks = {.added = 1}, .visitsAdded = 1, .days = days({1})},
         "Imported 1 bookmark and 1 visit over 1 day from Chrome. Your bookmarks are in the Bookmarks menu."},
        {{.source = source, .kinds = ImportKinds::all(), .visitsAdded = 1234, .days = days({1000, 0, 234})},
         "Imported 1,234 visits over 2 days from Chrome."},
        {{.source = source, .kinds = ImportKinds::all(), .visitsFolded = 3}, "Your Chrome bookmarks and history are already in Vesk."},
        {{.source = source, .kinds = ImportKinds::history()}, "Your Chrome history is already in Vesk."},
        {{.source = source, .kinds = ImportKinds::bookmarks()}, "Your Chrome bookmarks are already in Vesk."},
        {{.source = bookmarksOnly, .kinds = ImportKinds::all()}, "Your Chrome bookmarks are already in Vesk."},
        {{.source = source, .kinds = ImportKinds::all(), .cancelled = true}, "Import from Chrome stopped. Import again to continue."},
        {{.source = source, .kinds = ImportKinds::all(), .bookmarks = {.added = 2}, .cancelled = true},
         "Import from Chrome stopped after 2 bookmarks. Import again to add the rest."},
        {{.source = source, .kinds = ImportKinds::all(), .failure = "Chrome history could not be read."},
         "Chrome history could not be read."},
        {{.source = source, .kinds = ImportKinds::all(), .bookmarks = {.added = 2}, .failure = "Chrome history could not be read."},
         "Imported 2 bookmarks from Chrome. Chrome history could not be read."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result.summary(), c.summary);

    struct Status {
        ImportProgress progress;
        std::string status;
        std::optional<double> fraction;
    };
    const std::vector<Status> statuses{
        {{.source = source, .step = ImportProgress::Step::bookmarks}, "Importing Chrome bookmarks\u2026", std::nullopt},
        {{.source = source, .step = ImportProgress::Step::preparingHistory}, "Opening Chrome history\u2026", std::nullopt},
        {{.source = source, .step = ImportProgress::Step::history, .visitsRead = 1500, .days = days({1})},
         "Reading Chrome history: 1,500 visits, 1 day.", std::nullopt},
        {{.source = source, .step = ImportProgress::Step::history, .visitsTotal = 0}, "Reading Chrome history: 0 of 0 visits, 0 days.", 1.0},
        {{.source = source, .step = ImportProgress::Step::history, .visitsTotal = 4, .visitsRead = 1, .days = days({1, 1})},
         "Reading Chrome history: 1 of 4 visits, 2 days.", 0.25},
        {{.source = source, .step = ImportProgress::Step::history, .visitsTotal = 4, .visitsRead = 9}, "Reading Chrome history: 9 of 4 visits, 0 days.", 1.0},
    };
    for (const auto& s : statuses) {
        EXPECT_EQ(s.progress.status(), s.status);
        EXPECT_EQ(s.progress.fraction(), s.fraction);
    }
}

TEST(ImportBookmarks, AcceptsWebAddressesOnceWithTrimmedTextsAndFolderPaths) {
    auto session = BrowserSession::make(BrowserSession::Contents{.file = {"/nonexistent/session.json"}, .saves = false});
    session->editBookmarks([](BookmarkCollection& collection) {
        collection.bookmarks.push_back({newUUID(), "Held", "https://held.example/", std::nullopt, std::nullopt});
    });
    std::string longTitle(1200, 'x');
    std::vector<ImportedBookmark> imported{
        {"Script", "javascript:void(0)", {}, {}},
        {"File", "file:///etc/hosts", {}, {}},
        {"Internal", "chrome://settings", {}, {}},
        {"No host", "http:///path", {}, {}},
        {"Not a URL", "not an address", {}, {}},
        {"Held", "https://held.example/", {}, {}},
        {"  Caps  ", "  HTTPS://Caps.example/Path\n", {"Work", "Tools"}, {}},
        {"Again", "HTTPS://Caps.example/Path", {}, {}},
        {"Slash", "https://held.example", {}, {}},
        {" ", "https://blank.example/page", {}, {}},
        {longTitle, "https://long.example/", {}, {}},
    };
    auto count = importBookmarks(*session, imported, "chrome/Default");
    EXPECT_EQ(count, (BookmarkImportCount{.added = 4, .alreadySaved = 2, .skipped = 5}));
    const auto& list = session->bookmarks.get();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[1].url, "HTTPS://Caps.example/Path");
    EXPECT_EQ(list[1].title, "Caps");
    EXPECT_EQ(list[1].folder, "Work \u203A Tools");
    EXPECT_EQ(list[1].source, "chrome/Default");
    EXPECT_EQ(list[2].url, "https://held.example");
    EXPECT_EQ(list[2].folder, std::nullopt);
    EXPECT_EQ(list[3].title, "blank.example");
    EXPECT_EQ(list[4].title.size(), 1000u);

    auto before = session->bookmarks.get();
    int changes = 0;
    auto watching = session->bookmarks.observe([&] { ++changes; });
    EXPECT_EQ(importBookmarks(*session, {{"Held", "https://held.example/", {}, {}}}, "x").added, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(session->bookmarks.get(), before);
}

TEST(ImportBookmarks, KeepsOnlyDatesTheBookmarksFileHolds) {
    struct Case {
        double seconds;
        bool kept;
    };
    const Case cases[] = {{1600000000, true},    {-62135596800, true},  {253402300799, true},
                          {253402300800, false}, {-62135596801, false}, {1e15, false}};
    for (const Case& each : cases) {
        auto date = dateFromUnixSeconds(each.seconds);
        auto candidates = bookmarkCandidates({{"Dated", "https://dated.example/", {}, date, date}});
        ASSERT_TRUE(candidates.front()) << each.seconds;
        EXPECT_EQ(candidates.front()->added.has_value(), each.kept) << each.seconds;
        EXPECT_EQ(candidates.front()->modified.has_value(), each.kept) << each.seconds;
        EXPECT_EQ(bookmarkFromJson(Json::parse(toJson(*candidates.front()).dump())), *candidates.front())
            << each.seconds;
    }
}

}  // namespace
}  // namespace vesk::testing
