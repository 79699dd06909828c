// Reading Firefox's bookmarks from places.sqlite: roots by guid, tags left out, the limits.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "core/import/firefox_bookmarks.h"
#include "core/import/import_files.h"
#include "support/testing.h"

namespace vesk::testing {
namespace {

struct Places {
    // `id` is the bookmarks' id column: a made-up file may let ids repeat.
    explicit Places(const fs::path& path, const std::string& id = "id INTEGER PRIMARY KEY") {
        EXPECT_EQ(sqlite3_open(path.c_str(), &handle), SQLITE_OK);
        run("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);"
            "CREATE TABLE moz_bookmarks (" + id + ", type INTEGER, fk INTEGER DEFAULT NULL,"
            " parent INTEGER, position INTEGER, title LONGVARCHAR, dateAdded INTEGER, guid TEXT);"
            "INSERT INTO moz_bookmarks (id, type, parent, position, title, guid) VALUES"
            " (1, 2, 0, 0, '', 'root________'), (2, 2, 1, 0, 'menu', 'menu________'),"
            " (3, 2, 1, 1, 'toolbar', 'toolbar_____'), (4, 2, 1, 2, 'tags', 'tags________'),"
            " (5, 2, 1, 3, 'unfiled', 'unfiled_____'), (6, 2, 1, 4, 'mobile', 'mobile______');");
    }
    ~Places() { sqlite3_close(handle); }
    void run(const std::string& sql) const {
        EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(handle);
    }
    sqlite3* handle = nullptr;
};

std::string detailOf(const fs::path& file, const fs::path& copies) {
    try {
        FirefoxBookmarks::read(file.string(), copies.string());
    } catch (const ImportError& error) {
        return error.detail();
    }
    return "read";
}

TEST(FirefoxBookmarks, ReadsTheRootsInOrderWithTheToolbarAtTheTopAndLeavesOutTags) {
    TempFolder folder;
    {
        Places places(folder / "places.sqlite");
        places.run("INSERT INTO moz_places (id, url) VALUES (10, 'https://a.example/'), (11, 'https://b.example/'),"
                   " (12, 'https://c.example/'), (13, 'https://tagged.example/'), (14, 'https://e.example/');"
                   "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded) VALUES"
                   " (20, 1, 10, 3, 1, 'A', 1655526400000000),"
                   " (21, 2, NULL, 3, 0, '  ', 0),"
                   " (22, 1, 11, 21, 0, ' B ', 0),"
                   " (23, 1, 12, 2, 0, 'C', 0),"
                   " (24, 2, NULL, 4, 0, 'work', 0),"
                   " (25, 1, 13, 24, 0, 'Tagged', 0),"
                   " (26, 3, NULL, 5, 0, NULL, 0),"
                   " (27, 1, 14, 5, 1, NULL, 0),"
                   " (28, 1, 99, 5, 2, 'No place', 0);");
    }
    auto bookmarks = FirefoxBookmarks::read((folder / "places.sqlite").string(), (folder / "copies").string());
    const std::vector<ImportedBookmark> expected{
        {" B ", "https://b.example/", {"Folder"}, std::nullopt},
        {"A", "https://a.example/", {}, dateFromUnixSeconds(1655526400)},
        {"C", "https://c.example/", {"Bookmarks Menu"}, std::nullopt},
        {"", "https://e.example/", {"Other Bookmarks"}, std::nullopt},
    };
    EXPECT_EQ(bookmarks, expected);
    EXPECT_TRUE(fs::is_empty(folder / "copies"));
}

TEST(FirefoxBookmarks, RefusesOtherDatabasesAndHostileTrees) {
    TempFolder folder;
    fs::path copies = folder / "copies";
    // Folders 100, 101, ... each inside the one before, the first in the toolbar, whose bookmarks have
    // no folder of their own: a path of 64 names is read, one of 65 refused.
    auto nested = [&](const std::string& name, int depth) {
        Places places(folder / name);
        places.run("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   std::to_string(99 + depth) +
                   ") INSERT INTO moz_bookmarks (id, type, parent, position, title)"
                   " SELECT i, 2, CASE WHEN i = 100 THEN 3 ELSE i - 1 END, 0, 'F' FROM n;");
    };
    nested("deep.sqlite", 64);
    nested("deeper.sqlite", 65);
    auto withNodes = [&](const std::string& name, int count) {
        Places places(folder / name);
        places.run("INSERT INTO moz_places (id, url) VALUES (1, 'https://n.example/');"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   std::to_string(count) +
                   ") INSERT INTO moz_bookmarks (type, fk, parent, position) SELECT 1, 1, 3, i FROM n;");
    };
    withNodes("full.sqlite", 500000);
    withNodes("over.sqlite", 500001);
    {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open((folder / "History").c_str(), &other), SQLITE_OK);
        sqlite3_exec(other, "CREATE TABLE urls (id INTEGER);", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    writeFile(folder / "truncated.sqlite", std::string(2048, 'x'));

    struct Case {
        std::string file;
        std::string detail;
    };
    const std::vector<Case> cases{
        {"deep.sqlite", "read"},
        {"deeper.sqlite", "Its folders are nested more than 64 deep."},
        {"full.sqlite", "read"},
        {"over.sqlite", "It lists more than 500,000 bookmarks and folders."},
        {"History", "It is not a Firefox bookmarks file."},
        {"truncated.sqlite", "file is not a database"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detailOf(folder / c.file, copies), c.detail) << c.file;
        EXPECT_TRUE(fs::is_empty(copies)) << c.file;
    }
}

// Folder 50 lists itself twice: walked by parent, each level doubles. 20,000 rows no root reaches make
// each lookup of a folder's children a long scan in a file without the parent index.
void writeRepeatedIds(const fs::path& file) {
    Places places(file, "id INTEGER");
    places.run("INSERT INTO moz_places (id, url) VALUES (10, 'https://doc.example/');"
               "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title) VALUES"
               " (50, 2, NULL, 3, 0, 'Work'), (50, 2, NULL, 50, 0, 'Work'), (50, 2, NULL, 50, 1, 'Work'),"
               " (51, 1, 10, 50, 2, 'Doc');"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
               " INSERT INTO moz_bookmarks (id, type, fk, parent, position) SELECT 1000 + i, 1, 10, 999, i FROM n;");
}

TEST(FirefoxBookmarks, ReadsAFolderOnceWhenItsIdRepeatsWithoutTheParentIndex) {
    TempFolder folder;
    writeRepeatedIds(folder / "places.sqlite");
    auto bookmarks = FirefoxBookmarks::read((folder / "places.sqlite").string(), (folder / "copies").string());
    const std::vector<ImportedBookmark> expected{
        {"Doc", "https://doc.example/", {"Work"}, std::nullopt},
    };
    EXPECT_EQ(bookmarks, expected);
}

TEST(FirefoxBookmarks, StopEndsTheReadWithNothingAndRemovesTheCopy) {
    TempFolder folder;
    writeRepeatedIds(folder / "places.sqlite");
    int asked = 0;
    auto bookmarks = FirefoxBookmarks::read((folder / "places.sqlite").string(), (folder / "copies").string(),
                                            [&] { return ++asked > 1; });
    EXPECT_TRUE(bookmarks.empty());
    EXPECT_TRUE(fs::is_empty(folder / "copies"));
}

}  // namespace
}  // namespace vesk::testing
