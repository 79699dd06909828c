#include "core/bookmarks/bookmark_file.h"

#include <cerrno>

#include "core/files/private_files.h"

namespace vesk {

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
    for (const Json& element : *list) {
        try {
            collection.bookmarks.push_back(bookmarkFromJson(element));
        } catch (const RecordError&) {
            if (skipped) ++*skipped;
        }
    }
    if (const Json* folders = json::member(*root, "folders"); folders && !folders->is_null()) {
        if (!folders->is_array()) throw RecordError("The bookmark folders are not a list.");
        for (const Json& folder : *folders) {
            if (folder.is_string()) collection.folders.push_back(folder.get<std::string>());
        }
    }
    if (const Json* places = json::member(*root, "places"); places && places->is_array()) {
        for (const Json& place : *places) {
            // A place is only where a bookmark stands: one that cannot be read is left out.
            if (auto read = placeFromJson(place)) collection.places.push_back(std::move(*read));
        }
    }
    return collection;
}

std::string BookmarkFile::encoded(const BookmarkCollection& collection) {
    OrderedJson root;
    root["version"] = 1;
    root["bookmarks"] = OrderedJson::array();
    for (const auto& bookmark : collection.bookmarks) root["bookmarks"].push_back(toJson(bookmark));
    if (!collection.folders.empty()) root["folders"] = collection.folders;
    if (!collection.places.empty()) {
        root["places"] = OrderedJson::array();
        for (const auto& place : collection.places) root["places"].push_back(toJson(place));
    }
    return json::dump(root);
}

void BookmarkFile::write(const BookmarkCollection& collection) const { private_files::write(encoded(collection), url); }

}  // namespace vesk
