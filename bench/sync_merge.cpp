// Sync at launch: what a second machine wrote to its journals, read and merged into what is shown,
// beside reading the same data from Vesk's own files: 10,000 bookmarks in 300 folders
// (bookmarks.json), and with them 200,000 visits over 400 days (the history's day files).

#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <glib.h>

#include "core/base/identifiers.h"
#include "core/bookmarks/bookmark_file.h"
#include "core/history/history_archive.h"
#include "core/sync/bookmark_changes.h"
#include "core/sync/history_changes.h"
#include "core/sync/sync_journal.h"

namespace vesk {
namespace {

// Builds one data set in a temporary folder twice over: as journals written under the name
// BBBBBBB, and as plain files. Four benchmarks share that folder through `machines()`: two read
// the journals under the other name, AAAAAAA, and two read the files. Each goes through `measure`,
// which has the data made before timing and empties the result between iterations. None depends on
// another having run, since the first call of `machines()` builds everything.
constexpr int kVisits = 200'000;
constexpr int kDays = 400;

// Makes 500 visits (200,000 / 400) for one day. The page number runs on across days, so day 2
// starts at page 1000 and each visit has an address of its own, while sites repeat after 900 pages
// and titles after 3000.
std::vector<HistoryVisit> visitsOfDay(int day) {
    std::vector<HistoryVisit> visits;
    Date start = *parseISO8601("2025-06-01T00:00:00Z") + std::chrono::hours(24 * day);
    for (int index = 0; index < kVisits / kDays; ++index) {
        int page = day * (kVisits / kDays) + index;
        HistoryVisit visit;
        visit.id = newUUID();
        visit.url = "https://site" + std::to_string(page % 900) + ".example/article/" + std::to_string(page);
        visit.title = "An article on topic " + std::to_string(page % 3000);
        visit.textExcerpt = "The first lines of article " + std::to_string(page) +
                            ", as the page showed them: a paragraph or two of plain words kept for search.";
        // At 150 s apart, the last visit (index 499) comes 74,850 s after midnight UTC, at
        // 20:47:30, so a day's visits never run into the next day. The constructor relies on this
        // when it names a whole day's file by its first visit.
        visit.visitedAt = visit.lastVisitedAt = start + std::chrono::seconds(index * 150);
        visit.transition = VisitTransition::link;
        visits.push_back(std::move(visit));
    }
    return visits;
}

// Owns the folder on disk: the constructor fills it and the destructor removes it. `root` has to
// stay declared before `file`, because members are initialised in that order and `file` takes its
// path from `root`.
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
            // Folder number 0 means no path, so bookmarks 0, 300, 600 and so on lie outside the
            // folders. For i = 361 the number is 61, which gives area 2 and topic 61.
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

        // An ofstream does not create missing folders, so this comes before the day files are
        // written.
        std::filesystem::create_directories(history());
        SyncJournal visitJournal(root / "history", "BBBBBBB");
        for (int day = 0; day < kDays; ++day) {
            std::vector<HistoryVisit> visits = visitsOfDay(day);
            std::vector<SyncRecord> records;
            for (const HistoryVisit& visit : visits)
                records.push_back(visitRecord(visit, "BBBBBBB", 1'800'000'000'000));
            visitJournal.append(records);
            // The stream is a temporary, so each day's file is flushed and closed at the end of
            // this statement. `front()` needs a day with at least one visit.
            std::ofstream(history() / history_archive::fileName(visits.front().visitedAt))
                << history_archive::encode(visits);
        }
    }
    ~Machines() { std::filesystem::remove_all(root); }
    std::filesystem::path history() const { return root / "Own" / "history"; }
};

Machines& machines() {
    static Machines shared;
    return shared;
}

BookmarkCollection mergedBookmarks() {
    return bookmarksFromRecords(SyncJournal(machines().root / "bookmarks", "AAAAAAA").read().latest);
}

// Times `launch` filling what a launch keeps in memory; that is let go with the clock stopped, on both sides.
template <class Kept, class Launch>
void measure(benchmark::State& state, Launch launch) {
    machines();  // made before the clock starts
    Kept kept;
    for (auto _ : state) {
        launch(kept);
        benchmark::DoNotOptimize(&kept);
        state.PauseTiming();
        // Emptying matters for more than the clock: `ReadOwnFilesWithHistory` appends to `days`,
        // so a result left in place would grow by a full set of days each iteration.
        kept = {};
        state.ResumeTiming();
    }
}

void MergeSecondMachine(benchmark::State& state) {
    measure<BookmarkCollection>(state, [](BookmarkCollection& kept) { kept = mergedBookmarks(); });
}
BENCHMARK(MergeSecondMachine)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReadOwnFile(benchmark::State& state) {
    measure<BookmarkCollection>(state, [](BookmarkCollection& kept) { kept = machines().file.read(); });
}
BENCHMARK(ReadOwnFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The history's part of a launch: the journals read, what differs planned, every visit read for the store.
struct MergedLaunch {
    BookmarkCollection bookmarks;
    JournalState journals;
    MergedVisits done;
    SyncedVisits visits;
};

void MergeSecondMachineWithHistory(benchmark::State& state) {
    measure<MergedLaunch>(state, [](MergedLaunch& kept) {
        kept.bookmarks = mergedBookmarks();
        kept.journals = SyncJournal(machines().root / "history", "AAAAAAA").read();
        // `kept.done` is empty at the start of every iteration, because `measure` resets the whole
        // struct. `work` is local to the launch, so releasing it counts in the measured time.
        VisitWork work = plannedVisits(kept.journals.latest, kept.done, "AAAAAAA");
        kept.visits = syncedVisits(work.putting, work.removing);
    });
}
BENCHMARK(MergeSecondMachineWithHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

struct OwnLaunch {
    BookmarkCollection bookmarks;
    std::vector<std::vector<HistoryVisit>> days;
};

void ReadOwnFilesWithHistory(benchmark::State& state) {
    measure<OwnLaunch>(state, [](OwnLaunch& kept) {
        kept.bookmarks = machines().file.read();
        HistoryStore store{VeskLibrary(machines().root / "Own")};
        for (const std::string& name : store.archiveNames()) kept.days.push_back(store.records(name));
    });
}
BENCHMARK(ReadOwnFilesWithHistory)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
