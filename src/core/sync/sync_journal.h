#pragma once
// The journals of one synced store in the synced folder, one pair of files per machine:
// "<device>.jsonl", the changes appended since the last compaction, and "<device>.snapshot.jsonl",
// the latest change to each record at that compaction. A machine writes only its own pair, so
// Syncthing never meets two writers of one file; every machine reads them all and merges them.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/sync/synced_store.h"

namespace vesk {

struct JournalDamage {
    std::string file;      // the journal's file name
    std::size_t line = 0;  // from 1
    std::string text;
    bool operator==(const JournalDamage&) const = default;
};

struct JournalState {
    SyncedRecords latest;                     // the winning change of each key, deletions included
    std::vector<JournalDamage> damaged;       // lines that are no record, left out of the merge
    std::vector<SyncRecord> conflictRecords;  // what the ".sync-conflict-" copies hold
    std::vector<std::filesystem::path> conflictCopies;
    std::size_t ownTailLines = 0;  // lines in this machine's "<device>.jsonl"
};

class SyncJournal {
public:
    SyncJournal(std::filesystem::path storeFolder, std::string device);

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path ownTail() const;
    std::filesystem::path ownSnapshot() const;

    // Every machine's changes merged: for each key the change that supersedes the others. A file
    // that cannot be read is skipped as if absent; it is never touched.
    JournalState read() const;
    // Adds this machine's changes, each on a line of its own (after a line a killed write tore).
    // Throws FileError.
    void append(const std::vector<SyncRecord>& records) const;
    // Moves what the conflict copies hold into this machine's tail, then removes the copies.
    // Throws FileError and then keeps them.
    void foldConflictCopies(const JournalState& state) const;
    // Rewrites this machine's changes as one line per key in the snapshot and empties the tail;
    // a torn or damaged line of its own is dropped then. Throws FileError.
    void compact() const;

private:
    std::filesystem::path folder_;
    std::string device_;
};

// Syncthing's name for the copy it keeps of a file two machines changed at once.
bool isConflictCopy(const std::filesystem::path& file);

}  // namespace vesk
