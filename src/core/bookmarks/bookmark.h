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

// Keys "id", "title", "url", then "folder", "source", "added" and "modified" (ISO 8601) when present.
OrderedJson toJson(const Bookmark& bookmark);
// Throws RecordError for a missing id, title or address, a value that is not a text, or an id that
// is not a UUID (read in either case, kept in upper case). An unreadable date is left out.
Bookmark bookmarkFromJson(const Json& value);
// The same for a record kept apart from its id; `value`'s own "id" is not read.
Bookmark bookmarkWithId(const Json& value, const std::string& id);

}  // namespace vesk
