#pragma once
// One bookmark and its JSON form, shared by the bookmarks file and the older session file.

#include <optional>
#include <stdexcept>
#include <string>

#include "core/base/dates.h"
#include "core/base/json.h"

namespace vesk {

// A record that cannot be read: a required key missing, a null, or a value of the wrong type.
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Bookmark {
    std::string id;
    std::string title;
    std::string url;
    std::optional<std::string> folder;
    std::optional<std::string> source;
    // When the bookmark was made here, or as another browser's file gave them.
    std::optional<Date> added;
    std::optional<Date> modified;
    bool operator==(const Bookmark&) const = default;
};

// Where a folder or a separator stands among the bookmarks of the folder that holds it, and a
// folder's dates: what a bookmarks file keeps beyond the bookmarks and the folders' names.
struct BookmarkPlace {
    bool separator = false;
    std::optional<std::string>
        path;  // the folder's own; a separator's is the folder it stands in (none: the top level)
    std::optional<std::string> after;  // the id of the bookmark it follows there; none: before them all
    std::optional<Date> added;         // a folder's
    std::optional<Date> modified;
    bool operator==(const BookmarkPlace&) const = default;
};

// Keys "id", "title", "url", then "folder", "source", "added" and "modified" (ISO 8601) when present.
OrderedJson toJson(const Bookmark& bookmark);
// Throws RecordError for a missing id, title or address, a value that is not a text, or an id that
// is not a UUID (read in either case, kept in upper case). An unreadable date is left out.
Bookmark bookmarkFromJson(const Json& value);
// The same for a record kept apart from its id; `value`'s own "id" is not read.
Bookmark bookmarkWithId(const Json& value, const std::string& id);

// Keys "separator" (only when true), "path", "after", "added" and "modified", each when present.
OrderedJson toJson(const BookmarkPlace& place);
// None for a value that is not an object or holds a key of the wrong type.
std::optional<BookmarkPlace> placeFromJson(const Json& value);

}  // namespace vesk
