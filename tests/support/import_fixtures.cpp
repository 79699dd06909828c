#include "support/import_fixtures.h"

#include <sqlite3.h>

#include <fstream>
#include <stdexcept>

#include "core/base/json.h"
#include "core/import/chromium_time.h"

namespace vesk::import_fixtures {

Database::Database(const fs::path& path) {
    fs::create_directories(path.parent_path());
    if (sqlite3_open(path.c_str(), &handle_) != SQLITE_OK) throw std::runtime_error("cannot open " + path.string());
}

Database::~Database() { sqlite3_close(handle_); }

void Database::run(const std::string& sql) const {
    if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(handle_));
}

ChromiumHistory::ChromiumHistory(const fs::path& path) : Database(path) {
    run("CREATE TABLE IF NOT EXISTS urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);"
        "CREATE TABLE IF NOT EXISTS visits (id INTEGER PRIMARY KEY, url INTEGER NOT NULL, visit_time INTEGER NOT NULL,"
        " transition INTEGER DEFAULT 0 NOT NULL);");
}

void ChromiumHistory::visit(const std::string& url, const std::string& title, Date at, std::int64_t transition) {
    run("INSERT INTO urls (url, title) VALUES ('" + url + "', '" + title + "');");
    run("INSERT INTO visits (url, visit_time, transition) VALUES (last_insert_rowid(), " +
        std::to_string(ChromiumTime::microseconds(at)) + ", " + std::to_string(transition) + ");");
}

Date firstDay() { return *parseISO8601("2026-12-10T12:00:00Z"); }
Date secondDay() { return *parseISO8601("2026-12-11T12:00:00Z"); }

namespace {

void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

Json link(const std::string& name, const std::string& url) { return {{"type", "url"}, {"name", name}, {"url", url}}; }
Json folder(const std::string& name, Json children) {
    return {{"type", "folder"}, {"name", name}, {"children", std::move(children)}};
}

}  // namespace

std::unique_ptr<Database> writeChromiumTree(const fs::path& configHome) {
    fs::path chrome = configHome / "google-chrome";
    Json infoCache{{"Default", {{"name", "Personal"}}}, {"Profile 1", {{"name", "Work"}}}};
    writeFile(chrome / "Local State",
                       Json{{"profile", {{"info_cache", infoCache}, {"profiles_order", Json::array({"Default", "Profile 1"})}}}}
                           .dump());
    Json bar = Json::array({link("Guide", kImportedAddress),
                            folder("Work", Json::array({folder("Tools", Json::array({link("Board", "https://board.example/")}))})),
                            link("Bookmarklet", "javascript:alert(1)")});
    Json roots{{"bookmark_bar", folder("Bookmarks bar", bar)},
               {"other", folder("Other bookmarks", Json::array({link("Guide again", kImportedAddress)}))},
               {"synced", folder("Mobile bookmarks", Json::array({link("Phone", "https://phone.example/")}))}};
    writeFile(chrome / "Default" / "Bookmarks", Json{{"roots", roots}, {"version", 1}}.dump());
    writeFile(chrome / "Profile 1" / "Bookmarks",
                       Json{{"roots", {{"bookmark_bar", folder("Bookmarks bar", Json::array({link("Wiki", "https://wiki.example/")}))}}}}
                           .dump());

    fs::path history = chrome / "Default" / "History";
    {
        ChromiumHistory early(history);
        early.run("PRAGMA journal_mode=WAL;");
        early.visit(kImportedAddress, "Imported guide", firstDay());
        early.visit("https://board.example/", "Board", firstDay() + std::chrono::seconds(3600));
    }
    auto writer = std::make_unique<ChromiumHistory>(history);
    writer->run("PRAGMA locking_mode=EXCLUSIVE;");
    auto late = static_cast<ChromiumHistory*>(writer.get());
    late->visit("https://phone.example/", "Phone", secondDay());
    late->visit("https://news.example/", "News", secondDay() + std::chrono::seconds(3600));
    return writer;
}

void writeFirefoxProfile(const fs::path& firefoxFolder) {
    writeFile(firefoxFolder / "profiles.ini",
                       "[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default-release\nIsRelative=1\n"
                       "Path=abcd.default-release\nDefault=1\n");
    Database places(firefoxFolder / "abcd.default-release" / "places.sqlite");
    places.run(
        "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);"
        "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, place_id INTEGER, visit_date INTEGER, visit_type INTEGER);"
        "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent INTEGER, position INTEGER,"
        " title LONGVARCHAR, dateAdded INTEGER, guid TEXT);"
        "INSERT INTO moz_places VALUES (1, 'https://fox.example/', 'Fox');"
        "INSERT INTO moz_historyvisits VALUES (1, 1, 1797163200000000, 1);"
        "INSERT INTO moz_bookmarks VALUES (1, 2, NULL, 0, 0, '', 0, 'root________');"
        "INSERT INTO moz_bookmarks VALUES (2, 2, NULL, 1, 0, 'toolbar', 0, 'toolbar_____');"
        "INSERT INTO moz_bookmarks VALUES (3, 1, 1, 2, 0, 'Fox', 0, 'aaaaaaaaaaaa');");
}

}  // namespace vesk::import_fixtures
