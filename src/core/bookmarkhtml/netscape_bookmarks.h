#pragma once
// Bookmark files in the Netscape format ("<!DOCTYPE NETSCAPE-Bookmark-file-1>") that every browser
// reads and writes. The bookmarks bar's folder (PERSONAL_TOOLBAR_FOLDER) is the top level here; what
// another browser keeps outside its bar comes in as the folder "Bookmarks Menu" (Firefox's menu) or
// "Other bookmarks" (Chromium's), and its other bookmarks' folder under its own name.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/bookmarks/bookmark_collection.h"
#include "core/import/bookmark_import.h"
#include "core/import/chromium_bookmarks.h"

namespace vesk {

class BrowserSession;

namespace NetscapeBookmarks {

inline constexpr std::int64_t kLargestFile = 64 * 1024 * 1024;

// Where a folder or a separator stands in the list that holds it, and a folder's dates.
struct Place {
    bool separator = false;
    std::vector<std::string> folders;  // the folder's names; a separator's are those of the folder it stands in
    std::optional<std::size_t> after;  // the index in `bookmarks` of the bookmark it follows; none: first
    std::optional<Date> added;
    std::optional<Date> modified;
    bool operator==(const Place&) const = default;
};

struct Contents {
    std::vector<ImportedBookmark> bookmarks;        // in file order
    std::vector<std::vector<std::string>> folders;  // every folder, empty ones too, outermost name first
    std::vector<Place> places;                      // in file order; none for the browsers' own roots
};

// Throws ImportError::unreadableBookmarks for text that is not such a file or was cut short.
Contents read(std::string_view data);
// The collection as a file: the top level inside the bookmarks bar's folder, each folder's
// bookmarks, subfolders and separators in their order, with the dates bookmarks and folders carry;
// the menu's folder ("Bookmarks Menu") is the top level and the other bookmarks' folder is marked as such.
std::string write(const BookmarkCollection& collection);

// Adds the bookmarks whose address is not saved yet, each recording `source`, the folders the
// session lacks with their places, and the separators beside the new bookmarks; nothing at all
// when no bookmark is new.
BookmarkImportCount import(BrowserSession& session, const Contents& contents, const std::string& source);

// Reads and imports the file; on failure nothing is imported and the answer says why, as a sentence.
std::variant<BookmarkImportCount, std::string> importFile(BrowserSession& session, const std::filesystem::path& file);
// What an import of the file named `file` did, as a sentence.
std::string importSummary(const BookmarkImportCount& count, const std::string& file);
// Writes the session's bookmarks to the file; the sentence saying why not, when it fails or a folder
// is nested deeper than `read` takes.
std::optional<std::string> exportFile(const BrowserSession& session, const std::filesystem::path& file);

}  // namespace NetscapeBookmarks
}  // namespace vesk
