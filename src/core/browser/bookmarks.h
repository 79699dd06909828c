#pragma once
// The bookmark collection that the session store edits, and the bookmarks file.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/browser/session_records.h"

namespace vesk {

// Folder paths join folder names with " › ".
struct BookmarkCollection {
    std::vector<Bookmark> bookmarks;
    std::vector<std::string> folders;

    // Appends a bookmark at the given folder and answers its id. The title is trimmed; an empty
    // one becomes the address's host, else the address; at most 1000 characters.
    std::string add(const std::string& url, const std::string& title, const std::optional<std::string>& folder = std::nullopt);
    void remove(const std::set<std::string>& ids);
};

// "Library/bookmarks.json": {"version":1,"bookmarks":[…],"folders":[…]}.
struct BookmarkFile {
    std::filesystem::path url;

    // Throws FileError or RecordError; an unreadable file is left as it is. Unreadable bookmarks are
    // left out and counted in `skipped`.
    BookmarkCollection read(int* skipped = nullptr) const;
    // Compact, plain slashes, "folders" left out when empty; through the private-file writer.
    void write(const BookmarkCollection& collection) const;
};

}  // namespace vesk
