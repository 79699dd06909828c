// Vesk as its own process with "Clear history and website data when Vesk quits" off and on: a page
// stores a cookie, local storage and a visit; after the quit the files are read one by one.

#include <sqlite3.h>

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

}  // namespace
}  // namespace vesk::testing
