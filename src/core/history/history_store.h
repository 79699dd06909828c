#pragma once
// The owner of the library's history folder: records visits (folding a quick revisit into the
// line before), marks sensitive sites, adds foreground time, reads days, searches words, removes
// and imports. Operations block; the model runs them on `queue()`, one at a time, in order.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/serial_queue.h"
#include "core/base/work_pool.h"
#include "core/history/address_feed.h"
#include "core/history/day_summary.h"
#include "core/history/history_archive.h"
#include "core/library/vesk_library.h"
#include "core/site/site_origin.h"
#include "core/wording/calendar.h"

namespace vesk {

struct HistoryDay {
    Date day;  // start of a local day
    std::int64_t visitCount = 0;
    bool operator==(const HistoryDay&) const = default;
};

struct HistoryRemoval {
    std::int64_t visits = 0;
    std::int64_t timelines = 0;
    std::vector<std::string> problems;  // "YYYY-MM-DD: reason" per day file left as it was
    std::set<std::string> ids;
};

struct ImportedVisit {
    std::string url;
    std::string title;
    Date visitedAt;
    std::optional<VisitTransition> transition;
};

// Imported visits checked, cut and grouped as the store keeps them, each with its normalised address:
// made by `HistoryStore::prepareImport`, which touches no file, so any thread may make it.
class PreparedImport {
    friend class HistoryStore;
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

// Visits another machine added, changed or removed, merged here as one batch.
struct SyncedVisits {
    std::vector<HistoryVisit> putting;                      // each over the visit of its id in its day file
    std::map<std::string, std::set<std::string>> removing;  // ids by day file name
};

class HistoryStore {
public:
    struct Visit {
        std::string url;
        std::string title;
        std::string text;
        Date visitedAt;
        std::optional<std::string> tabID;
        std::optional<std::string> openerTabID;
        std::optional<VisitTransition> transition;
        bool sensitive = false;
    };
    struct Foreground {
        Date visitedAt;
        std::int64_t seconds = 0;
    };
    using Cancelled = history_archive::Cancelled;

    static constexpr double kFoldWindow = 1800;
    static constexpr std::size_t kCachedFiles = 4;

    explicit HistoryStore(VeskLibrary library);

    SerialQueue& queue() { return queue_; }
    const VeskLibrary& library() const { return library_; }
    std::filesystem::path folder() const { return library_.root() / "history"; }

    // Told once per file and run about a day file with unusable lines, on the store's thread.
    std::function<void(const std::string& message)> onDamagedFile;

    // Recording.
    HistoryVisit append(const Visit& visit);
    std::vector<HistoryVisit> markSensitive(const SiteOrigin& origin, Date since, Date until);
    std::vector<HistoryVisit> addForeground(const std::map<std::string, Foreground>& entries);

    // Reading.
    void prepare();
    std::vector<HistoryVisit> visits(Date day, const Calendar& calendar);
    std::map<std::string, HistoryVisit> visits(const std::set<std::string>& ids, const Cancelled& cancelled = {});
    std::vector<HistoryDay> storedDays(const Calendar& calendar, const Cancelled& cancelled = {});
    // The day files by name; `named` picks them.
    std::vector<std::string> archiveNames(bool (*named)(std::string_view) = history_archive::isFileName);
    // One file's visits without filling the cache; throws invalidArchiveName for other names.
    std::vector<HistoryVisit> records(const std::string& name);

    // The hosts of the visits made or revisited from `since` on.
    std::set<std::string> hostsVisitedSince(Date since);

    // Searching.
    std::vector<HistoryVisit> lexicalSearch(const std::string& query, int limit, const Cancelled& cancelled = {});
    std::vector<AddressIndexRow> addressRows(const Cancelled& cancelled = {});

    // Removal.
    HistoryRemoval removeVisits(std::optional<Date> since, const Calendar& calendar);
    HistoryRemoval removeVisitsBefore(Date cutoff, const Calendar& calendar);
    HistoryRemoval removeVisits(const std::string& site);
    struct AddressRemoval {
        HistoryRemoval removal;
        std::vector<HistoryVisit> visits;
    };
    AddressRemoval removeVisitsOfAddress(const std::string& address);
    // The one visit from its day file; nothing when that file does not hold it.
    AddressRemoval removeVisit(const HistoryVisit& visit);
    void restoreVisits(const std::vector<HistoryVisit>& visits);
    // Rewrites only the day files the batch changes; answers the visits it took out.
    HistoryRemoval mergeSynced(SyncedVisits visits);
    HistoryRemoval removeDay(Date day, const Calendar& calendar);
    HistoryRemoval removeAll();

    // Day summaries (index/days/<local day>.json).
    std::optional<DaySummary> daySummary(Date day, const Calendar& calendar);
    void saveDaySummary(const DaySummary& summary);
    // Saves a timeline part with the headline stored now, so a headline written meanwhile stays.
    void saveTimelinePart(DaySummary summary);
    // Puts the headline into the day's summary when its stored episodes still have the headline's
    // signature; false when there is no readable summary or the episodes changed.
    bool saveHeadline(Date day, const Calendar& calendar, const DayHeadline& headline);
    std::vector<std::string> timelineKeys();
    int pruneTimelines(const std::set<std::string>& removing, const std::function<bool(const std::string&)>& where);
    int deleteTimelines(const std::function<bool(const std::string&)>& where);

    // Import.
    HistoryImportBatch importVisits(const std::vector<ImportedVisit>& visits, const std::string& source,
                                    const Calendar& calendar);
    HistoryImportBatch importVisits(PreparedImport prepared, const std::string& source, const Calendar& calendar);
    static PreparedImport prepareImport(const std::vector<ImportedVisit>& visits);
    // The same, taking the addresses and titles that need no cut instead of copying them.
    static PreparedImport prepareImport(std::vector<ImportedVisit>&& visits);

    // The address as it is stored: no user or password, and for a sensitive page no query or fragment.
    static std::string storedAddress(const std::string& url, bool sensitive);
    static std::map<std::string, std::size_t> latestRows(const std::vector<HistoryVisit>& visits);

private:
    template <class Visits>
    static PreparedImport prepared(Visits& visits);
    struct Stamp {
        std::int64_t size = 0;
        std::int64_t modifiedNanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Shard {
        std::vector<HistoryVisit> visits;
        std::vector<SkippedLine> skipped;
        std::optional<Stamp> stamp;
        std::optional<std::map<std::string, std::size_t>> latest;
    };
    struct DayCounts {
        Calendar calendar;
        Stamp stamp;
        std::map<Date, std::int64_t> counts;
    };
    // A written file's address rows, handed to the next `addressRows` instead of reading the file back.
    struct WrittenRows {
        Stamp stamp;
        std::vector<AddressIndexRow> rows;
    };

    std::filesystem::path path(const std::string& name) const { return folder() / name; }
    std::filesystem::path summaryPath(const std::string& key) const { return library_.root() / "index" / "days" / (key + ".json"); }
    std::optional<Stamp> stamp(const std::string& name) const;
    Shard& loadShard(const std::string& name, bool indexed);
    Shard readShard(const std::string& name, const std::optional<Stamp>& current);
    const Shard* cached(const std::string& name, const std::optional<Stamp>& current) const;
    void store(Shard shard, const std::string& name);
    void use(const std::string& name);
    void forget(const std::string& name);
    void appendLine(const HistoryVisit& visit, const std::string& name);
    void rewrite(Shard& shard, const std::string& name);
    // Rewrites a day file with `edit` applied to each visit (true when it changed one); returns the changed visits.
    std::vector<HistoryVisit> editFile(const std::string& name, bool addressesChange,
                                       const std::function<bool(HistoryVisit&)>& edit);
    void report(const std::string& name, const std::vector<SkippedLine>& skipped);

    std::set<std::string> filterArchive(const std::string& name, const std::function<bool(const HistoryVisit&)>& removing);
    void deleteArchive(const std::string& name);
    // Filters one file and turns a failure into a problem line.
    void filterInto(HistoryRemoval& removal, const std::string& name,
                    const std::function<bool(const HistoryVisit&)>& removing);
    // A day file with imported visits merged in memory, waiting to be written.
    struct MergedDay {
        std::string name;
        Shard shard;
        bool changed = false;
        std::int64_t folds = 0;
        std::int64_t alreadyImported = 0;
        std::map<Date, std::int64_t> added;
        std::vector<AddressIndexRow> rows;
        std::exception_ptr failure;
    };
    MergedDay takeShard(const std::string& name);
    // Touches nothing but `day`, so the days of a batch merge side by side.
    static void mergeImported(MergedDay& day, std::vector<PreparedImport::Visit> visits, const std::string& source,
                              const Calendar& calendar);
    void writeMerged(MergedDay& day) const;
    void keepMerged(MergedDay day, DayLookup& days, HistoryImportBatch& result);
    // One day file of a synced batch; true when it changed.
    bool mergeSyncedDay(const std::string& name, std::vector<HistoryVisit> putting,
                        const std::set<std::string>& removing, std::set<std::string>& removed);
    bool mentions(const std::string& name, const std::string& needle);
    std::map<Date, std::int64_t> countDays(const std::vector<HistoryVisit>& visits, const Calendar& calendar) const;

    VeskLibrary library_;
    bool prepared_ = false;
    std::map<std::string, Shard> shards_;
    std::vector<std::string> shardUse_;
    std::map<std::string, DayCounts> dayCounts_;
    std::map<std::string, WrittenRows> writtenRows_;
    std::set<std::string> reported_;
    WorkPool pool_{WorkPool::fittingHelpers(3)};  // splits a word search over the day files
    SerialQueue queue_{"history store"};
};

}  // namespace vesk
