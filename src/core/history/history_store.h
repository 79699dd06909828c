#pragma once
// The owner of the library's history folder: records visits (folding a quick revisit into the
// line before), marks sensitive sites, adds foreground time, reads days and merges synced visits;
// its parts cache the day files (DayFiles), search them (DayFileSearch), import (VisitImport),
// remove (VisitRemover) and keep the day summaries (DaySummaries). Operations block; the model runs
// them on `queue()`, one at a time, in order.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/serial_queue.h"
#include "core/history/address_feed.h"
#include "core/history/day_file_search.h"
#include "core/history/day_files.h"
#include "core/history/day_summaries.h"
#include "core/history/day_summary.h"
#include "core/history/history_archive.h"
#include "core/history/history_store_common.h"
#include "core/history/visit_import.h"
#include "core/history/visit_remover.h"
#include "core/library/vesk_library.h"
#include "core/site/site_origin.h"
#include "core/wording/calendar.h"

namespace vesk {

struct HistoryDay {
    Date day;  // start of a local day
    std::int64_t visitCount = 0;
    bool operator==(const HistoryDay&) const = default;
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
    using AddressRemoval = VisitRemover::AddressRemoval;

    static constexpr double kFoldWindow = history_store_common::kFoldWindow;
    static constexpr std::size_t kCachedFiles = DayFiles::kCachedFiles;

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
    std::vector<std::string> archiveNames(bool (*named)(std::string_view) = history_archive::isFileName) {
        return files_.names(named);
    }
    // One file's visits without filling the cache; throws invalidArchiveName for other names.
    std::vector<HistoryVisit> records(const std::string& name) { return files_.records(name); }

    // The hosts of the visits made or revisited from `since` on.
    std::set<std::string> hostsVisitedSince(Date since);

    // Searching.
    std::vector<HistoryVisit> lexicalSearch(const std::string& query, int limit, const Cancelled& cancelled = {});
    std::vector<AddressIndexRow> addressRows(const Cancelled& cancelled = {});

    // Removal.
    HistoryRemoval removeVisits(std::optional<Date> since, const Calendar& calendar);
    HistoryRemoval removeVisitsBefore(Date cutoff, const Calendar& calendar);
    HistoryRemoval removeVisits(const std::string& site);
    AddressRemoval removeVisitsOfAddress(const std::string& address);
    // The one visit from its day file; nothing when that file does not hold it.
    AddressRemoval removeVisit(const HistoryVisit& visit);
    void restoreVisits(const std::vector<HistoryVisit>& visits);
    // Rewrites only the day files the batch changes; answers the visits it took out.
    HistoryRemoval mergeSynced(SyncedVisits visits);
    HistoryRemoval removeDay(Date day, const Calendar& calendar);
    HistoryRemoval removeAll() { return remover_.removeAll(); }

    // Day summaries (index/days/<local day>.json).
    std::optional<DaySummary> daySummary(Date day, const Calendar& calendar);
    void saveDaySummary(const DaySummary& summary);
    // Saves a timeline part with the headline stored now, so a headline written meanwhile stays.
    void saveTimelinePart(DaySummary summary);
    // Puts the headline into the day's summary when its stored episodes still have the headline's
    // signature; false when there is no readable summary or the episodes changed.
    bool saveHeadline(Date day, const Calendar& calendar, const DayHeadline& headline);
    std::vector<std::string> timelineKeys() { return summaries_.keys(); }
    int pruneTimelines(const std::set<std::string>& removing, const DaySummaries::Where& where) {
        return summaries_.prune(removing, where);
    }
    int deleteTimelines(const DaySummaries::Where& where) { return summaries_.remove(where); }

    // Import.
    HistoryImportBatch importVisits(const std::vector<ImportedVisit>& visits, const std::string& source,
                                    const Calendar& calendar);
    HistoryImportBatch importVisits(PreparedImport prepared, const std::string& source, const Calendar& calendar);
    static PreparedImport prepareImport(const std::vector<ImportedVisit>& visits) {
        return VisitImport::prepare(visits);
    }
    // The same, taking the addresses and titles that need no cut instead of copying them.
    static PreparedImport prepareImport(std::vector<ImportedVisit>&& visits) {
        return VisitImport::prepare(std::move(visits));
    }

    // The address as it is stored: no user or password, and for a sensitive page no query or fragment.
    static std::string storedAddress(const std::string& url, bool sensitive);
    static std::map<std::string, std::size_t> latestRows(const std::vector<HistoryVisit>& visits) {
        return DayFiles::latestRows(visits);
    }

private:
    // Rewrites a day file with `edit` applied to each visit (true when it changed one); returns the changed visits.
    std::vector<HistoryVisit> editFile(const std::string& name, bool addressesChange,
                                       const std::function<bool(HistoryVisit&)>& edit);
    // One day file of a synced batch; true when it changed.
    bool mergeSyncedDay(const std::string& name, std::vector<HistoryVisit> putting,
                        const std::set<std::string>& removing, std::set<std::string>& removed);

    VeskLibrary library_;
    bool prepared_ = false;
    DayFiles files_{folder(), onDamagedFile};
    DaySummaries summaries_{library_.root() / "index" / "days"};
    DayFileSearch search_{files_};
    VisitImport import_{files_};
    VisitRemover remover_{files_, summaries_};
    SerialQueue queue_{"history store"};
};

}  // namespace vesk
