#pragma once
// One store of the Library as the synced folder carries it: the records it holds, and how merged
// records become what it holds. Its journals are the folder `name()` of the synced folder.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <sigc++/signal.h>

#include "core/sync/sync_record.h"

namespace vesk {

using SyncedRecords = std::unordered_map<std::string, SyncRecord>;

class SyncedStore {
public:
    virtual ~SyncedStore() = default;

    virtual std::string name() const = 0;
    // The changes that turn `known` (the merged records last applied) into what the store holds
    // now: new and changed records, and deletions for those gone.
    virtual std::vector<SyncRecord> changes(const SyncedRecords& known, const std::string& device,
                                            std::int64_t at) const = 0;
    // When this machine joins: the changes that add what the store holds to `merged`, deleting nothing.
    virtual std::vector<SyncRecord> joining(const SyncedRecords& merged, const std::string& device,
                                            std::int64_t at) const = 0;
    // Whether the store already holds what `merged` says.
    virtual bool holds(const SyncedRecords& merged) const = 0;
    // `merged` keeps each record where it is while the sync runs: a later change of a key is written
    // over its record, and none is taken out.
    virtual void apply(const SyncedRecords& merged) = 0;
    // Emitted when what the store holds changes, here or through `apply`.
    virtual std::vector<sigc::signal<void()>*> changedSignals() = 0;
};

}  // namespace vesk
