#include "core/bookmarks/bookmark_menu_tree.h"

#include <algorithm>

#include "core/bookmarks/bookmark_collection.h"
#include "core/text/folding.h"
#include "core/text/graphemes.h"
#include "core/text/split.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

void removeAll(std::string& text, const std::string& part) {
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

// Blanks other than line breaks.
bool isBlank(char32_t c) { return unicode::isWhiteSpace(c) && c != '\n' && c != '\r' && c != 0x0B && c != 0x0C && c != 0x85 && c != 0x2028 && c != 0x2029; }

std::string trimmedBlanks(std::string_view text) {
    std::u32string scalars = folding::scalars(text);
    std::size_t begin = 0, end = scalars.size();
    while (begin < end && isBlank(scalars[begin])) ++begin;
    while (end > begin && isBlank(scalars[end - 1])) --end;
    return folding::utf8(std::u32string_view(scalars).substr(begin, end - begin));
}

std::vector<std::string> menuNames(const std::optional<std::string>& folder) {
    std::vector<std::string> names;
    if (!folder) return names;
    for (std::string_view piece : text::split(*folder, kFolderSeparator)) {
        std::string name = trimmedBlanks(piece);
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

// The level's slots in the collection's order; what the collection does not name there (a folder
// whose name only the menu trims alike) follows in the tree's own order.
std::vector<BookmarkMenuTree::Slot> arranged(const BookmarkCollection& collection,
                                             const std::optional<std::string>& path,
                                             const std::vector<BookmarkMenuTree::Folder>& folders,
                                             const std::vector<BookmarkMenuTree::Item>& items) {
    using Slot = BookmarkMenuTree::Slot;
    std::vector<Slot> order;
    std::vector<bool> folderShown(folders.size()), itemShown(items.size());
    auto show = [&](Slot::Kind kind, std::vector<bool>& shown, auto matches) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] || !matches(i)) continue;
            shown[i] = true;
            order.push_back({kind, i});
            return;
        }
    };
    for (const BookmarkEntry& entry : collection.entries(path)) {
        if (entry.isSeparator()) {
            order.push_back({Slot::Kind::separator});
        } else if (const auto* bookmark = std::get_if<Bookmark>(&entry.value)) {
            show(Slot::Kind::item, itemShown, [&](std::size_t i) { return items[i].id == bookmark->id; });
        } else {
            const auto& folder = std::get<std::string>(entry.value);
            show(Slot::Kind::folder, folderShown,
                 [&](std::size_t i) { return BookmarkCollection::normalForm(folders[i].id) == folder; });
        }
    }
    for (std::size_t i = 0; i < folders.size(); ++i)
        if (!folderShown[i]) order.push_back({Slot::Kind::folder, i});
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!itemShown[i]) order.push_back({Slot::Kind::item, i});
    return order;
}

void arrange(const BookmarkCollection& collection, BookmarkMenuTree::Folder& folder) {
    folder.order = arranged(collection, folder.id, folder.folders, folder.items);
    for (auto& sub : folder.folders) arrange(collection, sub);
}

}  // namespace

std::string BookmarkMenuTree::title(const Bookmark& bookmark) {
    std::string text(unicode::trimmed(bookmark.title));
    if (text.empty()) {
        text = bookmark.url;
        removeAll(text, "https://");
        removeAll(text, "http://");
    }
    if (graphemes::count(text) > 70) text = std::string(graphemes::prefix(text, 69)) + "\u2026";
    return text;
}

BookmarkMenuTree BookmarkMenuTree::make(const BookmarkCollection& collection) {
    BookmarkMenuTree tree;
    for (const Bookmark& bookmark : collection.bookmarks) {
        Item item{bookmark.id, title(bookmark), bookmark.url};
        auto names = menuNames(bookmark.folder);
        if (names.empty()) {
            tree.items.push_back(std::move(item));
        } else {
            insert(std::move(item), names.cbegin(), names.cend(), "", tree.folders);
        }
    }
    tree.order = arranged(collection, std::nullopt, tree.folders, tree.items);
    for (auto& folder : tree.folders) arrange(collection, folder);
    return tree;
}

void BookmarkMenuTree::insert(Item item, std::vector<std::string>::const_iterator name, std::vector<std::string>::const_iterator end,
                              const std::string& prefix, std::vector<Folder>& level) {
    if (name == end) return;
    std::string id = prefix.empty() ? *name : prefix + kFolderSeparator + *name;
    auto found = std::find_if(level.begin(), level.end(), [&](const Folder& f) { return f.name == *name; });
    if (found == level.end()) {
        level.push_back(Folder{*name, id, {}, {}});
        found = level.end() - 1;
    }
    if (name + 1 == end) {
        found->items.push_back(std::move(item));
    } else {
        insert(std::move(item), name + 1, end, found->id, found->folders);
    }
}

}  // namespace vesk
