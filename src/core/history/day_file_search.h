#pragma once
// Reading across all the day files: the best visits for a few words, searched in several files side
// by side, and every visit's address row for the address index. Runs on the store's thread.

#include <string>
#include <vector>

#include "core/base/work_pool.h"
#include "core/history/address_feed.h"
#include "core/history/day_files.h"

namespace vesk {

class DayFileSearch {
public:
    using Cancelled = history_archive::Cancelled;

    explicit DayFileSearch(DayFiles& files) : files_(files) {}

    // Up to `limit` visits by score, then the latest first; throws HistoryCancelled once `cancelled` says so.
    std::vector<HistoryVisit> words(const std::string& query, int limit, const Cancelled& cancelled = {});
    // Rows a write left are handed over as they are; a file that cannot be read gives none.
    std::vector<AddressIndexRow> addressRows(const Cancelled& cancelled = {});

private:
    DayFiles& files_;
    WorkPool pool_{WorkPool::fittingHelpers(3)};  // splits a word search over the day files
};

}  // namespace vesk
