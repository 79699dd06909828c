// Tab search per keystroke over 2,000 tabs, and a session save of 50 windows of 100 tabs.

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "core/base/identifiers.h"
#include "core/browser/browser_model.h"
#include "core/browser/tab_search.h"
#include "core/files/preferences.h"

namespace {

namespace fs = std::filesystem;
using namespace vesk;

// Measures ranking over a made-up set of tab documents, and repeated saving of one session built
// from many browser models. `corpus` draws its text from the two lists here, some of it with
// accents and full-width letters, before the ranking loop starts. The save benchmark builds its
// windows once and gives the session a callback that snapshots them, so its loop holds only
// `save()`.
const std::vector<std::string> kWords = {"GitHub", "pull", "request", "review", "Rust", "borrow", "checker", "Café", "menu",
                                        "weather", "Berlin", "docs", "API", "reference", "tutorial", "München", "news",
                                        "release", "notes", "kernel", "scheduler", "Ｔｏｋｙｏ", "recipes", "invoice", "calendar"};
const std::vector<std::string> kHosts = {"github.com", "docs.rs", "en.wikipedia.org", "news.ycombinator.com", "developer.mozilla.org",
                                        "stackoverflow.com", "www.bbc.co.uk", "example.com"};

std::vector<TabSearchDocument> corpus(std::size_t count) {
    // The fixed seed gives the same words in every run. All draws share this one generator, so
    // adding or moving a call to `pick` changes the text made after it.
    std::mt19937 random(7);
    auto pick = [&](const std::vector<std::string>& list) { return list[random() % list.size()]; };
    std::vector<TabSearchDocument> documents;
    for (std::size_t i = 0; i < count; ++i) {
        std::string title;
        for (int w = 0, n = 3 + static_cast<int>(random() % 6); w < n; ++w) title += (w ? " " : "") + pick(kWords);
        std::string host = pick(kHosts);
        // Every fifth document gets the next-to-last text and every third the last, so number 15
        // has both and number 1 has neither.
        documents.push_back({newUUID(), title, "https://" + host + "/" + pick(kWords) + "/" + std::to_string(i) + "?ref=tabs", host,
                             i % 5 == 0 ? pick(kWords) + " work" : "", i % 3 == 0 ? pick(kWords) : ""});
    }
    return documents;
}

// One rank per keystroke while "github pull revew" (a typo) is typed.
void TabSearchPerKeystroke(benchmark::State& state) {
    const auto documents = corpus(static_cast<std::size_t>(state.range(0)));
    const std::string typed = "github pull revew";
    std::size_t keystroke = 0;
    for (auto _ : state) {
        // Runs from 1 to 17, the length of `typed`, then starts again at 1, so the query is never
        // empty and the reported time is an average over the prefixes. Cutting at a byte count
        // suits `typed` because it is plain ASCII.
        keystroke = keystroke % typed.size() + 1;
        benchmark::DoNotOptimize(TabSearch::rank(typed.substr(0, keystroke), documents));
    }
    state.SetLabel("2,000 tabs, one keystroke per iteration");
}
BENCHMARK(TabSearchPerKeystroke)->Arg(2000)->Unit(benchmark::kMillisecond);

// The synchronous save at quit: snapshots of every window, encoding and the private-file write.
void SessionSave(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / ("vesk-bench-session-" + std::to_string(getpid()));
    fs::create_directories(folder);
    Preferences preferences(folder / "preferences.json");
    auto session = BrowserSession::load(SessionFile{folder / "session.json"});
    std::vector<std::shared_ptr<BrowserModel>> models;
    for (int w = 0; w < state.range(0); ++w) {
        SavedWindow window = SavedWindow::fresh();
        for (int t = 0; t < state.range(1); ++t) {
            SavedTab tab = SavedTab::fresh();
            tab.url = "https://example.com/articles/" + std::to_string(w) + "/" + std::to_string(t) + "?utm_source=tabs";
            tab.title = "Article " + std::to_string(t) + " of window " + std::to_string(w) + " \u2014 Example News";
            tab.pinned = t < 2;
            // From tab 4 on, every fourth tab names the one before it as its opener: tab 8 points
            // to tab 7. The new tab is pushed only later, so `back()` is still its predecessor.
            if (t > 3 && t % 4 == 0) tab.openerID = window.tabs.back().id;
            tab.createdAt = tab.lastActivatedAt = tab.urlChangedAt = now();
            window.tabs.push_back(tab);
        }
        // Indexes 10 and 11 need at least 12 tabs in each window; the registered arguments give
        // 100.
        window.groups = std::vector<ManualTabGroup>{{newUUID(), "Reading", SealPigment::cerulean, false, {window.tabs[10].id, window.tabs[11].id}}};
        window.frame = SavedFrame{40, 40, 1400, 900};
        BrowserModel::Options options;
        options.preferences = &preferences;
        options.session = session;
        options.restoring = window;
        models.push_back(BrowserModel::make(std::move(options)));
    }
    // The callback holds `models` by reference and takes new snapshots at each call, so the vector
    // has to outlive the session's use of it.
    session->windows = [&] {
        std::vector<SavedWindow> windows;
        for (auto& model : models) windows.push_back(model->windowSnapshot());
        return windows;
    };
    for (auto _ : state) session->save();
    state.counters["bytes"] = static_cast<double>(fs::file_size(folder / "session.json"));
    // Each model was given the session, so the models are released before it. The folder goes
    // last, with whatever was written up to then.
    models.clear();
    session.reset();
    fs::remove_all(folder);
}
BENCHMARK(SessionSave)->Args({50, 100})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
