#pragma once
// The bookmarks as synced records: "bookmark/<id>" with the bookmark and its place ("order", a number
// that sorts it among the bookmarks of its folder) and "folder/<path>" for each folder the user made. A move is
// one change: only the moved bookmark takes a new order.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/bookmarks/bookmark_collection.h"
#include "core/sync/sync_record.h"

namespace vesk {

using SyncedRecords = std::map<std::string, SyncRecord>;

// The changes that turn `known` (the merged records last applied) into `collection`, stamped with
// `device` and `changedAt`: new and changed bookmarks and folders, and deletions for those gone.
std::vector<SyncRecord> bookmarkChanges(const SyncedRecords& known, const BookmarkCollection& collection,
                                        const std::string& device, std::int64_t changedAt);

// The bookmarks and folders that merged records hold, each folder's bookmarks in their order.
// Unreadable records are skipped.
BookmarkCollection bookmarksFromRecords(const SyncedRecords& records);

}  // namespace vesk
