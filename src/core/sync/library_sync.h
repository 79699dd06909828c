#pragma once
// Keeps this machine's bookmarks in step with the synced folder: each change made here becomes
// records in this machine's journal, and what every machine's journals merge to is applied here.
// The folder is read again whenever Syncthing changes a file in it.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/serial_queue.h"
#include "core/base/timer.h"
#include "core/sync/bookmark_changes.h"
#include "core/sync/sync_journal.h"

typedef struct _GFileMonitor GFileMonitor;

namespace vesk {

struct LibrarySyncPlaces {
    std::filesystem::path syncFolder;  // the folder Syncthing shares
    std::filesystem::path setAside;    // this machine's own folder for journal lines that do not read
};

// How the bookmarks are reached: the session's, in the app.
struct SyncedBookmarks {
    std::function<BookmarkCollection()> current;
    std::function<void(BookmarkCollection)> replace;
    // Emitted when the bookmarks change (here or by `replace`).
    std::vector<sigc::signal<void()>*> changed;
};

class LibrarySync {
public:
    enum class Start {
        resume,  // sync was on: the journals hold every change made here
        join,    // sync was just turned on: what is here is added to what the journals hold
    };

    LibrarySync(LibrarySyncPlaces places, std::string device, SyncedBookmarks bookmarks, Start start);
    ~LibrarySync();
    LibrarySync(const LibrarySync&) = delete;
    LibrarySync& operator=(const LibrarySync&) = delete;

    // The user changed the bookmarks here.
    void bookmarksChanged();
    // Reads every machine's journals again.
    void refresh();
    // Waits for the journal work queued so far (tests and quitting).
    void flush() { queue_.flush(); }

    // A sentence for the user, told once: lines set aside, a journal that could not be written.
    Published<std::string> notice;
    // Set after each merge was applied (tests wait for it).
    Published<int> merges{0};

private:
    struct ReadResult;
    void apply(ReadResult result);
    void record(std::vector<SyncRecord> changes);
    void watchFolder();

    LibrarySyncPlaces places_;
    std::string device_;
    SyncedBookmarks bookmarks_;
    Start start_;
    SyncJournal journal_;
    SyncedRecords known_;
    bool loaded_ = false;
    bool changedBeforeLoad_ = false;
    bool applying_ = false;
    GFileMonitor* monitor_ = nullptr;
    OwnedTimer pendingRefresh_;
    Subscriptions subscriptions_;
    SerialQueue queue_{"Vesk.sync.journals"};
    Lifetime life_;
};

// The current time as the journals keep it: milliseconds since the epoch.
std::int64_t journalNow();

}  // namespace vesk
