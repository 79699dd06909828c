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
    // Renames and moves a bookmark; false when there is none with the id. A blank title becomes the
    // address's host. `folder`: none leaves it, a set none moves to the top level; a bookmark moved to
    // another folder becomes that folder's last one.
    bool update(const std::string& id, const std::optional<std::string>& title,
                const std::optional<std::optional<std::string>>& folder = std::nullopt);

    // Every folder that exists, each once, ancestors first: the folders of bookmarks in their order,
    // then the declared ones.
    std::vector<std::string> folderPaths() const;
    // The names of a folder path, trimmed, empty ones dropped.
    static std::vector<std::string> components(const std::optional<std::string>& path);
    // The names joined again; none for the top level.
    static std::optional<std::string> normalFolder(const std::optional<std::string>& path);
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
