// Import at scale: a Chromium "History" of 200,000 visits read in day batches from a private copy
// (beside `sqlite3 History` selecting the same rows to /dev/null), a "Bookmarks" of 10,000, and
// both imported end to end into a fresh library with the longest main-loop stall meanwhile, and
// how long the address-bar index then takes to be rebuilt from the imported visits.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <glib.h>
#include <sqlite3.h>

#include "core/addressbar/address_history.h"
#include "core/base/identifiers.h"
#include "core/base/json.h"
#include "core/base/main_loop.h"
#include "core/browser/browser_session.h"
#include "core/history/history_model.h"
#include "core/import/browser_importer.h"
#include "core/import/chromium_bookmarks.h"
#include "core/import/history_import_reader.h"
#include "core/import/import_discovery.h"
#include "core/import/import_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Spread over 20,000 addresses, so each address is visited ten times.
constexpr int kVisits = 200000;
// Has to stay at 100 folders of 100: the item number is folder * 100 + i, which is unique only
// while a folder holds at most 100 items.
constexpr int kBookmarks = 10000;
// Microseconds since 1601 of 2026-01-01 UTC; visits every 30 seconds from there.
constexpr long long kStart = 13411000000000000LL;

// Every generated visit passes this filter: its transition is 536870912 | (i % 3), so the tested
// bit is set and the low byte is 0, 1 or 2. The text has to stay free of single quotes, because
// Sqlite3Select wraps it in them for the shell.
const char* kSelect =
    "SELECT v.visit_time, u.url, u.title, v.transition FROM visits v JOIN urls u ON u.id = v.url"
    " WHERE v.visit_time >= 1 AND (v.transition & 536870912) != 0 AND (v.transition & 255) NOT IN (3, 4, 10)"
    " ORDER BY v.visit_time, v.id";

// The source browser's files, shared by the benchmarks, which only read them. The root is declared
// first because the other paths are built from it, and its new UUID keeps runs at the same time
// apart.
struct Profile {
    fs::path root = fs::path(g_get_tmp_dir()) / ("vesk-bench-import-" + newUUID());
    fs::path history = root / "History";
    fs::path bookmarks = root / "Bookmarks";
    fs::path copies = root / "ImportCopies";

    Profile() {
        fs::create_directories(root);
        sqlite3* db = nullptr;
        sqlite3_open(history.c_str(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE urls (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);"
                     "CREATE TABLE visits (id INTEGER PRIMARY KEY, url INTEGER NOT NULL, visit_time INTEGER NOT NULL,"
                     " transition INTEGER DEFAULT 0 NOT NULL);"
                     "CREATE INDEX visits_time_index ON visits (visit_time);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
                     " INSERT INTO urls (id, url, title) SELECT i, 'https://site' || (i % 900) || '.example/page/' || i,"
                     " 'Page ' || i || ' of a weekly report' FROM n;",
                     nullptr, nullptr, nullptr);
        // 1 + i % 20000 stays within the ids 1 to 20,000 inserted above (i = 19,999 gives 20,000
        // and i = 20,000 gives 1), so the join drops no visit. The step of 30,000,000 microseconds
        // gives each visit a time of its own.
        std::string visits = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                             std::to_string(kVisits) +
                             ") INSERT INTO visits (url, visit_time, transition) SELECT 1 + i % 20000, " +
                             std::to_string(kStart) + " + i * 30000000, 536870912 | (i % 3) FROM n;";
        sqlite3_exec(db, visits.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);

        Json children = Json::array();
        for (int folder = 0; folder < 100; ++folder) {
            Json items = Json::array();
            for (int i = 0; i < kBookmarks / 100; ++i) {
                int n = folder * 100 + i;
                items.push_back({{"type", "url"}, {"name", "Notes " + std::to_string(n)},
                                 {"url", "https://site" + std::to_string(n % 700) + ".example/" + std::to_string(n)},
                                 {"date_added", std::to_string(kStart + n)}});
            }
            children.push_back({{"type", "folder"}, {"name", "Folder " + std::to_string(folder)}, {"children", items}});
        }
        Json file{{"roots", {{"bookmark_bar", {{"name", "Bookmarks bar"}, {"children", children}}}}}};
        FILE* out = std::fopen(bookmarks.c_str(), "w");
        std::fputs(file.dump().c_str(), out);
        std::fclose(out);
    }
    ~Profile() { fs::remove_all(root); }
};

Profile& profile() {
    static Profile shared;
    return shared;
}

void ReadHistory(benchmark::State& state) {
    auto& p = profile();
    for (auto _ : state) {
        // A new reader in each round, so opening, reading and closing are all inside the measured
        // time.
        auto reader = HistoryImportReader::chromium(p.history.string(), p.copies.string(), std::nullopt, 20000, {});
        std::size_t visits = 0;
        while (auto batch = reader->nextBatch()) visits += batch->size();
        if (visits != kVisits) state.SkipWithError("visits missing");
        reader->close();
    }
    state.SetItemsProcessed(state.iterations() * kVisits);
}
BENCHMARK(ReadHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

void Sqlite3Select(benchmark::State& state) {
    auto& p = profile();
    // Reads the original History file directly, and the time includes starting the shell and the
    // sqlite3 process.
    std::string command = "sqlite3 '" + p.history.string() + "' '" + kSelect + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("sqlite3 failed");
    }
}
BENCHMARK(Sqlite3Select)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReadBookmarks(benchmark::State& state) {
    auto& p = profile();
    for (auto _ : state) {
        auto data = ImportFiles::read(p.bookmarks.string(), ImportDiscovery::maxSmallFile);
        auto bookmarks = ChromiumBookmarks::read(data);
        // Counts bookmarks only: the 100 folders must not add entries of their own, or the size
        // would be 10,100.
        if (bookmarks.size() != kBookmarks) state.SkipWithError("bookmarks missing");
        benchmark::DoNotOptimize(bookmarks);
    }
}
BENCHMARK(ReadBookmarks)->Unit(benchmark::kMillisecond)->UseRealTime();

// The longest gap between ticks of a 2 ms timer on the main loop, in milliseconds.
class StallMeter {
public:
    // GLib keeps the bare `this` pointer for the timer, so a meter has to stay where it was made,
    // and its destructor has to remove the source before the memory goes.
    StallMeter() : source_(g_timeout_add(2, &StallMeter::tick, this)) {}
    ~StallMeter() { g_source_remove(source_); }
    double longestMs() const { return longest_ / 1000.0; }

private:
    static gboolean tick(gpointer data) {
        auto* self = static_cast<StallMeter*>(data);
        gint64 at = g_get_monotonic_time();
        // The first tick has no earlier one and only records its time. Later gaps count as what
        // exceeds the 2,000 microsecond interval: ticks 12,500 apart give 10,500, or 10.5 ms. An
        // early tick gives a negative number, which max drops. A stall is counted only once the
        // tick that ends it has run.
        if (self->last_) self->longest_ = std::max(self->longest_, at - self->last_ - 2000);
        self->last_ = at;
        return G_SOURCE_CONTINUE;
    }
    guint source_;
    gint64 last_ = 0;
    gint64 longest_ = 0;
};

void ImportEndToEnd(benchmark::State& state) {
    auto& p = profile();
    ImportSource source{.id = "chrome/Default", .browser = ImportBrowser::chrome, .title = "Google Chrome",
                        .bookmarkFiles = {p.bookmarks.string()}, .historyFile = p.history.string()};
    double longest = 0;
    double indexing = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new library for each round, so the counts checked below start from nothing. It lies
        // under the profile's root, whose destructor also removes it if a round is cut short.
        fs::path library = p.root / ("Library-" + newUUID());
        Preferences preferences(library / "preferences.json");
        auto store = std::make_shared<HistoryStore>(VeskLibrary(library));
        HistoryModel history(store, preferences, Calendar::utc(), [] { return now(); },
                             std::make_shared<EmbeddingIndex>(library / "vectors", EmbeddingModels::sentenceOnly));
        auto addresses = std::make_shared<AddressHistory>();
        // Attached before the import starts, so that the rebuild that follows the import reaches
        // this index and the signal watched below.
        history.addressHistory = addresses;
        // Zero means no index has been installed yet; the wait below relies on that.
        gint64 indexed = 0;
        auto watching = addresses->installed().connect([&] { indexed = g_get_monotonic_time(); });
        auto session = BrowserSession::make(BrowserSession::Contents{
            .file = {library / "session.json"}, .saves = false, .bookmarkFile = BookmarkFile{library / "bookmarks.json"}});
        BrowserImporter importer(session, history, ImportLocations{}, p.copies.string(), Calendar::utc());
        StallMeter meter;
        state.ResumeTiming();

        importer.start(source, ImportKinds::all());
        // The import goes on after start returns. Running the main loop here also lets the meter's
        // timer fire.
        main_loop::runUntil([&] { return !importer.isRunning(); }, 600000);

        state.PauseTiming();
        // Read before the wait for the index, so stalls during that wait stay out of the figure.
        // The worst round is kept, not an average.
        longest = std::max(longest, meter.longestMs());
        // The rebuild runs after the import ends; waited for, so it is not under the next run.
        gint64 ended = g_get_monotonic_time();
        main_loop::runUntil([&] { return indexed != 0; }, 600000);
        // An index installed before `ended` gives a negative difference, and max then leaves the
        // earlier value in place.
        indexing = std::max(indexing, static_cast<double>(indexed - ended) / 1000.0);
        // The handler writes to a local of this round, so it is cut off before that local goes.
        watching.disconnect();
        const auto& result = importer.lastResult.get();
        if (!result || result->visitsAdded != kVisits || result->bookmarks.added != kBookmarks)
            state.SkipWithError(result ? result->summary().c_str() : "no result");
        // Both flushes come before the folder is removed, so pending writes don't land in a
        // deleted library.
        session->flush();
        store->queue().flush();
        fs::remove_all(library);
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["address_index_ms"] = indexing;
}
// The fixed count stops the framework from repeating the long import to fill its minimum time.
BENCHMARK(ImportEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace vesk

int main(int argc, char** argv) {
    vesk::main_loop::markMainThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
