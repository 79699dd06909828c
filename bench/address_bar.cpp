// The address field's work per keystroke over 100,000 history entries: the index's matches,
// the inline completion and the suggestion rows (50 tabs, 500 bookmarks), queries typed letter
// by letter; and, as the anchor, SQLite FTS5 over the same rows with a prefix query.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "core/addressbar/address_history_index.h"
#include "core/addressbar/address_suggestions.h"

namespace {

using namespace vesk;

// Times address-field work on a synthetic history and compares it with SQLite FTS5 on the same
// rows. The corpus and the index are built once, on first use, and then only read, so every timed
// pass sees the same data. Both benchmarks type the same query prefixes: the first collects
// history matches, an inline completion and suggestion rows for each, the second runs a prepared
// full-text query. Setup stays outside the timed loops, and per-keystroke figures come out as
// counters, because one benchmark iteration covers a whole sweep of prefixes.
const std::vector<std::string> kWords = {
    "rust", "github", "issues", "guide", "docs", "python", "release", "notes", "kernel", "linux", "design", "search",
    "engine", "browser", "history", "weather", "news", "music", "video", "recipes", "travel", "maps", "mail", "calendar",
    "photos", "cloud", "storage", "review", "market", "finance", "sports", "science", "health", "games", "forum", "wiki"};

struct Corpus {
    std::vector<AddressIndexRow> rows;
    std::vector<AddressSuggestions::Tab> tabs;
    std::vector<Bookmark> bookmarks;
};

const Corpus& corpus() {
    static const Corpus made = [] {
        Corpus c;
        // The fixed seed repeats the same sequence of draws on each run, so results can be
        // compared; only the dates move, since they count back from now().
        std::mt19937 random(7);
        auto word = [&] { return kWords[random() % kWords.size()]; };
        Date epoch = now();
        for (int i = 0; i < 100'000; ++i) {
            // The number i keeps each address unique even when the words repeat, while i % 5000
            // brings each host number back 20 times.
            std::string host = word() + std::to_string(i % 5000) + ".example";
            std::string url = "https://" + host + "/" + word() + "/" + word() + "-" + std::to_string(i);
            std::string title = word() + " " + word() + " " + word() + " and " + word();
            // A visit lies up to 90 days back, in whole seconds. About one in five counts as
            // typed, and visit counts run from 1 to 4.
            Date at = epoch - std::chrono::duration<double>(static_cast<double>(random() % (90 * 86400)));
            auto transition = random() % 5 == 0 ? VisitTransition::typed : VisitTransition::link;
            c.rows.push_back(AddressIndexRow{url, title, at, at, 1 + static_cast<std::int64_t>(random() % 4), transition});
        }
        // Tabs and bookmarks reuse history rows, so the same address can come from several
        // sources: row 77 is both tab 11 and bookmark 7. The highest row used is 499 * 11 = 5489,
        // so the corpus must stay larger than that.
        for (int i = 0; i < 50; ++i) c.tabs.push_back({std::to_string(i), c.rows[i * 7].title, c.rows[i * 7].url, std::nullopt});
        for (int i = 0; i < 500; ++i) c.bookmarks.push_back(Bookmark{std::to_string(i), c.rows[i * 11].title, c.rows[i * 11].url, {}, {}});
        return c;
    }();
    return made;
}

const AddressHistoryIndex& index() {
    static const AddressHistoryIndex built(corpus().rows, now());
    return built;
}

const std::vector<std::string> kQueries = {"github issues", "rust guide", "w", "kernel release notes", "docs.example"};

// Every prefix of every query: one keystroke each.
std::vector<std::string> keystrokes() {
    std::vector<std::string> out;
    for (const std::string& query : kQueries) {
        // Starts at 1, so the empty field is not measured. The five queries give 13 + 10 + 1 + 20
        // + 12 = 56 keystrokes, some ending in a space.
        for (std::size_t n = 1; n <= query.size(); ++n) out.push_back(query.substr(0, n));
    }
    return out;
}

void BM_AddressFieldKeystrokes(benchmark::State& state) {
    const Corpus& c = corpus();
    // Fetched before the loop so that building the index is not timed.
    const AddressHistoryIndex& history = index();
    std::vector<std::string> bookmarks;
    for (const Bookmark& bookmark : c.bookmarks) bookmarks.push_back(bookmark.url);
    std::vector<std::string> tabs;
    for (const auto& tab : c.tabs) tabs.push_back(tab.url);
    std::vector<std::string> typed = keystrokes();
    double slowest = 0;
    // Starts far above any real time in milliseconds, so the first run of a keystroke replaces it.
    std::vector<double> best(typed.size(), 1e9);
    for (auto _ : state) {
        for (std::size_t k = 0; k < typed.size(); ++k) {
            const std::string& text = typed[k];
            auto started = std::chrono::steady_clock::now();
            AddressSuggestions::Inputs in;
            in.query = text;
            in.tabs = c.tabs;
            in.bookmarks = c.bookmarks;
            for (const auto& match : history.matches(text, 12)) in.history.push_back({match.title, match.url});
            in.completion = InlineCompletion::make(text, history, bookmarks, tabs);
            benchmark::DoNotOptimize(AddressSuggestions::make(in));
            double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            slowest = std::max(slowest, took);
            // With runs of 2 and 5 ms for one keystroke and 3 and 4 ms for another, slowest is 5
            // but the slowest best is 3.
            best[k] = std::min(best[k], took);
        }
    }
    state.counters["keystrokes"] = static_cast<double>(typed.size());
    state.counters["slowest_ms"] = slowest;
    // Each keystroke's best run, then the slowest of those: the work without the machine's preemptions.
    state.counters["slowest_best_ms"] = *std::max_element(best.begin(), best.end());
}
BENCHMARK(BM_AddressFieldKeystrokes)->Unit(benchmark::kMillisecond);

void BM_FTS5Anchor(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE VIRTUAL TABLE pages USING fts5(url, title)", nullptr, nullptr, nullptr);
    // One transaction around all inserts; otherwise each row would commit on its own and setup
    // would take far longer.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO pages(url, title) VALUES (?, ?)", -1, &insert, nullptr);
    for (const AddressIndexRow& row : corpus().rows) {
        // SQLITE_STATIC makes SQLite use the string in place, which holds because the corpus is
        // static and never changes.
        sqlite3_bind_text(insert, 1, row.url.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, row.title.c_str(), -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* query = nullptr;
    // Limited to 12 rows, as many as the other benchmark asks of the index.
    sqlite3_prepare_v2(db, "SELECT url, title FROM pages WHERE pages MATCH ? ORDER BY rank LIMIT 12", -1, &query, nullptr);
    std::vector<std::string> typed;
    for (const std::string& text : keystrokes()) {
        std::string expression;
        // Each word becomes a quoted prefix term, and FTS5 requires all of them: the words rust
        // and gu give "rust"* "gu"*. The quotes keep a word from being read as query syntax.
        for (const std::string& word : AddressHistoryIndex::queryWords(text)) expression += (expression.empty() ? "" : " ") + ("\"" + word + "\"*");
        if (!expression.empty()) typed.push_back(expression);
    }
    double slowest = 0;
    for (auto _ : state) {
        for (const std::string& expression : typed) {
            auto started = std::chrono::steady_clock::now();
            sqlite3_bind_text(query, 1, expression.c_str(), -1, SQLITE_STATIC);
            int rows = 0;
            while (sqlite3_step(query) == SQLITE_ROW) ++rows;
            // A statement must be reset before its parameter can be bound again for the next
            // expression.
            sqlite3_reset(query);
            benchmark::DoNotOptimize(rows);
            slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        }
    }
    state.counters["keystrokes"] = static_cast<double>(typed.size());
    state.counters["slowest_ms"] = slowest;
    // Finalized first, because sqlite3_close refuses to close a connection that still has open
    // statements.
    sqlite3_finalize(query);
    sqlite3_close(db);
}
BENCHMARK(BM_FTS5Anchor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
