#include "core/sync/library_sync.h"

#include <chrono>
#include <set>
#include <sstream>

#include <gio/gio.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/files/private_files.h"
#include "core/sync/sync_journal.h"

namespace vesk {

namespace {

constexpr std::size_t kCompactAfterLines = 2000;

// Keeps the damaged lines not kept before in "<setAside>/<store>.jsonl"; answers how many were new.
std::size_t setAside(const std::filesystem::path& file, const std::vector<JournalDamage>& damaged) {
    if (damaged.empty()) return 0;
    std::string before = private_files::read(file).value_or("");
    std::set<std::string> kept;
    std::istringstream existing(before);
    for (std::string line; std::getline(existing, line);) kept.insert(line);
    std::string added;
    std::size_t count = 0;
    for (const JournalDamage& damage : damaged) {
        std::string line = json::dump(Json{{"file", damage.file}, {"line", damage.line}, {"text", damage.text}});
        if (kept.insert(line).second) {
            added += line + '\n';
            ++count;
        }
    }
    if (count == 0) return 0;
    private_files::createFolder(file.parent_path());
    private_files::write(before + added, file);
    return count;
}

std::string failure(const std::string& store, const std::exception& error) {
    return "Vesk could not keep the " + store + " in step: " + error.what();
}

}  // namespace

std::int64_t journalNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// One store: its journals, the records last merged, and the watch on its folder.
class LibrarySync::StoreSync {
public:
    StoreSync(LibrarySync& owner, const LibrarySyncPlaces& places, const std::string& device,
              std::unique_ptr<SyncedStore> store, Start start)
        : owner_(owner),
          store_(std::move(store)),
          device_(device),
          start_(start),
          journal_(places.syncFolder / store_->name(), device),
          setAsideFile_(places.setAside / (store_->name() + ".jsonl")) {
        for (sigc::signal<void()>* signal : store_->changedSignals())
            subscriptions_ += signal->connect(life_.guard([this] { changedHere(); }));
        watchFolder();
    }

    ~StoreSync() {
        subscriptions_.cut();
        if (monitor_) {
            g_file_monitor_cancel(monitor_);
            g_object_unref(monitor_);
        }
    }

    void refresh() {
        owner_.queue_.async(
            [journal = journal_, file = setAsideFile_, name = store_->name()] {
                Read result;
                try {
                    result.state = journal.read();
                    journal.foldConflictCopies(result.state);
                    result.setAsideLines = setAside(file, result.state.damaged);
                    if (result.state.ownTailLines > kCompactAfterLines) journal.compact();
                } catch (const std::exception& error) {
                    result.problem = failure(name, error);
                }
                return result;
            },
            life_.guard([this](Read result) { apply(std::move(result)); }));
    }

private:
    struct Read {
        JournalState state;
        std::size_t setAsideLines = 0;
        std::string problem;
    };

    void watchFolder() {
        try {
            private_files::createFolder(journal_.folder());
        } catch (const std::exception& error) {
            owner_.notice.set(failure(store_->name(), error));
            return;
        }
        GFile* folder = g_file_new_for_path(journal_.folder().c_str());
        monitor_ = g_file_monitor_directory(folder, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
        g_object_unref(folder);
        if (!monitor_) return;
        auto changed = +[](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self) {
            if (event == G_FILE_MONITOR_EVENT_CHANGED) return;  // a write under way: its end comes as CHANGES_DONE
            auto* sync = static_cast<StoreSync*>(self);
            sync->pendingRefresh_.once(std::chrono::milliseconds(300), sync->life_.guard([sync] { sync->refresh(); }));
        };
        g_signal_connect(monitor_, "changed", G_CALLBACK(changed), this);
    }

    void apply(Read result) {
        if (!result.problem.empty()) owner_.notice.set(result.problem);
        if (result.setAsideLines > 0)
            owner_.notice.set("Vesk set aside " + std::to_string(result.setAsideLines) +
                              (result.setAsideLines == 1 ? " line" : " lines") + " of the synced " + store_->name() +
                              " it could not read, in " + setAsideFile_.string() + ".");
        // The first read is moved whole: a store such as history has hundreds of thousands of records.
        if (known_.empty()) known_ = std::move(result.state.latest);
        for (auto& [key, record] : result.state.latest) {
            auto [place, added] = known_.try_emplace(key, record);
            if (!added && record.supersedes(place->second)) place->second = record;
        }
        bool first = !loaded_;
        loaded_ = true;
        if (first && start_ == Start::join) record(store_->joining(known_, device_, journalNow()));
        else if (first && changedBeforeLoad_) changedHere();
        if (!store_->holds(known_)) {
            applying_ = true;
            store_->apply(known_);
            applying_ = false;
        }
        owner_.merges.set(owner_.merges.get() + 1);
    }

    void changedHere() {
        if (applying_) return;
        if (!loaded_) {
            changedBeforeLoad_ = true;
            return;
        }
        record(store_->changes(known_, device_, journalNow()));
    }

    void record(std::vector<SyncRecord> changes) {
        if (changes.empty()) return;
        for (SyncRecord& change : changes) {
            // A change made here is the latest, even when another machine's clock ran ahead.
            auto found = known_.find(change.key);
            if (found != known_.end() && !change.supersedes(found->second))
                change.changedAt = found->second.changedAt + 1;
            known_[change.key] = change;
        }
        owner_.queue_.async(
            [journal = journal_, changes = std::move(changes), name = store_->name()] {
                try {
                    journal.append(changes);
                    return std::string();
                } catch (const std::exception& error) {
                    return failure(name, error);
                }
            },
            life_.guard([this](const std::string& problem) {
                if (!problem.empty()) owner_.notice.set(problem);
            }));
    }

    LibrarySync& owner_;
    std::unique_ptr<SyncedStore> store_;
    std::string device_;
    Start start_;
    SyncJournal journal_;
    std::filesystem::path setAsideFile_;
    SyncedRecords known_;
    bool loaded_ = false;
    bool changedBeforeLoad_ = false;
    bool applying_ = false;
    GFileMonitor* monitor_ = nullptr;
    OwnedTimer pendingRefresh_;
    Subscriptions subscriptions_;
    Lifetime life_;
};

LibrarySync::LibrarySync(LibrarySyncPlaces places, std::string device, std::vector<std::unique_ptr<SyncedStore>> stores,
                         Start start) {
    for (auto& store : stores)
        stores_.push_back(std::make_unique<StoreSync>(*this, places, device, std::move(store), start));
    refresh();
}

LibrarySync::~LibrarySync() {
    stores_.clear();
    queue_.flush();
}

void LibrarySync::refresh() {
    for (auto& store : stores_) store->refresh();
}

}  // namespace vesk
