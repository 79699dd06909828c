#include "core/bookmarks/bookmark.h"

#include "core/base/identifiers.h"

namespace vesk {
namespace {

std::string text(const Json& object, const char* key) {
    const Json* value = json::member(object, key);
    if (!value || value->is_null()) throw RecordError(std::string("The value of \"") + key + "\" is missing.");
    if (!value->is_string()) throw RecordError(std::string("The value of \"") + key + "\" is not a text.");
    return value->get<std::string>();
}

std::optional<std::string> optionalText(const Json& object, const char* key) {
    const Json* value = json::member(object, key);
    if (!value || value->is_null()) return std::nullopt;
    return text(object, key);
}

std::optional<Date> optionalDate(const Json& object, const char* key) {
    auto text = json::optionalString(object, key);
    return text ? parseISO8601(*text) : std::nullopt;
}

}  // namespace

OrderedJson toJson(const Bookmark& bookmark) {
    OrderedJson out;
    out["id"] = bookmark.id;
    out["title"] = bookmark.title;
    out["url"] = bookmark.url;
    if (bookmark.folder) out["folder"] = *bookmark.folder;
    if (bookmark.source) out["source"] = *bookmark.source;
    if (bookmark.added) out["added"] = iso8601(*bookmark.added, true);
    if (bookmark.modified) out["modified"] = iso8601(*bookmark.modified, true);
    return out;
}

Bookmark bookmarkFromJson(const Json& value) {
    if (!value.is_object()) throw RecordError("A record is not a JSON object.");
    return bookmarkWithId(value, text(value, "id"));
}

Bookmark bookmarkWithId(const Json& value, const std::string& givenId) {
    if (!value.is_object()) throw RecordError("A record is not a JSON object.");
    Bookmark bookmark;
    auto id = normalizedUUID(givenId);
    if (!id) throw RecordError("The value of \"id\" is not a UUID.");
    bookmark.id = *id;
    bookmark.title = text(value, "title");
    bookmark.url = text(value, "url");
    bookmark.folder = optionalText(value, "folder");
    bookmark.source = optionalText(value, "source");
    bookmark.added = optionalDate(value, "added");
    bookmark.modified = optionalDate(value, "modified");
    return bookmark;
}

OrderedJson toJson(const BookmarkPlace& place) {
    OrderedJson out = OrderedJson::object();
    if (place.separator) out["separator"] = true;
    if (place.path) out["path"] = *place.path;
    if (place.after) out["after"] = *place.after;
    if (place.added) out["added"] = iso8601(*place.added, true);
    if (place.modified) out["modified"] = iso8601(*place.modified, true);
    return out;
}

std::optional<BookmarkPlace> placeFromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    try {
        BookmarkPlace place;
        const Json* separator = json::member(value, "separator");
        if (separator && !separator->is_boolean()) return std::nullopt;
        place.separator = separator && separator->get<bool>();
        place.path = optionalText(value, "path");
        place.after = optionalText(value, "after");
        place.added = optionalDate(value, "added");
        place.modified = optionalDate(value, "modified");
        return place;
    } catch (const RecordError&) {
        return std::nullopt;
    }
}

}  // namespace vesk
