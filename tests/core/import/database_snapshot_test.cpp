// Private copies of another browser's database: side files, links, FIFOs, the sweep, a failed read, and the
// SQLite wrapper.

#include <cerrno>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "core/import/database_snapshot.h"
#include "core/import/import_files.h"
#include "core/import/sqlite_database.h"
#include "support/testing.h"

namespace vesk::testing {
namespace {

// A connection of the test's own, standing for the other browser.
struct Writer {
    explicit Writer(const fs::path& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &handle), SQLITE_OK); }
    ~Writer() { sqlite3_close(handle); }
    void run(const std::string& sql) const {
        EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    }
    sqlite3* handle = nullptr;
};

std::vector<fs::path> copyFolders(const fs::path& parent) {
    std::vector<fs::path> found;
    if (!fs::exists(parent)) return found;
    for (const auto& entry : fs::directory_iterator(parent)) {
        if (entry.path().filename().string().starts_with("Vesk-Import-")) found.push_back(entry.path());
    }
    return found;
}

std::int64_t countRows(const std::string& database, const std::string& table) {
    auto connection = SQLiteDatabase::open(database, false, false);
    auto statement = connection->prepare("SELECT COUNT(*) FROM " + table);
    EXPECT_EQ(sqlite3_step(statement->handle()), SQLITE_ROW);
    return sqlite3_column_int64(statement->handle(), 0);
}

TEST(DatabaseSnapshot, CopiesTheWriteAheadLogOfADatabaseHeldOpenByItsBrowser) {
    TempFolder folder;
    fs::path history = folder / "profile" / "History";
    fs::create_directories(history.parent_path());
    Writer writer(history);
    writer.run("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; CREATE TABLE urls (id INTEGER, url TEXT);");
    writer.run("PRAGMA locking_mode = EXCLUSIVE; INSERT INTO urls VALUES (1, 'a'), (2, 'b'), (3, 'c');");
    ASSERT_GT(fs::file_size(history.string() + "-wal"), 0u);

    auto snapshot = DatabaseSnapshot::copy(history.string(), (folder / "ImportCopies").string());
    EXPECT_EQ(fs::path(snapshot.database).filename(), "History");
    EXPECT_EQ(fs::path(snapshot.folder).parent_path(), folder / "ImportCopies");
    EXPECT_EQ(mode(snapshot.folder), 0700u);
    EXPECT_EQ(mode(folder / "ImportCopies"), 0700u);
    EXPECT_EQ(countRows(snapshot.database, "urls"), 3);

    snapshot.remove();
    EXPECT_TRUE(copyFolders(folder / "ImportCopies").empty());
}

TEST(DatabaseSnapshot, ACopyNoLongerWantedStopsWithinAPieceAndLeavesNothing) {
    TempFolder folder;
    fs::path history = folder / "History";
    writeFile(history, std::string(8 << 20, 'x'));
    int asked = 0;
    try {
        DatabaseSnapshot::copy(history.string(), (folder / "ImportCopies").string(), [&] { return ++asked > 2; });
        ADD_FAILURE() << "copied whole";
    } catch (const ImportFileError& error) {
        EXPECT_EQ(error.error(), ECANCELED);
    }
    EXPECT_EQ(asked, 3) << "asked before each piece of a megabyte";
    EXPECT_TRUE(copyFolders(folder / "ImportCopies").empty());
}

TEST(DatabaseSnapshot, CopiesAJournalAndLeavesOutALinkedWriteAheadLog) {
    TempFolder folder;
    {
        Writer writer(folder / "History");
        writer.run("CREATE TABLE visits (id INTEGER);");
    }
    writeFile(folder / "History-journal", "journal bytes");
    writeFile(folder / "elsewhere-wal", "not a log");
    fs::create_symlink(folder / "elsewhere-wal", folder / "History-wal");

    auto snapshot = DatabaseSnapshot::copy((folder / "History").string(), (folder / "copies").string());
    EXPECT_EQ(readFile(snapshot.database + "-journal"), "journal bytes");
    EXPECT_FALSE(fs::exists(fs::symlink_status(snapshot.database + "-wal")));
    snapshot.remove();
}

TEST(DatabaseSnapshot, RefusesLinksFifosAndMissingFilesLeavingNoFolder) {
    TempFolder folder;
    {
        Writer writer(folder / "real");
        writer.run("CREATE TABLE visits (id INTEGER);");
    }
    fs::create_directories(folder / "linked");
    fs::create_symlink(folder / "real", folder / "linked" / "History");
    fs::create_directories(folder / "piped");
    ASSERT_EQ(::mkfifo((folder / "piped" / "History").c_str(), 0600), 0);
    fs::create_directories(folder / "pipedLog");
    fs::copy_file(folder / "real", folder / "pipedLog" / "History");
    ASSERT_EQ(::mkfifo((folder / "pipedLog" / "History-wal").c_str(), 0600), 0);
    fs::path copies = folder / "copies";

    try {
        DatabaseSnapshot::copy((folder / "linked" / "History").string(), copies.string());
        ADD_FAILURE() << "a linked database was copied";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error, SQLiteError(SQLITE_CANTOPEN, "History is a link, not the browser's database."));
    }
    struct Case {
        std::string source;
        ImportFileError::Kind kind;
    };
    const std::vector<Case> cases{
        {"piped/History", ImportFileError::Kind::notRegular},
        {"pipedLog/History", ImportFileError::Kind::notRegular},
        {"missing/History", ImportFileError::Kind::system},
    };
    for (const auto& c : cases) {
        try {
            DatabaseSnapshot::copy((folder / c.source).string(), copies.string());
            ADD_FAILURE() << c.source << " was copied";
        } catch (const ImportFileError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.source;
        }
    }
    EXPECT_TRUE(copyFolders(copies).empty());
}

TEST(DatabaseSnapshot, SweepsCopiesADayOld) {
    TempFolder folder;
    const Date now = dateFromUnixSeconds(1800000000);
    auto makeAged = [&](const std::string& name, double age) {
        fs::create_directories(folder / name / "inner");
        writeFile(folder / name / "inner" / "History", "x");
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(1800000000 - age);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder / name).c_str(), times, 0), 0);
    };
    makeAged("Vesk-Import-OLD", 86400);
    makeAged("Vesk-Import-NEW", 86399);
    makeAged("Other-OLD", 200000);

    EXPECT_EQ(DatabaseSnapshot::removeStale(folder.path().string(), 86400, now), 1);
    EXPECT_FALSE(fs::exists(folder / "Vesk-Import-OLD"));
    EXPECT_TRUE(fs::exists(folder / "Vesk-Import-NEW"));
    EXPECT_TRUE(fs::exists(folder / "Other-OLD"));
    EXPECT_EQ(DatabaseSnapshot::removeStale((folder / "missing").string(), 86400, now), 0);
}

TEST(DatabaseSnapshot, AFailedReadRemovesTheCopyAndNamesWhatCouldNotBeRead) {
    TempFolder folder;
    fs::path history = folder / "History";
    writeFile(history, "x");
    auto copied = [&] { return DatabaseSnapshot::copy(history.string(), (folder / "ImportCopies").string()); };

    auto kept = copied();
    EXPECT_EQ(kept.readOrRemove([] { return 7; }, ImportError::unreadableHistory), 7);
    EXPECT_EQ(copyFolders(folder / "ImportCopies").size(), 1u) << "a read that succeeds keeps the copy";
    kept.remove();

    try {
        copied().readOrRemove([]() -> int { throw SQLiteError(SQLITE_CORRUPT, "malformed"); },
                              ImportError::unreadableBookmarks);
        ADD_FAILURE() << "no error";
    } catch (const ImportError& error) {
        EXPECT_EQ(error, ImportError::unreadableBookmarks("malformed"));
    }
    EXPECT_TRUE(copyFolders(folder / "ImportCopies").empty());

    try {
        copied().readOrRemove([]() -> int { throw ImportError::unreadableHistory("no visits table"); },
                              ImportError::unreadableBookmarks);
        ADD_FAILURE() << "no error";
    } catch (const ImportError& error) {
        EXPECT_EQ(error, ImportError::unreadableHistory("no visits table")) << "other errors pass through";
    }
    EXPECT_TRUE(copyFolders(folder / "ImportCopies").empty());
}

TEST(SQLiteDatabase, ReportsOpenPrepareAndClosedFailures) {
    TempFolder folder;
    try {
        SQLiteDatabase::open((folder / "missing").string(), false, false);
        ADD_FAILURE() << "opened a missing database";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.code() & 0xFF, SQLITE_CANTOPEN);
    }

    writeFile(folder / "History", std::string(4096, 'x'));
    auto garbage = SQLiteDatabase::open((folder / "History").string(), false, false);
    try {
        garbage->prepare("SELECT name FROM sqlite_master");
        ADD_FAILURE() << "prepared on a file that is no database";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error.code(), SQLITE_NOTADB);
        EXPECT_STREQ(error.what(), "file is not a database");
    }

    garbage->close();
    try {
        garbage->prepare("SELECT 1");
        ADD_FAILURE() << "prepared on a closed connection";
    } catch (const SQLiteError& error) {
        EXPECT_EQ(error, SQLiteError(SQLITE_MISUSE, "The database is closed."));
    }
    EXPECT_STREQ(garbage->error(SQLITE_IOERR).what(), "SQLite error 10.");
}

TEST(SQLiteDatabase, KeepsSchemaFunctionsUntrustedAndFollowsNoLinkedFileName) {
    TempFolder folder;
    {
        Writer writer(folder / "History");
        writer.run("CREATE TABLE t (x); INSERT INTO t VALUES (1);");
    }
    auto connection = SQLiteDatabase::open((folder / "History").string(), false, false);
    auto statement = connection->prepare("PRAGMA trusted_schema");
    ASSERT_EQ(sqlite3_step(statement->handle()), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement->handle(), 0), 0);
    EXPECT_EQ(sqlite3_limit(connection->handle(), SQLITE_LIMIT_LENGTH, -1), 64 << 20);

    fs::create_symlink(folder / "History", folder / "Linked");
    EXPECT_THROW(SQLiteDatabase::open((folder / "Linked").string(), false, false), SQLiteError);
}

}  // namespace
}  // namespace vesk::testing
