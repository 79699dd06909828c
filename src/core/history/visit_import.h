#pragma once
// Imported visits brought into the day files: checked, cut and grouped by day file on
// any thread, then merged into each day (a visit stored already is passed over, a quick revisit
// folds into the one before) and written, several days side by side. Runs on the store's thread.

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/history/address_feed.h"
#include "core/history/day_files.h"
#include "core/records/history_visit.h"
#include "core/wording/calendar.h"

namespace vesk {

struct ImportedVisit {
    std::string url;
    std::string title;
    Date visitedAt;
    std::optional<VisitTransition> transition;
};

// Imported visits checked, cut and grouped as the store keeps them, each with its normalised address:
// made by `VisitImport::prepare`, which touches no file, so any thread may make it.
class PreparedImport {
    friend class VisitImport;
    struct Visit {
        ImportedVisit visit;
        std::string key;
    };
    std::map<std::string, std::vector<Visit>> days;  // by day file name
    std::int64_t skipped = 0;
};

struct HistoryImportBatch {
    std::int64_t added = 0;
    std::int64_t folded = 0;
    std::int64_t alreadyImported = 0;
    std::int64_t skipped = 0;
    std::map<Date, std::int64_t> days;  // visits added per local day
    std::vector<std::string> problems;
    bool operator==(const HistoryImportBatch&) const = default;
};

class VisitImport {
public:
    explicit VisitImport(DayFiles& files) : files_(files) {}

    static PreparedImport prepare(const std::vector<ImportedVisit>& visits);
    // The same, taking the addresses and titles that need no cut instead of copying them.
    static PreparedImport prepare(std::vector<ImportedVisit>&& visits);
    // A day that cannot be read or written is a problem line and keeps its file as it was.
    HistoryImportBatch merge(PreparedImport prepared, const std::string& source, const Calendar& calendar);

private:
    // A day file with imported visits merged in memory, waiting to be written.
    struct MergedDay {
        std::string name;
        DayFiles::Shard shard;
        bool changed = false;
        std::int64_t folds = 0;
        std::int64_t alreadyImported = 0;
        std::map<Date, std::int64_t> added;
        std::vector<AddressIndexRow> rows;
        std::exception_ptr failure;
    };

    template <class Visits>
    static PreparedImport prepared(Visits& visits);
    // Touches nothing but `day`, so the days of a batch merge side by side.
    static void mergeDay(MergedDay& day, std::vector<PreparedImport::Visit> visits, const std::string& source,
                         const Calendar& calendar);
    void write(MergedDay& day) const;
    void keep(MergedDay day, DayLookup& days, HistoryImportBatch& result);

    DayFiles& files_;
};

}  // namespace vesk
