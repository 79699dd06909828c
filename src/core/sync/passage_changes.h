#pragma once
// The kept passages as synced records: "passage/<id>" with the passage's line. Passages of
// sensitive pages stay in this machine's withheld folder and never sync.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/memory/kept_passages_model.h"
#include "core/sync/synced_store.h"

namespace vesk {

// The changes that turn `known` into `passages`; with `deleting`, deletions for the synced ones gone.
std::vector<SyncRecord> passageChanges(const SyncedRecords& known, const std::vector<KeptPassage>& passages,
                                       bool deleting, const std::string& device, std::int64_t at);

// What `merged` asks of `passages`: those to write (new or changed) and the ids of those deleted.
struct PassageWork {
    std::vector<KeptPassage> putting;
    std::set<std::string> removing;
};
PassageWork passageWork(const SyncedRecords& merged, const std::vector<KeptPassage>& passages);

// The passages as the store "passages"; nothing is compared or applied before `model` loaded them.
std::unique_ptr<SyncedStore> passageSyncStore(KeptPassagesModel& model);

}  // namespace vesk
