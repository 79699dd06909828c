/*
 * Turns the stored arrangement into JSON text and back, all or nothing: decode and encoded give a
 * complete result or none. Reading goes from decode to file, which uses one small reader per
 * record; a wrong type or a missing required member throws Malformed, which decode turns into an
 * empty result. Writing mirrors this through the toJson overloads, with number and date throwing
 * for values the format cannot hold. A new field needs a line in both directions, or it is lost on
 * the next save.
 */
#include "core/areas/areas_file.h"

#include <cmath>
#include <regex>
#include <stdexcept>

#include <glib.h>

#include "core/base/json.h"

namespace vesk {
namespace {

struct Malformed : std::runtime_error {
    Malformed() : std::runtime_error("malformed areas file") {}
};

// A present, non-null member; nullptr for a missing or null one.
const Json* present(const Json& object, const char* key) {
    // Null counts as absent, so a name of null reads like an object without that key: an optional
    // member takes its default and a required one is refused. The pointer looks into the object
    // and lasts no longer than it does.
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

const Json& required(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) throw Malformed();
    return *value;
}

const Json& asObject(const Json& value) {
    if (!value.is_object()) throw Malformed();
    return value;
}

std::string asString(const Json& value) {
    if (!value.is_string()) throw Malformed();
    return value.get<std::string>();
}

std::int64_t asInteger(const Json& value) {
    // Tests for an integer instead of converting, so 1.5 is refused and not cut down to 1.
    if (!value.is_number_integer()) throw Malformed();
    return value.get<std::int64_t>();
}

// Accepts integers too, which matters because number writes 3.0 as 3 and it has to come back as a
// double.
double asNumber(const Json& value) {
    if (!value.is_number()) throw Malformed();
    return value.get<double>();
}

bool asBoolean(const Json& value) {
    if (!value.is_boolean()) throw Malformed();
    return value.get<bool>();
}

Date asDate(const Json& value) {
    // The pattern fixes the shape before the date parser runs, so a time with a fraction or an
    // offset such as +01:00 is refused here. The second check is for text of the right shape that
    // the parser cannot turn into a date. Being static, the pattern is built once.
    static const std::regex form(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)");
    std::string text = asString(value);
    if (!std::regex_match(text, form)) throw Malformed();
    auto date = parseISO8601(text);
    if (!date) throw Malformed();
    return *date;
}

// A member that is there with the wrong type still throws out of read; only a missing or null one
// gives nullopt.
template <class Read>
auto optional(const Json& object, const char* key, Read read) -> std::optional<decltype(read(object))> {
    if (const Json* value = present(object, key)) return read(*value);
    return std::nullopt;
}

template <class Read>
auto list(const Json& value, Read read) {
    if (!value.is_array()) throw Malformed();
    std::vector<decltype(read(value))> items;
    for (const auto& each : value) items.push_back(read(each));
    return items;
}

template <class Read>
auto keyed(const Json& value, Read read) {
    if (!value.is_object()) throw Malformed();
    std::map<std::string, decltype(read(value))> items;
    for (const auto& [key, each] : value.items()) items.emplace(key, read(each));
    return items;
}

AreasFile::Area area(const Json& value) {
    asObject(value);
    AreasFile::Area read;
    read.id = asString(required(value, "id"));
    // Only the id is required. For the rest the struct's defaults stand unless the key is there,
    // so an object holding just an id gives an area named "Area" with wash 0 and no projects.
    if (auto name = optional(value, "name", asString)) read.name = *name;
    if (auto named = optional(value, "userNamed", asBoolean)) read.userNamed = *named;
    if (auto wash = optional(value, "washIndex", asInteger)) read.washIndex = *wash;
    if (const Json* ids = present(value, "projectIDs")) read.projectIDs = list(*ids, asString);
    return read;
}

AreasFile::Override override_(const Json& value) {
    asObject(value);
    // Filled by position, so the values must follow the order of the fields in
    // AreasFile::Override; two swapped strings would still compile.
    return {asString(required(value, "projectID")), asString(required(value, "areaID")), asDate(required(value, "at")),
            optional(value, "fromName", asString), optional(value, "toName", asString)};
}

AreasFile::Rename rename(const Json& value) {
    asObject(value);
    return {asString(required(value, "areaID")), asString(required(value, "from")), asString(required(value, "to")),
            asDate(required(value, "at"))};
}

AreasFile::Position position(const Json& value) {
    asObject(value);
    return {asString(required(value, "areaID")), asNumber(required(value, "x")), asNumber(required(value, "y")),
            optional(value, "height", asNumber)};
}

AreasFile::Frame frame(const Json& value) {
    asObject(value);
    return {asNumber(required(value, "x")), asNumber(required(value, "y")), asNumber(required(value, "width")),
            asNumber(required(value, "height"))};
}

AreasFile::Snapshot snapshot(const Json& value) {
    asObject(value);
    return {optional(value, "generatedAt", asDate), list(required(value, "areas"), area),
            keyed(required(value, "positions"), position), keyed(required(value, "frames"), frame),
            optional(value, "canvas", frame)};
}

AreasFile file(const Json& value) {
    asObject(value);
    AreasFile read;
    if (auto version = optional(value, "version", asInteger)) read.version = *version;
    read.generatedAt = optional(value, "generatedAt", asDate);
    read.provider = optional(value, "provider", asString);
    read.model = optional(value, "model", asString);
    if (auto signature = optional(value, "indexSignature", asString)) read.indexSignature = *signature;
    if (const Json* each = present(value, "fingerprints")) read.fingerprints = keyed(*each, asString);
    if (const Json* each = present(value, "areas")) read.areas = list(*each, area);
    if (const Json* each = present(value, "overrides")) read.overrides = list(*each, override_);
    if (const Json* each = present(value, "renames")) read.renames = list(*each, rename);
    if (const Json* each = present(value, "positions")) read.positions = keyed(*each, position);
    if (const Json* each = present(value, "frames")) read.frames = keyed(*each, frame);
    read.canvas = optional(value, "canvas", frame);
    if (const Json* each = present(value, "previous")) read.previous = list(*each, snapshot);
    read.lastRunAt = optional(value, "lastRunAt", asDate);
    if (const Json* each = present(value, "colors")) read.colors = keyed(*each, asString);
    if (const Json* each = present(value, "hidden")) read.hidden = list(*each, asString);
    // Without a stored number the count starts one past the number of areas, so three areas give
    // 4. This has to stay after the reading of areas, or the fallback would be 1.
    read.nextAreaNumber = optional(value, "nextAreaNumber", asInteger)
                              .value_or(static_cast<std::int64_t>(read.areas.size()) + 1);
    return read;
}

// Whole numbers as integers, as jq prints them.
Json number(double value) {
    // Below 9.0e15 a double still holds whole numbers exactly and the cast fits 64 bits, so 3.0 is
    // written as 3 without loss; 0.25 and larger values stay doubles. Infinity and NaN have no
    // JSON form and throw, which makes encoded give nothing.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15) {
        return static_cast<std::int64_t>(value);
    }
    if (!std::isfinite(value)) throw Malformed();
    return value;
}

Json date(Date value) {
    std::string text = iso8601(value);
    if (text.empty()) throw Malformed();
    return text;
}

// Leaves the key out instead of writing null; decoding reads both as absent.
void put(Json& object, const char* key, const std::optional<std::string>& value) {
    if (value) object[key] = *value;
}

Json toJson(const AreasFile::Area& value) {
    // The JSON library makes an object from a braced list when every item is a pair that starts
    // with a string, which is what the nested braces here and below rely on.
    return {{"id", value.id}, {"name", value.name}, {"userNamed", value.userNamed},
            {"washIndex", value.washIndex}, {"projectIDs", value.projectIDs}};
}

Json toJson(const AreasFile::Override& value) {
    Json object = {{"projectID", value.projectID}, {"areaID", value.areaID}, {"at", date(value.at)}};
    put(object, "fromName", value.fromName);
    put(object, "toName", value.toName);
    return object;
}

Json toJson(const AreasFile::Rename& value) {
    return {{"areaID", value.areaID}, {"from", value.from}, {"to", value.to}, {"at", date(value.at)}};
}

Json toJson(const AreasFile::Position& value) {
    Json object = {{"areaID", value.areaID}, {"x", number(value.x)}, {"y", number(value.y)}};
    if (value.height) object["height"] = number(*value.height);
    return object;
}

Json toJson(const AreasFile::Frame& value) {
    return {{"x", number(value.x)}, {"y", number(value.y)}, {"width", number(value.width)},
            {"height", number(value.height)}};
}

// Declared ahead because the vector template below calls toJson on snapshots, and a function in an
// unnamed namespace is found there only if it was declared before the template. The definition has
// to wait, since it uses both templates itself.
Json toJson(const AreasFile::Snapshot& value);

template <class Item>
Json toJson(const std::vector<Item>& items) {
    Json array = Json::array();
    for (const auto& each : items) array.push_back(toJson(each));
    return array;
}

template <class Item>
Json toJson(const std::map<std::string, Item>& items) {
    Json object = Json::object();
    for (const auto& [key, each] : items) object[key] = toJson(each);
    return object;
}

Json toJson(const AreasFile::Snapshot& value) {
    Json object = {{"areas", toJson(value.areas)}, {"positions", toJson(value.positions)},
                   {"frames", toJson(value.frames)}};
    if (value.generatedAt) object["generatedAt"] = date(*value.generatedAt);
    if (value.canvas) object["canvas"] = toJson(*value.canvas);
    return object;
}

}  // namespace

std::optional<AreasFile> AreasFile::decode(std::string_view text) {
    auto parsed = json::parse(text);
    if (!parsed) return std::nullopt;
    try {
        return file(*parsed);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> AreasFile::encoded() const {
    try {
        Json object = {{"version", version},
                       {"indexSignature", indexSignature},
                       {"fingerprints", fingerprints},
                       {"areas", toJson(areas)},
                       {"overrides", toJson(overrides)},
                       {"renames", toJson(renames)},
                       {"positions", toJson(positions)},
                       {"frames", toJson(frames)},
                       {"previous", toJson(previous)},
                       {"colors", colors},
                       {"hidden", hidden},
                       {"nextAreaNumber", nextAreaNumber}};
        if (generatedAt) object["generatedAt"] = date(*generatedAt);
        put(object, "provider", provider);
        put(object, "model", model);
        if (canvas) object["canvas"] = toJson(*canvas);
        if (lastRunAt) object["lastRunAt"] = date(*lastRunAt);
        return json::dump(object, 2) + "\n";
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string AreasFile::signature(const std::map<std::string, std::string>& map) {
    std::string text;
    for (const auto& [key, value] : map) {
        // Every line holds at least its tab, so empty text means the first line and no line feed
        // is put before it. A map of a to 1 and b to 2 gives a, tab, 1, line feed, b, tab, 2.
        if (!text.empty()) text += '\n';
        text += key + '\t' + value;
    }
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()),
                                                text.size());
    // GLib allocates the digest and the caller owns it: it is copied first, then released with
    // g_free.
    std::string hex = digest;
    g_free(digest);
    return hex;
}

// Rounds down and not towards zero, so 10.9 becomes 10 and a time before 1970 such as -0.5 becomes
// -1. The stored form has no fractions, so a date that kept one would not come back equal.
Date AreasFile::wholeSeconds(Date date) { return dateFromUnixSeconds(std::floor(unixSeconds(date))); }

}  // namespace vesk
