#pragma once
// The folder tree behind the Bookmarks menu: folders in order of first appearance at every level,
// bookmarks in collection order, and each level's folders, bookmarks and separators in the order
// the collection keeps them. Folders without bookmarks do not appear.

#include <string>
#include <vector>

#include "core/bookmarks/bookmark.h"
#include "core/bookmarks/bookmark_collection.h"

namespace vesk {

struct BookmarkMenuTree {
    struct Item {
        std::string id;
        std::string title;
        std::string url;
        bool operator==(const Item&) const = default;
    };
    // One line of a level as shown: a subfolder or bookmark by its index there, or a separator.
    struct Slot {
        enum class Kind { folder, item, separator } kind;
        std::size_t index = 0;
        bool operator==(const Slot&) const = default;
    };
    struct Folder {
        std::string name;
        std::string id;  // the path from the top
        std::vector<Folder> folders;
        std::vector<Item> items;
        std::vector<Slot> order;
        bool operator==(const Folder&) const = default;
    };

    std::vector<Folder> folders;
    std::vector<Item> items;
    std::vector<Slot> order;
    bool operator==(const BookmarkMenuTree&) const = default;
    bool empty() const { return folders.empty() && items.empty(); }

    static BookmarkMenuTree make(const BookmarkCollection& collection);
    static BookmarkMenuTree make(const std::vector<Bookmark>& bookmarks) {
        return make(BookmarkCollection{bookmarks, {}, {}});
    }
    // Trimmed title, else the address without "https://" and "http://"; longer than 70
    // characters: the first 69 and "…".
    static std::string title(const Bookmark& bookmark);

private:
    static void insert(Item item, std::vector<std::string>::const_iterator name, std::vector<std::string>::const_iterator end,
                       const std::string& prefix, std::vector<Folder>& level);
};

}  // namespace vesk
