#pragma once
// Reads the visits of another browser's history database from a private copy, oldest first, in
// batches that never span two UTC days.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/history/history_store.h"
#include "core/import/database_snapshot.h"

namespace vesk {

class SQLiteDatabase;
class SQLiteStatement;

class HistoryImportReader {
public:
    using ExclusionTest = std::function<bool(const std::string& url)>;

    using Stopped = DatabaseSnapshot::Stopped;

    // When the rows are counted: while opening, or apart by `countApart` so batches need not wait.
    enum class Counting { atOpening, apart };

    // Sweeps stale copies in `copiesFolder`, copies `file` there and prepares the reading. Throws the
    // copy's error unchanged, ImportError::unreadableHistory when the copy cannot be read as history.
    // Once `stopped` answers true the copy, the count and the batch under way end early with an error.
    static std::unique_ptr<HistoryImportReader> chromium(const std::string& file, const std::string& copiesFolder,
                                                         std::optional<Date> since, int batchLimit,
                                                         ExclusionTest isExcluded, Stopped stopped = {},
                                                         Counting counting = Counting::atOpening);
    static std::unique_ptr<HistoryImportReader> firefox(const std::string& file, const std::string& copiesFolder,
                                                        std::optional<Date> since, int batchLimit,
                                                        ExclusionTest isExcluded, Stopped stopped = {},
                                                        Counting counting = Counting::atOpening);

    ~HistoryImportReader();
    HistoryImportReader(const HistoryImportReader&) = delete;
    HistoryImportReader& operator=(const HistoryImportReader&) = delete;

    // The next visits of one UTC day; nothing once the reading is over or closed. Throws SQLiteError.
    std::optional<std::vector<ImportedVisit>> nextBatch();
    // Releases the connection and removes the copy; safe to call again.
    void close();

    // Rows the reading goes through, counted before exclusions and undecodable rows are dropped;
    // 0 with Counting::apart.
    std::int64_t total() const { return total_; }
    // The same count on a connection of its own to the copy, so another thread may run it while
    // batches are read, until `close()`; it ends early with an error once `stopped` answers true.
    // Throws ImportError::unreadableHistory.
    std::int64_t countApart(const Stopped& stopped) const;
    int batchLimit() const { return batchLimit_; }
    // Visits dropped so far because their site is excluded.
    std::int64_t excluded() const { return excluded_; }

    // A Chromium page-transition value.
    static std::optional<VisitTransition> chromiumTransition(std::int64_t value);
    // A Firefox visit type.
    static std::optional<VisitTransition> firefoxTransition(std::int64_t value);

    using Decoder = std::function<std::optional<ImportedVisit>(SQLiteStatement&)>;
    struct Prepared {
        std::unique_ptr<SQLiteStatement> statement;
        std::int64_t total = 0;
        Decoder decode;
        // The count's statement and its first visit time.
        std::string count;
        std::int64_t from = 0;
    };

private:
    using Preparation = std::function<Prepared(SQLiteDatabase&)>;
    static std::unique_ptr<HistoryImportReader> open(const std::string& file, const std::string& copiesFolder,
                                                     int batchLimit, ExclusionTest isExcluded, Stopped stopped,
                                                     const Preparation& prepare);
    HistoryImportReader(DatabaseSnapshot snapshot, std::shared_ptr<SQLiteDatabase> database, Prepared prepared,
                        int batchLimit, ExclusionTest isExcluded, std::unique_ptr<Stopped> stopped);

    DatabaseSnapshot snapshot_;
    // Asked by SQLite as it works; kept where the connection's progress handler finds it.
    std::unique_ptr<Stopped> stopped_;
    std::shared_ptr<SQLiteDatabase> database_;
    std::unique_ptr<SQLiteStatement> statement_;
    Decoder decode_;
    std::string count_;
    std::int64_t from_;
    ExclusionTest isExcluded_;
    std::int64_t total_;
    int batchLimit_;
    std::int64_t excluded_ = 0;
    std::optional<ImportedVisit> heldBack_;
};

}  // namespace vesk
