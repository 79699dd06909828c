#include "core/sync/library_sync.h"

#include <chrono>
#include <fstream>
#include <set>

#include <gio/gio.h>

#include "core/files/private_files.h"

namespace vesk {

namespace {

constexpr std::string_view kBookmarksStore = "bookmarks";
constexpr std::size_t kCompactAfterLines = 2000;

// Each folder's bookmarks in order, as stored: what decides whether a merge changes anything here.
std::map<std::string, std::vector<std::string>> comparable(const BookmarkCollection& collection) {
    std::map<std::string, std::vector<std::string>> folders;
    for (const Bookmark& bookmark : collection.bookmarks)
        folders[BookmarkCollection::normalForm(bookmark.folder).value_or("")].push_back(json::dump(toJson(bookmark)));
    for (const std::string& folder : collection.folders) folders["\n" + folder];
    return folders;
}

// Keeps the damaged lines not kept before in "<setAside>/bookmarks.jsonl"; answers how many were new.
std::size_t setAside(const std::filesystem::path& folder, const std::vector<JournalDamage>& damaged) {
    if (damaged.empty()) return 0;
    std::filesystem::path file = folder / (std::string(kBookmarksStore) + ".jsonl");
    std::set<std::string> kept;
    std::ifstream existing(file);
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
    std::ifstream whole(file, std::ios::binary);
    std::string before((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    private_files::createFolder(folder);
    private_files::write(before + added, file);
    return count;
}

std::string failure(const std::exception& error) { return std::string("Vesk could not keep the bookmarks in step: ") + error.what(); }

}  // namespace

std::int64_t journalNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

struct LibrarySync::ReadResult {
    JournalState state;
    std::size_t setAsideLines = 0;
    std::string problem;
};

LibrarySync::LibrarySync(LibrarySyncPlaces places, std::string device, SyncedBookmarks bookmarks, Start start)
    : places_(std::move(places)),
      device_(std::move(device)),
      bookmarks_(std::move(bookmarks)),
      start_(start),
      journal_(places_.syncFolder / std::string(kBookmarksStore), device_) {
    for (sigc::signal<void()>* signal : bookmarks_.changed)
        subscriptions_ += signal->connect(life_.guard([this] { bookmarksChanged(); }));
    watchFolder();
    refresh();
}

LibrarySync::~LibrarySync() {
    if (monitor_) {
        g_file_monitor_cancel(monitor_);
        g_object_unref(monitor_);
    }
    subscriptions_.cut();
    life_.end();
    queue_.flush();
}

void LibrarySync::watchFolder() {
    try {
        private_files::createFolder(journal_.folder());
    } catch (const std::exception& error) {
        notice.set(failure(error));
        return;
    }
    GFile* folder = g_file_new_for_path(journal_.folder().c_str());
    monitor_ = g_file_monitor_directory(folder, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(folder);
    if (!monitor_) return;
    auto changed = +[](GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer self) {
        if (event == G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT || event == G_FILE_MONITOR_EVENT_DELETED ||
            event == G_FILE_MONITOR_EVENT_MOVED_IN || event == G_FILE_MONITOR_EVENT_RENAMED || event == G_FILE_MONITOR_EVENT_CREATED) {
            auto* sync = static_cast<LibrarySync*>(self);
            sync->pendingRefresh_.once(std::chrono::milliseconds(300), sync->life_.guard([sync] { sync->refresh(); }));
        }
    };
    g_signal_connect(monitor_, "changed", G_CALLBACK(changed), this);
}

void LibrarySync::refresh() {
    queue_.async(
        [journal = journal_, setAsideFolder = places_.setAside] {
            ReadResult result;
            try {
                result.state = journal.read();
                journal.foldConflictCopies(result.state);
                result.setAsideLines = setAside(setAsideFolder, result.state.damaged);
                if (result.state.ownTailLines > kCompactAfterLines) journal.compact();
            } catch (const std::exception& error) {
                result.problem = failure(error);
            }
            return result;
        },
        life_.guard([this](ReadResult result) { apply(std::move(result)); }));
}

void LibrarySync::apply(ReadResult result) {
    if (!result.problem.empty()) notice.set(result.problem);
    if (result.setAsideLines > 0)
        notice.set("Vesk set aside " + std::to_string(result.setAsideLines) +
                   (result.setAsideLines == 1 ? " line" : " lines") + " of the synced bookmarks it could not read, in " +
                   places_.setAside.string() + ".");
    for (auto& [key, record] : result.state.latest) {
        auto [place, added] = known_.try_emplace(key, record);
        if (!added && record.supersedes(place->second)) place->second = record;
    }
    bool joining = !loaded_ && start_ == Start::join;
    bool pending = !loaded_ && changedBeforeLoad_;
    loaded_ = true;
    if (joining) {
        BookmarkCollection here = bookmarks_.current();
        BookmarkCollection there = bookmarksFromRecords(known_);
        std::set<std::pair<std::string, std::string>> held;
        for (const Bookmark& bookmark : there.bookmarks) held.insert({bookmark.url, bookmark.folder.value_or("")});
        std::erase_if(here.bookmarks, [&](const Bookmark& bookmark) { return held.contains({bookmark.url, bookmark.folder.value_or("")}); });
        for (Bookmark& bookmark : there.bookmarks) here.bookmarks.push_back(std::move(bookmark));
        for (std::string& folder : there.folders)
            if (std::find(here.folders.begin(), here.folders.end(), folder) == here.folders.end()) here.folders.push_back(std::move(folder));
        record(bookmarkChanges(known_, here, device_, journalNow()));
    } else if (pending) {
        bookmarksChanged();
    }
    BookmarkCollection merged = bookmarksFromRecords(known_);
    if (comparable(merged) != comparable(bookmarks_.current())) {
        applying_ = true;
        bookmarks_.replace(std::move(merged));
        applying_ = false;
    }
    merges.set(merges.get() + 1);
}

void LibrarySync::bookmarksChanged() {
    if (applying_) return;
    if (!loaded_) {
        changedBeforeLoad_ = true;
        return;
    }
    record(bookmarkChanges(known_, bookmarks_.current(), device_, journalNow()));
}

void LibrarySync::record(std::vector<SyncRecord> changes) {
    if (changes.empty()) return;
    for (SyncRecord& change : changes) {
        // A change made here is the latest, even when another machine's clock ran ahead.
        auto found = known_.find(change.key);
        if (found != known_.end() && !change.supersedes(found->second)) change.changedAt = found->second.changedAt + 1;
        known_[change.key] = change;
    }
    queue_.async(
        [journal = journal_, changes = std::move(changes)] {
            try {
                journal.append(changes);
                return std::string();
            } catch (const std::exception& error) {
                return failure(error);
            }
        },
        life_.guard([this](const std::string& problem) {
            if (!problem.empty()) notice.set(problem);
        }));
}

}  // namespace vesk
