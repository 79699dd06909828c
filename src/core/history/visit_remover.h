#pragma once
// Taking visits out of the day files (all of them, since or before a time, of a site, of an address,
// one visit, one local day) and out of the day summaries that name them. A day file that cannot be
// read or written is left as it was and named in the removal's problems. Runs on the store's thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/history/day_files.h"
#include "core/history/day_summaries.h"
#include "core/records/history_visit.h"
#include "core/wording/calendar.h"

namespace vesk {

struct HistoryRemoval {
    std::int64_t visits = 0;
    std::int64_t timelines = 0;
    std::vector<std::string> problems;  // "YYYY-MM-DD: reason" per day file left as it was
    std::set<std::string> ids;
};

class VisitRemover {
public:
    struct AddressRemoval {
        HistoryRemoval removal;
        std::vector<HistoryVisit> visits;
    };

    VisitRemover(DayFiles& files, DaySummaries& summaries) : files_(files), summaries_(summaries) {}

    // Also the files of years past 9999 or before 1, and every summary.
    HistoryRemoval removeAll();
    // The visits made or revisited from `since` on; all of them without it.
    HistoryRemoval removeSince(std::optional<Date> since, const Calendar& calendar);
    // The visits last made before `cutoff`, and the summaries of the days before it.
    HistoryRemoval removeBefore(Date cutoff, const Calendar& calendar);
    // The visits of the site's host and of the hosts below it.
    HistoryRemoval removeSite(const std::string& site);
    // The visits of the address, as it is normalised, and the visits taken out.
    AddressRemoval removeAddress(const std::string& address);
    // The one visit from its day file; nothing when that file does not hold it.
    AddressRemoval removeVisit(const HistoryVisit& visit);
    // The visits of the local day; its summary goes, and its neighbours lose those visits.
    HistoryRemoval removeDay(Date day, const Calendar& calendar);

private:
    using Removing = std::function<bool(const HistoryVisit&)>;

    // Rewrites the file without the visits `removing` picks, or deletes it when nothing is left;
    // answers their ids.
    std::set<std::string> filter(const std::string& name, const Removing& removing);
    // Filters one file and turns a failure into a problem line.
    void filterInto(HistoryRemoval& removal, const std::string& name, const Removing& removing);
    // Whether the file may hold the lower-case text: a file that cannot be read may.
    bool mentions(const std::string& name, const std::string& needle);
    // Deletes the file, first taking the ids of the visits it held.
    void removeFile(const std::string& name, std::set<std::string>& ids);

    DayFiles& files_;
    DaySummaries& summaries_;
};

}  // namespace vesk
