// Sync at launch: 10,000 bookmarks in 300 folders that a second machine wrote to its journal,
// read and merged into the collection shown, beside reading the same bookmarks from bookmarks.json.

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <glib.h>

#include "core/base/identifiers.h"
#include "core/bookmarks/bookmark_file.h"
#include "core/sync/bookmark_changes.h"
#include "core/sync/sync_journal.h"

namespace vesk {
namespace {

struct Machines {
    std::filesystem::path root;
    BookmarkFile file;

    Machines()
        : root(std::filesystem::path(g_get_tmp_dir()) / ("vesk-bench-sync-" + newUUID())),
          file{root / "bookmarks.json"} {
        BookmarkCollection collection;
        for (int i = 0; i < 10000; ++i) {
            int folder = i % 300;
            std::optional<std::string> path;
            if (folder > 0)
                path = "Area " + std::to_string(folder / 30) + kFolderSeparator + "topic " + std::to_string(folder);
            collection.bookmarks.push_back(
                {newUUID(), "notes on page " + std::to_string(i),
                 "https://site" + std::to_string(i % 700) + ".example/page/" + std::to_string(i), path, std::nullopt,
                 now(), std::nullopt});
        }
        file.write(collection);
        SyncJournal(root / "bookmarks", "BBBBBBB")
            .append(bookmarkChanges({}, collection, "BBBBBBB", 1'800'000'000'000));
    }
    ~Machines() { std::filesystem::remove_all(root); }
};

Machines& machines() {
    static Machines shared;
    return shared;
}

void MergeSecondMachine(benchmark::State& state) {
    SyncJournal journal(machines().root / "bookmarks", "AAAAAAA");
    for (auto _ : state) benchmark::DoNotOptimize(bookmarksFromRecords(journal.read().latest));
}
BENCHMARK(MergeSecondMachine)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReadOwnFile(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(machines().file.read());
}
BENCHMARK(ReadOwnFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
