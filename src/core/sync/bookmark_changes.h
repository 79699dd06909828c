#pragma once
// The bookmarks as synced records: "bookmark/<id>" with the bookmark and its place ("order", a number
// that sorts it among the bookmarks of its folder) and "folder/<path>" for each folder the user made. A move is
// one change: only the moved bookmark takes a new order.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <functional>
#include <memory>

#include "core/bookmarks/bookmark_collection.h"
#include "core/sync/synced_store.h"

namespace vesk {

// The changes that turn `known` (the merged records last applied) into `collection`, stamped with
// `device` and `changedAt`: new and changed bookmarks and folders, and deletions for those gone.
std::vector<SyncRecord> bookmarkChanges(const SyncedRecords& known, const BookmarkCollection& collection,
                                        const std::string& device, std::int64_t changedAt);

// The bookmarks and folders that merged records hold, each folder's bookmarks in their order.
// Unreadable records are skipped.
BookmarkCollection bookmarksFromRecords(const SyncedRecords& records);

// How the bookmarks are reached: the session's, in the app.
struct SyncedBookmarks {
    std::function<BookmarkCollection()> current;
    std::function<void(BookmarkCollection)> replace;
    // Emitted when the bookmarks change (here or by `replace`).
    std::vector<sigc::signal<void()>*> changed;
};

// The bookmarks as the store "bookmarks". A machine joining keeps its bookmarks beside the others',
// leaving out those with an address already in the same folder.
std::unique_ptr<SyncedStore> bookmarkStore(SyncedBookmarks bookmarks);

}  // namespace vesk
