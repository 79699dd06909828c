#pragma once
// The one import run of the application: lists the other browsers' profiles, imports the bookmarks
// and history of one of them at a time with progress, and words the outcome. Other browsers' files are
// read on the serial queues "Vesk.import.read" (the history's copy and batches), "Vesk.import.count"
// (the count of its rows) and "Vesk.import.bookmarks", and batches are cut on "Vesk.import.prepare";
// the model itself lives on the main loop.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/serial_queue.h"
#include "core/import/bookmark_import.h"
#include "core/import/import_discovery.h"
#include "core/wording/calendar.h"

namespace vesk {

class BrowserSession;
class HistoryModel;
class HistoryImportReader;
struct HistoryImportBatch;

struct ImportKinds {
    int rawValue = 0;

    static constexpr ImportKinds bookmarks() { return {1}; }
    static constexpr ImportKinds history() { return {2}; }
    static constexpr ImportKinds all() { return {3}; }
    // What a source holds: bookmarks with a bookmark file, history with a history file.
    static ImportKinds offered(const ImportSource& source);
    // "Bookmarks and history", "Bookmarks", "History" or "Nothing to import".
    std::string contentsLine() const;

    constexpr bool empty() const { return rawValue == 0; }
    constexpr bool contains(ImportKinds kinds) const { return (rawValue & kinds.rawValue) == kinds.rawValue; }
    constexpr ImportKinds operator|(ImportKinds other) const { return {rawValue | other.rawValue}; }
    constexpr ImportKinds operator&(ImportKinds other) const { return {rawValue & other.rawValue}; }
    bool operator==(const ImportKinds&) const = default;
};

struct ImportDayCount {
    Date day;               // start of a local day
    std::int64_t read = 0;  // visits the reader returned, excluded sites not among them
    std::int64_t added = 0;
    bool operator==(const ImportDayCount&) const = default;
};

struct ImportProgress {
    enum class Step { bookmarks, preparingHistory, history };

    ImportSource source;
    ImportKinds kinds;
    Step step = Step::bookmarks;
    std::int64_t bookmarksAdded = 0;
    std::optional<std::int64_t> visitsTotal;  // once the history database is open
    std::int64_t visitsRead = 0;
    std::int64_t visitsAdded = 0;
    std::vector<ImportDayCount> days;

    // "Reading Google Chrome history: 1,200 of 5,000 visits, 3 days."
    std::string status() const;
    // visitsRead of visitsTotal, at most 1; full when the total is 0; none while the total is unknown.
    std::optional<double> fraction() const;
    bool operator==(const ImportProgress&) const = default;
};

struct ImportResult {
    ImportSource source;
    ImportKinds kinds;
    BookmarkImportCount bookmarks;
    std::int64_t visitsRead = 0;  // excluded sites included
    std::int64_t visitsAdded = 0;
    std::int64_t visitsAlreadyImported = 0;
    std::int64_t visitsFolded = 0;
    std::int64_t visitsSkipped = 0;  // refused by the store, plus excluded sites
    std::vector<ImportDayCount> days;
    bool cancelled = false;
    std::optional<std::string> failure;
    std::vector<std::string> problems;

    std::int64_t daysAdded() const;
    // "Imported 3 bookmarks and 4 visits over 2 days from Google Chrome."
    std::string summary() const;
    bool operator==(const ImportResult&) const = default;
};

class BrowserImporter {
public:
    using Clock = std::function<Date()>;

    static constexpr std::int64_t kBookmarkFileLimit = 64 << 20;

    // `copiesFolder` holds the private copies of history databases ("ImportCopies" in the support folder).
    BrowserImporter(std::shared_ptr<BrowserSession> session, HistoryModel& history, ImportLocations locations,
                    std::string copiesFolder, Calendar calendar, Clock now = [] { return vesk::now(); });
    ~BrowserImporter();
    BrowserImporter(const BrowserImporter&) = delete;
    BrowserImporter& operator=(const BrowserImporter&) = delete;

    Published<std::vector<ImportSource>> sources;
    Published<bool> isDiscovering{false};
    Published<std::optional<ImportProgress>> progress;  // while an import runs
    Published<std::optional<ImportResult>> lastResult;

    // Most visits per history batch.
    int batchLimit = 20000;

    // Discovers the sources again on the read queue; `done` runs once `sources` holds the new list.
    void refresh(std::function<void()> done = {});
    // Starts importing `kinds` narrowed to what the source holds; false, changing nothing, while an
    // import runs, for a source that is not ready, or when nothing is left to import.
    bool start(const ImportSource& source, ImportKinds kinds);
    // An import runs; it is set and cleared together with `progress`.
    bool isRunning() const { return run_ != nullptr; }
    // Ends the running import as stopped at its next check; what was stored stays.
    void stop();
    // At quit: stops the run for good, closes its reader and waits for the read queue. Nothing of
    // the run is published afterwards.
    void shutdown();

    // The sentence for an error that ended the `phase` (bookmarks or history) of a run; its
    // reason, if any, goes to `problems`.
    static std::string failureMessage(const std::exception_ptr& error, const ImportSource& source, ImportKinds phase,
                                      std::vector<std::string>& problems);

private:
    struct Run;
    struct ReadBatch;
    struct DayBatches;

    // Whole days of the reader while they fit its batch limit together, so small days share a batch.
    static ReadBatch readNext(DayBatches& reading, const Calendar& calendar);

    void importBookmarks(const std::shared_ptr<Run>& run);
    // Copies and opens the history on the read queue while the bookmarks are read on their own.
    void openHistory(const std::shared_ptr<Run>& run);
    // Counts the history's rows on the count queue while its batches are read.
    void countHistory(const std::shared_ptr<Run>& run);
    // Once the bookmarks are in and the rows counted: the total, and the step of reading.
    void showTotal(const std::shared_ptr<Run>& run);
    // After the bookmarks: reads the history once it is open.
    void importHistory(const std::shared_ptr<Run>& run);
    void readHistory(const std::shared_ptr<Run>& run);
    void readBatch(const std::shared_ptr<Run>& run);
    void prepareBatch(const std::shared_ptr<Run>& run, const std::shared_ptr<ReadBatch>& batch);
    void storeBatch(const std::shared_ptr<Run>& run, const std::shared_ptr<ReadBatch>& batch);
    // Reads while fewer than three batches are with the store; ends the run once reading and storing are over.
    void continueHistory(const std::shared_ptr<Run>& run);
    void record(const HistoryImportBatch& batch, std::int64_t read, std::int64_t excluded,
                const std::vector<std::pair<Date, std::int64_t>>& days);
    void fail(const std::shared_ptr<Run>& run, const std::exception_ptr& error, ImportKinds phase);
    void finish(const std::shared_ptr<Run>& run);
    // Whether `run` is still the current one and should go on.
    bool goesOn(const std::shared_ptr<Run>& run);

    std::shared_ptr<BrowserSession> session_;
    HistoryModel& history_;
    ImportLocations locations_;
    std::string copiesFolder_;
    Calendar calendar_;
    Clock now_;
    std::shared_ptr<Run> run_;
    std::optional<ImportResult> running_;
    bool shutDown_ = false;
    SerialQueue bookmarkQueue_{"Vesk.import.bookmarks"};
    SerialQueue countQueue_{"Vesk.import.count"};
    SerialQueue prepareQueue_{"Vesk.import.prepare"};
    SerialQueue queue_{"Vesk.import.read"};  // last: its jobs finish before the rest goes
    Lifetime life_;
};

}  // namespace vesk
