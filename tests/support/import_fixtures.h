#pragma once
// Other browsers' profiles made on the spot: a Chromium tree with two profiles and a Firefox
// profile, for the importer's tests, the app's import test and the import bench.

#include <filesystem>
#include <memory>
#include <string>

#include "core/base/dates.h"

struct sqlite3;

namespace vesk::import_fixtures {

namespace fs = std::filesystem;

constexpr std::int64_t kChainEnd = 0x20000000;

// A connection to a test database that runs SQL and fails the test on an error.
class Database {
public:
    explicit Database(const fs::path& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    void run(const std::string& sql) const;
    sqlite3* handle() const { return handle_; }

private:
    sqlite3* handle_ = nullptr;
};

// A Chromium "History" with Chromium's two tables.
class ChromiumHistory : public Database {
public:
    explicit ChromiumHistory(const fs::path& path);
    void visit(const std::string& url, const std::string& title, Date at, std::int64_t transition = kChainEnd | 1);
};

// The days of the Chromium tree's visits: two visits at noon UTC of each.
Date firstDay();
Date secondDay();

// `configHome`/google-chrome with Local State naming "Default" Personal and "Profile 1" Work.
// Default holds a Bookmarks file with the three roots, nested folders, a bookmarklet and a
// repeat (three new bookmarks), and a History in WAL mode with four visits over two days whose
// last two lie only in "-wal": the returned writer holds the database exclusively until it goes.
// Profile 1 holds a Bookmarks file of one bookmark.
std::unique_ptr<Database> writeChromiumTree(const fs::path& configHome);

// `firefoxFolder`/profiles.ini with one profile and its places.sqlite: one bookmark in the
// toolbar and one visit.
void writeFirefoxProfile(const fs::path& firefoxFolder);

// The addresses the Chromium tree's Default profile holds.
inline constexpr const char* kImportedAddress = "https://imported-docs.example/guide";

}  // namespace vesk::import_fixtures
