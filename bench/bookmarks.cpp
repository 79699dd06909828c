// Bookmarks at scale: 10,000 bookmarks in 300 folders. Reading bookmarks.json (beside `jq -c .`
// of the same file), one keystroke of search, the menu tree and the bar's fitting.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <glib.h>

#include "core/base/identifiers.h"
#include "core/bookmarks/bar_entry.h"
#include "core/bookmarks/bookmark_file.h"
#include "core/bookmarks/bookmark_menu_tree.h"
#include "core/bookmarks/bookmark_search_index.h"

namespace vesk {
namespace {

// Measures reading, searching and arranging a large generated bookmark collection. The benchmarks
// share one collection, built and written to a temporary file on first use and removed at exit.
// Loading and jq read that file, while search, menu tree and bar work on the copy in memory. These
// words supply titles and folder names, including one beyond ASCII.
const char* kWords[] = {"harbour", "quantum", "caf\u00E9", "recipes", "weekly", "report", "garden", "travel", "design", "library"};

struct Collection {
    std::filesystem::path root;
    BookmarkFile file;
    BookmarkCollection collection;

    // root must stay declared before file, since members are initialized in that order and the
    // file's path is built from it.
    Collection() : root(std::filesystem::path(g_get_tmp_dir()) / ("vesk-bench-bookmarks-" + newUUID())), file{root / "bookmarks.json"} {
        for (int i = 0; i < 10000; ++i) {
            int folder = i % 300;
            std::optional<std::string> path;
            // Folder 0 stands for no folder, which leaves 34 bookmarks at the top level. Bookmark
            // 345 falls in folder 45, so its path is "Area 1", the separator and "report 45".
            if (folder > 0) {
                path = std::string("Area ") + std::to_string(folder / 30) + kFolderSeparator + kWords[folder % 10] + " " + std::to_string(folder);
            }
            // Bookmark 345 is titled "report weekly notes 345". The word "harbour" lands in 1,900
            // of the 10,000 titles, so the search below has many hits.
            std::string title = std::string(kWords[i % 10]) + " " + kWords[(i / 10) % 10] + " notes " + std::to_string(i);
            collection.bookmarks.push_back({newUUID(), title, "https://site" + std::to_string(i % 700) + ".example/page/" + std::to_string(i),
                                            path, std::nullopt});
        }
        // No bookmark generated above has either of these paths, so the collection also holds
        // empty folders.
        collection.folders = {"Later", "Area 3 \u203A Empty"};
        file.write(collection);
    }
    ~Collection() { std::filesystem::remove_all(root); }
};

Collection& data() {
    static Collection shared;
    return shared;
}

void LoadFile(benchmark::State& state) {
    auto& d = data();
    for (auto _ : state) benchmark::DoNotOptimize(d.file.read());
}
BENCHMARK(LoadFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void JqCompact(benchmark::State& state) {
    auto& d = data();
    std::string command = "jq -c . " + d.file.url.string() + " > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("jq failed");
    }
}
// Real time matters here because jq works in a child process, whose CPU time is not counted as
// this one's. The figure includes starting the shell and jq.
BENCHMARK(JqCompact)->Unit(benchmark::kMillisecond)->UseRealTime();

// The list follows each keystroke: "h", "ha", … "harbou", over the index the manager keeps.
void SearchPerKeystroke(benchmark::State& state) {
    auto& d = data();
    BookmarkSearchIndex index(d.collection.bookmarks);
    const std::string query = "harbou";
    std::size_t length = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.search(query.substr(0, length)));
        // Runs through lengths 1 to 6 and wraps, as 6 % 6 + 1 = 1, so the reported time is an
        // average over the prefixes.
        length = length % query.size() + 1;
    }
}
BENCHMARK(SearchPerKeystroke)->Unit(benchmark::kMillisecond);

// The first keystroke of a collection also folds every bookmark once.
void SearchIndex(benchmark::State& state) {
    auto& d = data();
    for (auto _ : state) benchmark::DoNotOptimize(BookmarkSearchIndex(d.collection.bookmarks));
}
BENCHMARK(SearchIndex)->Unit(benchmark::kMillisecond);

void MenuTree(benchmark::State& state) {
    auto& d = data();
    for (auto _ : state) benchmark::DoNotOptimize(BookmarkMenuTree::make(d.collection.bookmarks));
}
BENCHMARK(MenuTree)->Unit(benchmark::kMillisecond);

void BarFitting(benchmark::State& state) {
    auto& d = data();
    // A fixed width per byte keeps font measuring out of the result; "café" is 5 bytes in UTF-8
    // and measures 32.5.
    auto measure = [](const std::string& title) { return 6.5 * static_cast<double>(title.size()); };
    for (auto _ : state) {
        // Built anew in each iteration, so the time covers making the entries as well as fitting
        // them.
        auto entries = BarEntry::entries(d.collection);
        benchmark::DoNotOptimize(BarEntry::fitting(entries, 1400, 2, 28, measure));
    }
}
BENCHMARK(BarFitting)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
