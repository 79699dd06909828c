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

// Folder names are trimmed and empty ones dropped; nothing when no name remains.
std::optional<std::string> normalizedFolder(const std::optional<std::string>& folder) {
    if (!folder) return std::nullopt;
    static const std::string separator = " \u203A ";
    std::string out;
    std::size_t start = 0;
    while (start <= folder->size()) {
        std::size_t end = folder->find(separator, start);
        if (end == std::string::npos) end = folder->size();
        std::string name(unicode::trimmed(std::string_view(*folder).substr(start, end - start)));
        if (!name.empty()) out += (out.empty() ? "" : separator) + name;
        start = end + separator.size();
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace

std::string BookmarkCollection::add(const std::string& url, const std::string& title, const std::optional<std::string>& folder) {
    std::string name(unicode::trimmed(title));
    if (name.empty()) name = Address::host(url).value_or("");
    if (name.empty()) name = url;
    Bookmark bookmark{newUUID(), std::string(graphemes::prefix(name, 1000)), url, normalizedFolder(folder), std::nullopt};
    bookmarks.push_back(bookmark);
    return bookmark.id;
}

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
