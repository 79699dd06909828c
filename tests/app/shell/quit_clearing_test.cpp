// Vesk as its own process with "Clear history and website data when Vesk quits" off and on: a page
// stores a cookie, local storage and a visit; after the quit the files are read one by one.

#include <sqlite3.h>

#include "core/base/json.h"
#include "process_fixture.h"
#include "support/local_server.h"

namespace vesk::testing {
namespace {

class QuitClearingRun : public VeskProcesses {
protected:
    LocalServer server;
    fs::path webData = support / "WebKit" / "Data";

    void SetUp() override {
        server.route("/kept",
                     ServerResponse{200,
                                    "text/html; charset=utf-8",
                                    "<title>Kept</title><script>localStorage.setItem('kept-item', 'kept-value');"
                                    "</script>kept",
                                    {{"Set-Cookie", "kept-cookie=kept-value; Max-Age=86400"}}});
        // A page that fills every store the engine keeps by site, then moves on twice to give its
        // tab a back list.
        server.route(
            "/stores",
            html("<title>Stores</title><script>"
                 "localStorage.setItem('kept-item', 'kept-value');"
                 "const db = new Promise((done) => {"
                 "  const open = indexedDB.open('kept-db', 1);"
                 "  open.onupgradeneeded = () => open.result.createObjectStore('kept-store');"
                 "  open.onsuccess = () => {"
                 "    const write = open.result.transaction('kept-store', 'readwrite');"
                 "    write.objectStore('kept-store').put('kept-value', 'kept-key');"
                 "    write.oncomplete = done; }; });"
                 "const cache = caches.open('kept-cache').then((c) => c.put('/kept-cached', new Response('cached')));"
                 "const worker = navigator.serviceWorker.register('/worker.js').then((r) => "
                 "  new Promise((done) => { const w = r.installing || r.waiting || r.active;"
                 "    if (w.state === 'activated') return done();"
                 "    w.onstatechange = () => { if (w.state === 'activated') done(); }; }));"
                 "Promise.all([db, cache, worker]).then(() => { location = '/second'; });"
                 "</script>stores",
                 {{"Set-Cookie", "kept-cookie=kept-value; Max-Age=86400"}}));
        server.route("/worker.js", ServerResponse{200, "text/javascript", "self.onfetch = () => {};", {}});
        server.route("/second", html("<title>Second</title><script>setTimeout(() => { location = '/third'; }, 50);"
                                     "</script>second"));
        server.route("/third", html("<title>Third</title>third"));
    }
    static ServerResponse html(const std::string& body, std::vector<std::pair<std::string, std::string>> headers = {}) {
        return ServerResponse{200, "text/html; charset=utf-8", body, std::move(headers)};
    }
    // Whether the page's database, cached response and service worker have reached the disk.
    bool storesWritten() const {
        bool database = false, cached = false, worker = false;
        for (const auto& file : files(support / "WebKit")) {
            std::string path = file.generic_string();
            database = database || path.find("/IndexedDB/") != std::string::npos;
            cached = cached ||
                     (path.find("/CacheStorage/") != std::string::npos && path.find("/Records/") != std::string::npos);
            worker =
                worker || (path.find("/serviceworkers/Scripts/") != std::string::npos && file.filename() != "salt");
        }
        return database && cached && worker;
    }
    // Whether no process has a file under `folder` open any more: the engine's processes outlive
    // Vesk's by a moment, and the last one closing a database folds its journal into it.
    static bool noProcessHolds(const fs::path& folder) {
        const std::string inside = folder.string() + "/";
        std::error_code error;
        for (const auto& process : fs::directory_iterator("/proc", error)) {
            std::string pid = process.path().filename().string();
            if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
            std::error_code unreadable;
            for (const auto& open : fs::directory_iterator(process.path() / "fd", unreadable)) {
                std::error_code gone;
                if (fs::read_symlink(open.path(), gone).string().starts_with(inside)) return false;
            }
        }
        return true;
    }
    bool engineClosedItsFiles() const {
        return runUntil([&] { return noProcessHolds(support / "WebKit") || (spin(50), false); }, 30000);
    }
    // The engine's files under the support folder that name `host`, anywhere in their bytes.
    std::vector<std::string> filesNaming(const std::string& host) const {
        std::vector<std::string> naming;
        for (const auto& file : files(support / "WebKit")) {
            if (readFile(file).find(host) != std::string::npos)
                naming.push_back(file.lexically_relative(support).string());
        }
        return naming;
    }

    // Files under `folder` whose name ends with `suffix` (every file for an empty one).
    static std::vector<fs::path> files(const fs::path& folder, const std::string& suffix = "") {
        std::vector<fs::path> found;
        std::error_code error;
        if (!fs::exists(folder, error)) return found;
        for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
            if (entry.is_regular_file() && entry.path().filename().string().ends_with(suffix))
                found.push_back(entry.path());
        }
        return found;
    }
    // The first column of a query's rows, read from a copy of the database with its journal, so that
    // neither the running engine nor a journal left without its index keeps the rows from being read.
    static std::vector<std::string> query(const fs::path& file, const char* sql) {
        std::vector<std::string> rows;
        if (!fs::exists(file)) return rows;
        TempFolder copy;
        std::error_code missing;
        for (const char* part : {"", "-wal", "-shm", "-journal"}) {
            fs::copy_file(file.string() + part, copy / ("db" + std::string(part)), missing);
        }
        sqlite3* db = nullptr;
        if (sqlite3_open((copy / "db").c_str(), &db) == SQLITE_OK) {
            sqlite3_exec(
                db, sql,
                [](void* out, int, char** values, char**) {
                    static_cast<std::vector<std::string>*>(out)->push_back(values[0] ? values[0] : "");
                    return 0;
                },
                &rows, nullptr);
        }
        sqlite3_close(db);
        return rows;
    }
    // The names of the cookies the engine stored.
    std::vector<std::string> cookies() const {
        return query(webData / "cookies.sqlite", "SELECT name FROM moz_cookies");
    }
    // Whether a local storage database holds the page's item.
    bool storesItem() const {
        for (const auto& file : files(webData / "storage", "localstorage.sqlite3"))
            if (!query(file, "SELECT key FROM ItemTable WHERE key = 'kept-item'").empty()) return true;
        return false;
    }
    bool historyMentions(const std::string& url) const {
        for (const auto& file : files(support / "Library" / "history", ".jsonl"))
            if (readFile(file).find(url) != std::string::npos) return true;
        return false;
    }
};

TEST_F(QuitClearingRun, WhatIsChosenIsGoneFromTheFilesWhenTheQuitReturns) {
    struct Case {
        const char* name;
        std::string preferences;
        bool cleared;
    };
    const Case cases[] = {
        {"off", R"({"VeskOnboardingCompleted": 1})", false},
        {"on", R"({"VeskOnboardingCompleted": 1, "VeskClearDataOnQuit": true})", true},
    };
    std::string url = server.url("/kept", "127.0.0.1");
    for (const auto& c : cases) {
        std::error_code ignored;
        fs::remove_all(folder / "data", ignored);
        writeFile(preferencesFile, c.preferences);
        GPid vesk = start({url});
        // Everything the page stored is on disk before the quit, the engine's cache record too: one it
        // is still writing when Vesk quits can land after the clear.
        ASSERT_TRUE(runUntil(
            [&] {
                return historyMentions(url) && cookies() == std::vector<std::string>{"kept-cookie"} && storesItem() &&
                       files(support / "WebKit" / "Cache" / "WebKitCache").size() > 1;
            },
            60000))
            << c.name;
        ::kill(vesk, SIGTERM);
        ASSERT_EQ(waitFor(vesk, 60000), 0) << c.name;
        ASSERT_TRUE(engineClosedItsFiles()) << c.name;

        EXPECT_EQ(historyMentions(url), !c.cleared) << c.name << ": the visit";
        EXPECT_EQ(cookies().empty(), c.cleared) << c.name << ": the cookie";
        EXPECT_EQ(storesItem(), !c.cleared) << c.name << ": local storage";
        if (c.cleared) {
            auto cached = files(support / "WebKit" / "Cache" / "WebKitCache");
            std::string names;
            for (const auto& file : cached) names += " " + file.lexically_relative(support).string();
            EXPECT_LE(cached.size(), 1u) << "cached files: only the salt stays, not" << names;
        }
        EXPECT_FALSE(readFile(support / "session.json").empty()) << c.name << ": the open tabs are kept";
    }
}

// With history cleared at quit, the session reopens each tab at its current page only (or no
// tab, when chosen), and no file of the engine names the sites any more.
TEST_F(QuitClearingRun, AfterTheQuitNoEngineFileNamesTheSitesAndTabsKeepOnlyTheirPage) {
    struct Case {
        const char* name;
        std::string preferences;
        bool cleared;
        bool reopens;
    };
    const Case cases[] = {
        {"off", R"({"VeskOnboardingCompleted": 1})", false, true},
        {"on", R"({"VeskOnboardingCompleted": 1, "VeskClearDataOnQuit": true})", true, true},
        {"on, reopening nothing",
         R"({"VeskOnboardingCompleted": 1, "VeskClearDataOnQuit": true, "VeskClearDataOnQuitReopensTabs": false})",
         true, false},
    };
    std::string first = server.url("/stores", "127.0.0.1");
    std::string third = server.url("/third", "127.0.0.1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(folder / "data", ignored);
        writeFile(preferencesFile, c.preferences);
        int thirds = server.hits("/third");
        GPid vesk = start({first});
        ASSERT_TRUE(runUntil(
            [&] {
                return server.hits("/third") > thirds && session().find(third) != std::string::npos && storesWritten();
            },
            60000));
        ::kill(vesk, SIGTERM);
        ASSERT_EQ(waitFor(vesk, 60000), 0);
        ASSERT_TRUE(engineClosedItsFiles());

        auto saved = json::parse(session());
        ASSERT_TRUE(saved);
        std::string written = saved->dump();
        EXPECT_EQ(written.find("sessionState") == std::string::npos, c.cleared) << written;
        EXPECT_EQ(written.find(third) != std::string::npos, c.reopens) << written;
        auto naming = filesNaming("127.0.0.1");
        std::string names;
        for (const auto& file : naming) names += " " + file;
        EXPECT_EQ(naming.empty(), c.cleared) << "named in" << names;
    }
}

}  // namespace
}  // namespace vesk::testing
