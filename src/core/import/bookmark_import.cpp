#include "core/import/bookmark_import.h"

#include <unordered_set>

#include "core/base/dates.h"
#include "core/base/identifiers.h"
#include "core/bookmarks/bookmark_collection.h"
#include "core/browser/browser_session.h"
#include "core/site/address.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

bool isWebAddress(const std::string& address) {
    auto parts = parseAddress(address);
    return parts && (parts->scheme == "http" || parts->scheme == "https") && parts->host && !parts->host->empty();
}

std::optional<std::string> folderPath(const std::vector<std::string>& folders) {
    if (folders.empty()) return std::nullopt;
    std::string path;
    for (const auto& name : folders) {
        if (!path.empty()) path += " \u203A ";
        path += name;
    }
    return path;
}

// The date, when the bookmarks file can hold it (the years 1 to 9999).
std::optional<Date> storable(const std::optional<Date>& date) {
    if (!date || iso8601(*date).empty()) return std::nullopt;
    return date;
}

}  // namespace

std::vector<std::optional<Bookmark>> bookmarkCandidates(const std::vector<ImportedBookmark>& bookmarks) {
    std::vector<std::optional<Bookmark>> candidates;
    candidates.reserve(bookmarks.size());
    // One draw from the system's random source for all the identifiers.
    auto ids = newUUIDs(bookmarks.size());
    for (std::size_t i = 0; i < bookmarks.size(); ++i) {
        const auto& imported = bookmarks[i];
        std::string address(unicode::trimmed(imported.url));
        if (!isWebAddress(address)) {
            candidates.emplace_back();
            continue;
        }
        std::string title = BookmarkCollection::cleanTitle(imported.title, address);
        candidates.push_back(Bookmark{std::move(ids[i]),
                                      std::move(title),
                                      std::move(address),
                                      folderPath(imported.folders),
                                      {},
                                      storable(imported.dateAdded),
                                      storable(imported.lastModified)});
    }
    return candidates;
}

BookmarkImportCount addBookmarks(BrowserSession& session, std::vector<std::optional<Bookmark>> candidates,
                                 const std::string& source) {
    BookmarkImportCount count;
    std::unordered_set<std::string> seen;
    for (const auto& bookmark : session.bookmarks.get()) seen.insert(bookmark.url);
    std::vector<Bookmark> made;
    for (auto& candidate : candidates) {
        if (!candidate) {
            ++count.skipped;
        } else if (!seen.insert(candidate->url).second) {
            ++count.alreadySaved;
        } else {
            candidate->source = source;
            made.push_back(std::move(*candidate));
        }
    }
    count.added = static_cast<std::int64_t>(made.size());
    if (made.empty()) return count;
    session.editBookmarks([&](BookmarkCollection& collection) {
        collection.bookmarks.insert(collection.bookmarks.end(), std::make_move_iterator(made.begin()),
                                    std::make_move_iterator(made.end()));
    });
    return count;
}

BookmarkImportCount importBookmarks(BrowserSession& session, const std::vector<ImportedBookmark>& bookmarks,
                                    const std::string& source) {
    return addBookmarks(session, bookmarkCandidates(bookmarks), source);
}

}  // namespace vesk
