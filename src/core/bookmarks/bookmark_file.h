#pragma once
// "Library/bookmarks.json": {"version":1,"bookmarks":[…],"folders":[…],"places":[…]}, compact, keys
// in that order, plain slashes, "folders" and "places" only when not empty. A place is
// {"separator":true} or a folder's dates ("added", "modified"), with "path" and "after" when set.

#include <filesystem>

#include "core/bookmarks/bookmark_collection.h"

namespace vesk {

struct BookmarkFile {
    std::filesystem::path url;

    // Throws FileError or RecordError; an unreadable file is left as it is. Unreadable bookmarks are
    // left out and counted in `skipped`.
    BookmarkCollection read(int* skipped = nullptr) const;
    // The bytes written for a collection.
    static std::string encoded(const BookmarkCollection& collection);
    // Through the private-file writer; throws FileError and keeps the old file then.
    void write(const BookmarkCollection& collection) const;
};

}  // namespace vesk
