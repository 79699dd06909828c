/*
 * Edits the bookmark list in memory and turns it into JSON and back. Folders exist as paths, not
 * objects: add and update store the normal form that components and joined produce, and
 * folderPaths derives the folders from the bookmarks plus the declared paths. Editing does not
 * touch the disk; BookmarkFile reads or writes a whole collection at a time.
 */
#include "core/browser/bookmarks.h"

#include <algorithm>
#include <cerrno>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/browser/address.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"
#include "core/files/private_files.h"

namespace vesk {
namespace {

const std::string kSeparator = " \u203A ";

std::string joined(const std::vector<std::string>& names, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += (i ? kSeparator : "") + names[i];
    return out;
}

// The fallbacks run before the cut, so a long address used as a title is also limited to 1000
// characters.
std::string cleanTitle(const std::string& title, const std::string& url) {
    std::string name(unicode::trimmed(title));
    if (name.empty()) name = Address::host(url).value_or("");
    if (name.empty()) name = url;
    return std::string(graphemes::prefix(name, 1000));
}

}  // namespace

std::vector<std::string> BookmarkCollection::components(const std::optional<std::string>& path) {
    std::vector<std::string> names;
    if (!path) return names;
    std::size_t start = 0;
    // With `<=`, a path that ends in the separator gives one last empty name, which is dropped
    // like any other: "Work ›  › Rust" yields "Work" and "Rust". When no separator is left, `end`
    // is the path's size, and stepping past it ends the loop.
    while (start <= path->size()) {
        std::size_t end = path->find(kSeparator, start);
        if (end == std::string::npos) end = path->size();
        std::string name(unicode::trimmed(std::string_view(*path).substr(start, end - start)));
        if (!name.empty()) names.push_back(std::move(name));
        start = end + kSeparator.size();
    }
    return names;
}

std::optional<std::string> BookmarkCollection::normalFolder(const std::optional<std::string>& path) {
    auto names = components(path);
    if (names.empty()) return std::nullopt;
    return joined(names, names.size());
}

std::string BookmarkCollection::add(const std::string& url, const std::string& title, const std::optional<std::string>& folder) {
    Bookmark bookmark{newUUID(), cleanTitle(title, url), url, normalFolder(folder), std::nullopt};
    bookmarks.push_back(bookmark);
    return bookmark.id;
}

bool BookmarkCollection::update(const std::string& id, const std::optional<std::string>& title,
                                const std::optional<std::optional<std::string>>& folder) {
    auto found = std::find_if(bookmarks.begin(), bookmarks.end(), [&](const Bookmark& b) { return b.id == id; });
    if (found == bookmarks.end()) return false;
    Bookmark bookmark = *found;
    if (title) bookmark.title = cleanTitle(*title, bookmark.url);
    // Normal forms are compared, so a path that differs only in outer spaces or empty names is no
    // move and the bookmark keeps its place.
    if (folder && normalFolder(*folder) != normalFolder(bookmark.folder)) {
        bookmark.folder = normalFolder(*folder);
        // The edited copy was taken earlier, so erasing the original loses nothing; `found` is
        // invalid from here on.
        bookmarks.erase(found);
        bookmarks.push_back(std::move(bookmark));
        return true;
    }
    *found = std::move(bookmark);
    return true;
}

std::vector<std::string> BookmarkCollection::folderPaths() const {
    std::vector<std::string> out;
    auto take = [&out](const std::optional<std::string>& path) {
        auto names = components(path);
        // Each leading part counts as a folder: "Work › Rust" gives "Work", then "Work › Rust",
        // even when no bookmark lies directly in "Work".
        for (std::size_t count = 1; count <= names.size(); ++count) {
            std::string ancestor = joined(names, count);
            if (std::find(out.begin(), out.end(), ancestor) == out.end()) out.push_back(std::move(ancestor));
        }
    };
    for (const Bookmark& bookmark : bookmarks) take(bookmark.folder);
    for (const std::string& declared : folders) take(declared);
    return out;
}

// A folder known only through the removed bookmarks disappears from folderPaths with them; a
// declared one stays. Ids that match nothing are ignored.
void BookmarkCollection::remove(const std::set<std::string>& ids) {
    std::erase_if(bookmarks, [&](const Bookmark& bookmark) { return ids.contains(bookmark.id); });
}

BookmarkCollection BookmarkFile::read(int* skipped) const {
    auto bytes = private_files::read(url);
    if (!bytes) throw FileError(errno ? errno : EIO, url);
    auto root = json::parse(*bytes);
    if (!root || !root->is_object()) throw RecordError("The bookmarks file is not valid JSON.");
    const Json* version = json::member(*root, "version");
    if (!version || !version->is_number_integer()) throw RecordError("The bookmarks file has no version.");
    const Json* list = json::member(*root, "bookmarks");
    if (!list || !list->is_array()) throw RecordError("The bookmarks file has no list of bookmarks.");
    BookmarkCollection collection;
    collection.bookmarks = readEach(*list, bookmarkFromJson, skipped);
    // A missing or null list means no declared folders, which matches write leaving an empty one
    // out. Entries that are not strings are dropped without being counted in `skipped`.
    if (const Json* folders = json::member(*root, "folders"); folders && !folders->is_null()) {
        if (!folders->is_array()) throw RecordError("The bookmark folders are not a list.");
        for (const Json& folder : *folders) {
            if (folder.is_string()) collection.folders.push_back(folder.get<std::string>());
        }
    }
    return collection;
}

void BookmarkFile::write(const BookmarkCollection& collection) const {
    OrderedJson root;
    root["version"] = 1;
    root["bookmarks"] = OrderedJson::array();
    for (const auto& bookmark : collection.bookmarks) root["bookmarks"].push_back(toJson(bookmark));
    if (!collection.folders.empty()) root["folders"] = collection.folders;
    private_files::write(json::dump(root), url);
}

}  // namespace vesk
