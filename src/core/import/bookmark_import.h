#pragma once
// Adds bookmarks read from another browser to the shared bookmark list.

#include <cstdint>
#include <string>
#include <vector>

#include "core/bookmarks/bookmark.h"
#include "core/import/chromium_bookmarks.h"

namespace vesk {

class BrowserSession;

struct BookmarkImportCount {
    std::int64_t added = 0;
    std::int64_t alreadySaved = 0;  // the address was bookmarked, or repeated earlier in this import
    std::int64_t skipped = 0;       // not an http or https address with a host

    bool operator==(const BookmarkImportCount&) const = default;
};

// Appends the new bookmarks, each recording `source`, in one edit; leaves the session untouched
// when nothing is new.
BookmarkImportCount importBookmarks(BrowserSession& session, const std::vector<ImportedBookmark>& bookmarks,
                                    const std::string& source);

// The two halves of the above. The first, on any thread: each imported bookmark as the record it
// would become (trimmed address and title, folder path, new id), none when its address is no web
// address. The second, on the main loop: adds those whose address the session does not hold yet.
std::vector<std::optional<Bookmark>> bookmarkCandidates(const std::vector<ImportedBookmark>& bookmarks);
BookmarkImportCount addBookmarks(BrowserSession& session, std::vector<std::optional<Bookmark>> candidates,
                                 const std::string& source);

}  // namespace vesk
