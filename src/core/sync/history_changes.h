#pragma once
// History as synced records: "visit/<UTC day>/<id>" with the visit as its day file keeps it, and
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

// A visit key as last merged here: the record that decides it, and whether it is held.
struct MergedVisit {
    std::int64_t at = 0;
    std::size_t device = 0;  // the hash of the record's device
    bool held = false;
    bool operator==(const MergedVisit&) const = default;
};
using MergedVisits = std::unordered_map<std::string, MergedVisit>;

// The visit keys to write and to take out so that history holds what `merged` says, beside what
// `done` says the earlier merges left; `done` then says it holds them. What this machine recorded
// itself is held already and needs no writing.
struct VisitWork {
    std::vector<std::string> putting;
    std::vector<std::string> removing;
};
VisitWork plannedVisits(const SyncedRecords& merged, MergedVisits& done, const std::string& device);

// The visits of the keys, read from `merged`; a record that does not read as a visit is left out.
SyncedVisits syncedVisits(const SyncedRecords& merged, std::span<const std::string> putting,
                          std::span<const std::string> removing);

// History as the store "history", merged into `model` a batch at a time.
std::unique_ptr<SyncedStore> historySyncStore(HistoryModel& model, std::string device);

}  // namespace vesk
