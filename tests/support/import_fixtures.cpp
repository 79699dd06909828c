#include "support/import_fixtures.h"

#include <sqlite3.h>

#include <cmath>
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

FirefoxPlaces::FirefoxPlaces(const fs::path& path) : Database(path) {
    run("CREATE TABLE IF NOT EXISTS moz_origins ( id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL,"
        " frecency INTEGER NOT NULL, recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER,"
        " recalc_alt_frecency INTEGER NOT NULL DEFAULT 0, block_until_ms INTEGER, block_pages_until_ms INTEGER,"
        " UNIQUE (prefix, host) );"
        "CREATE TABLE IF NOT EXISTS moz_places (   id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,"
        " rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL,"
        " typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER ,"
        " guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL ,"
        " description TEXT, preview_image_url TEXT, site_name TEXT, origin_id INTEGER REFERENCES moz_origins(id),"
        " recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER,"
        " recalc_alt_frecency INTEGER NOT NULL DEFAULT 0);"
        "CREATE INDEX IF NOT EXISTS moz_places_url_hashindex ON moz_places (url_hash);"
        "CREATE UNIQUE INDEX IF NOT EXISTS moz_places_guid_uniqueindex ON moz_places (guid);"
        "CREATE TABLE IF NOT EXISTS moz_historyvisits (  id INTEGER PRIMARY KEY, from_visit INTEGER,"
        " place_id INTEGER, visit_date INTEGER, visit_type INTEGER, session INTEGER,"
        " source INTEGER DEFAULT 0 NOT NULL, triggeringPlaceId INTEGER);"
        "CREATE INDEX IF NOT EXISTS moz_historyvisits_placedateindex ON moz_historyvisits (place_id, visit_date);"
        "CREATE INDEX IF NOT EXISTS moz_historyvisits_fromindex ON moz_historyvisits (from_visit);"
        "CREATE INDEX IF NOT EXISTS moz_historyvisits_dateindex ON moz_historyvisits (visit_date);"
        "CREATE TABLE IF NOT EXISTS moz_bookmarks (  id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL,"
        " parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT,"
        " dateAdded INTEGER, lastModified INTEGER, guid TEXT, syncStatus INTEGER NOT NULL DEFAULT 0,"
        " syncChangeCounter INTEGER NOT NULL DEFAULT 1);"
        "CREATE INDEX IF NOT EXISTS moz_bookmarks_parentindex ON moz_bookmarks (parent, position);"
        "CREATE UNIQUE INDEX IF NOT EXISTS moz_bookmarks_guid_uniqueindex ON moz_bookmarks (guid);");
}

namespace {

std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("''") : std::string(1, c);
    return result + "'";
}

std::int64_t unixMicroseconds(Date at) {
    return std::llround(unixSeconds(at) * 1e6);
}

}  // namespace

std::int64_t FirefoxPlaces::visit(const std::string& url, const std::string& title, Date at, int type,
                                  std::int64_t from) {
    run("INSERT INTO moz_places (url, title, hidden, last_visit_date) SELECT " + quoted(url) + ", " + quoted(title) +
        ", 0, 0 WHERE NOT EXISTS (SELECT 1 FROM moz_places WHERE url = " + quoted(url) + ");");
    run("INSERT INTO moz_historyvisits (from_visit, place_id, visit_date, visit_type, session) SELECT " +
        std::to_string(from) + ", id, " + std::to_string(unixMicroseconds(at)) + ", " + std::to_string(type) +
        ", 0 FROM moz_places WHERE url = " + quoted(url) + ";");
    return sqlite3_last_insert_rowid(handle());
}

void FirefoxPlaces::bookmark(std::int64_t id, int type, std::int64_t parent, int position, const std::string& title,
                             const std::string& guid, const std::string& url) {
    std::string place = "NULL";
    if (!url.empty()) {
        run("INSERT INTO moz_places (url, title) SELECT " + quoted(url) + ", " + quoted(title) +
            " WHERE NOT EXISTS (SELECT 1 FROM moz_places WHERE url = " + quoted(url) + ");");
        place = "(SELECT id FROM moz_places WHERE url = " + quoted(url) + ")";
    }
    run("INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded, lastModified, guid) VALUES (" +
        std::to_string(id) + ", " + std::to_string(type) + ", " + place + ", " + std::to_string(parent) + ", " +
        std::to_string(position) + ", " + quoted(title) + ", 0, 0, " + quoted(guid) + ");");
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

void writeFirefoxProfile(const fs::path& firefoxFolder, const std::string& name) {
    std::string profile = name + ".default-release";
    // The install hash Firefox derives from its install folder; any value reads the same.
    std::string install = "Install4F96D1932A9F858E";
    writeFile(firefoxFolder / "profiles.ini",
              "[" + install + "]\nDefault=" + profile + "\nLocked=1\n\n[Profile0]\nName=default-release\n"
              "IsRelative=1\nPath=" + profile + "\nDefault=1\n\n[General]\nStartWithLastProfile=1\nVersion=2\n");
    writeFile(firefoxFolder / "installs.ini", "[" + install.substr(7) + "]\nDefault=" + profile + "\nLocked=1\n");
    FirefoxPlaces places(firefoxFolder / profile / "places.sqlite");
    places.visit("https://fox.example/", "Fox", *parseISO8601("2026-12-13T12:00:00Z"));
    places.bookmark(1, 2, 0, 0, "", "root________");
    places.bookmark(2, 2, 1, 0, "toolbar", "toolbar_____");
    places.bookmark(3, 1, 2, 0, "Fox", "aaaaaaaaaaaa", "https://fox.example/");
}

void writeChromiumProfile(const fs::path& browserFolder, const std::string& person) {
    Json infoCache{{"Default", {{"name", person}}}};
    writeFile(browserFolder / "Local State",
              Json{{"profile", {{"info_cache", infoCache}, {"profiles_order", Json::array({"Default"})}}}}.dump());
    writeFile(browserFolder / "Default" / "Preferences", Json{{"profile", {{"name", person}}}}.dump());
    ChromiumHistory history(browserFolder / "Default" / "History");
    history.visit(kImportedAddress, "Imported guide", firstDay());
}

}  // namespace vesk::import_fixtures
