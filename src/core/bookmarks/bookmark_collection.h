#pragma once
// The bookmarks in the user's order and the folders the user made, with every rule of bookmarks
// and folders. A plain value: the session builds one for each edit.
//
// A folder is a path of names, outermost first, joined by " › "; no folder is the top level.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/bookmarks/bookmark.h"

namespace vesk {

inline const std::string kFolderSeparator = " \u203A ";

// One line of a folder as other browsers list it: a bookmark, a subfolder's path or a separator.
struct BookmarkEntry {
    std::variant<Bookmark, std::string, std::monostate> value;
    bool isSeparator() const { return std::holds_alternative<std::monostate>(value); }
};

struct BookmarkCollection {
    std::vector<Bookmark> bookmarks;
    std::vector<std::string> folders;
    std::vector<BookmarkPlace> places;

    // The names of a path, split at " › ", trimmed, empty ones dropped.
    static std::vector<std::string> components(const std::optional<std::string>& path);
    // The names joined again; none for the top level.
    static std::optional<std::string> normalForm(const std::optional<std::string>& path);
    // The normal form without its last name; none for a top-level folder.
    static std::optional<std::string> parent(const std::string& path);
    // Whether the path's normal form is `folder` or lies inside it; `folder` is taken as given.
    static bool isInside(const std::optional<std::string>& path, const std::string& folder);
    // Trimmed; a blank title becomes the address's host, else the address; at most 1000 characters.
    static std::string cleanTitle(const std::string& title, const std::string& url);
    // The trimmed text, with "https://" in front when it has no "://", when it is an http or https
    // address with a host; none otherwise.
    static std::optional<std::string> webAddress(const std::string& text);

    // Every folder that exists, each once, in normal form: ancestors first, the folders of
    // bookmarks in their order, then the declared ones.
    std::vector<std::string> folderPaths() const;
    std::vector<std::string> subfolders(const std::optional<std::string>& folder) const;
    // The bookmarks directly in the folder (normal form; none for the top level).
    std::vector<Bookmark> items(const std::optional<std::string>& folder) const;
    // The folder's bookmarks, subfolders and separators in order: each folder and separator after
    // the bookmark it follows, folders with no place after them all.
    std::vector<BookmarkEntry> entries(const std::optional<std::string>& folder) const;
    // The place of the folder (normal form), with its dates; none when it has none.
    const BookmarkPlace* place(const std::string& folder) const;
    // The bookmarks in the folder and all its subfolders.
    std::size_t count(const std::string& folder) const;
    // Bookmarks whose title, address and folder hold every word of the query, folded.
    std::vector<Bookmark> search(const std::string& query) const;

    std::string add(const std::string& url, const std::string& title, const std::optional<std::string>& folder = std::nullopt);
    // False for an unknown id or an address webAddress refuses (then nothing changes). `folder`:
    // none leaves it, a set none moves to the top level; a moved bookmark becomes its folder's last.
    bool update(const std::string& id, const std::optional<std::string>& title,
                const std::optional<std::string>& url = std::nullopt,
                const std::optional<std::optional<std::string>>& folder = std::nullopt);
    void move(const std::vector<std::string>& ids, const std::optional<std::string>& folder);
    void reorder(const std::optional<std::string>& folder, const std::set<std::size_t>& fromOffsets, std::size_t toOffset);
    std::optional<std::string> renameFolder(const std::string& path, const std::string& name);
    std::string declareFolder(const std::string& name, const std::optional<std::string>& parent);
    void deleteFolder(const std::string& path);
    void remove(const std::set<std::string>& ids);

private:
    // What followed the bookmarks now leaving their folder follows the bookmark before them there.
    void unanchor(const std::set<std::string>& ids);
    std::string uniquePath(std::string name, const std::optional<std::string>& parent) const;
};

}  // namespace vesk
