#pragma once
// Keeps this machine's synced stores in step with the synced folder: each change made here becomes
// records in this machine's journal of that store, and what every machine's journals merge to is
// applied here. A store's folder is read again whenever Syncthing changes a file in it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/published.h"
#include "core/base/serial_queue.h"
#include "core/sync/synced_store.h"

namespace vesk {

struct LibrarySyncPlaces {
    std::filesystem::path syncFolder;  // the folder Syncthing shares
    std::filesystem::path setAside;    // this machine's own folder for journal lines that do not read
};

class LibrarySync {
public:
    enum class Start {
        resume,  // sync was on: the journals hold every change made here
        join,    // sync was just turned on: what is here is added to what the journals hold
    };

    LibrarySync(LibrarySyncPlaces places, std::string device, std::vector<std::unique_ptr<SyncedStore>> stores,
                Start start);
    ~LibrarySync();
    LibrarySync(const LibrarySync&) = delete;
    LibrarySync& operator=(const LibrarySync&) = delete;

    // Reads every machine's journals again.
    void refresh();
    // Waits for the journal work queued so far (tests and quitting).
    void flush() { queue_.flush(); }

    // A sentence for the user, told once: lines set aside, a journal that could not be written.
    Published<std::string> notice;
    // Counts the merges applied, one per store read (tests wait for it).
    Published<int> merges{0};

private:
    class StoreSync;
    SerialQueue queue_{"Vesk.sync.journals"};
    std::vector<std::unique_ptr<StoreSync>> stores_;
};

// The current time as the journals keep it: milliseconds since the epoch.
std::int64_t journalNow();

}  // namespace vesk
