#pragma once
// History as synced records: "visit/<UTC day>/<id>" with the visit's line as its day file keeps it
// (a string, so that a merge reads it as the store reads its own files), and
// "clear/<id>" for each removal of a day, a time on or a site, one record however many visits it
// takes. A visit is added once and changes only when revisited or marked sensitive, so records
// are made as the history model tells of its changes, never by comparing the whole history.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/history/history_model.h"
#include "core/sync/synced_store.h"

namespace vesk {

SyncRecord visitRecord(const HistoryVisit& visit, const std::string& device, std::int64_t at);
SyncRecord visitRemoval(const HistoryVisit& visit, const std::string& device, std::int64_t at);
// Nothing for old history removed by this machine's own keeping setting, which stays this machine's.
std::optional<SyncRecord> purgeRecord(const HistoryPurge& purge, const std::string& device, std::int64_t at);

// A visit as last merged here: the record that decided it, and whether it is held. By the place of
// its record among the merged ones, which stays while the sync runs.
struct MergedVisit {
    std::int64_t at = 0;
    std::size_t device = 0;  // the hash of the record's device
    bool held = false;
    bool operator==(const MergedVisit&) const = default;
};
using MergedVisits = std::unordered_map<const SyncRecord*, MergedVisit>;

// The visits to write and to take out so that history holds what `merged` says, beside what `done`
// says the earlier merges left; `done` then says it holds them. What this machine recorded itself
// is held already and needs no writing.
struct VisitWork {
    std::vector<const SyncRecord*> putting;
    std::vector<const SyncRecord*> removing;
};
VisitWork plannedVisits(const SyncedRecords& merged, MergedVisits& done, const std::string& device);

// The visits of the records as the history store takes them; a record that does not read as a
// visit of the day and id its key names is left out.
SyncedVisits syncedVisits(std::span<const SyncRecord* const> putting, std::span<const SyncRecord* const> removing);

// History as the store "history", merged into `model` a batch at a time.
std::unique_ptr<SyncedStore> historySyncStore(HistoryModel& model, std::string device);

}  // namespace vesk
