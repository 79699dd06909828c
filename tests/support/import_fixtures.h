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

// A Firefox "places.sqlite" with the tables and indexes Firefox 153 writes.
class FirefoxPlaces : public Database {
public:
    // Firefox's visit types.
    static constexpr int kLink = 1, kTyped = 2, kDownload = 7, kPermanentRedirect = 5, kTemporaryRedirect = 6;

    explicit FirefoxPlaces(const fs::path& path);
    // The new visit's id; `from` is the visit it came from, 0 for none.
    std::int64_t visit(const std::string& url, const std::string& title, Date at, int type = kLink, std::int64_t from = 0);
    void bookmark(std::int64_t id, int type, std::int64_t parent, int position, const std::string& title,
                  const std::string& guid, const std::string& url = {});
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

// `firefoxFolder`/profiles.ini and installs.ini as Firefox leaves them, with one profile
// "<name>.default-release" and its places.sqlite: one bookmark in the toolbar and one visit.
void writeFirefoxProfile(const fs::path& firefoxFolder, const std::string& name = "abcd");

// `browserFolder`/Local State naming "Default" `person`, and Default/ with Preferences and History.
void writeChromiumProfile(const fs::path& browserFolder, const std::string& person);

// The addresses the Chromium tree's Default profile holds.
inline constexpr const char* kImportedAddress = "https://imported-docs.example/guide";

}  // namespace vesk::import_fixtures
