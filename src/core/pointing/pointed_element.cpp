/*
 * Builds pointed elements from the page script's JSON and converts them to and from their stored
 * form. The two directions differ in strictness: fromScript and fromFacts check types themselves
 * and return nothing or skip bad parts, while the from_json functions throw on a missing required
 * key or a wrong type. fromFacts starts with PointHover::fromScript, so facts without a valid rect
 * and path never become an element. Whatever to_json writes under a key, from_json must read in
 * the same shape, so change both together.
 */
#include "core/pointing/pointed_element.h"

#include <stdexcept>

#include <glib.h>

#include "core/base/enum_names.h"
#include "core/base/identifiers.h"

namespace vesk {

namespace {

// Listed in the order of the Method enumerators. to_json stores these names, so renaming one makes
// from_json throw on records saved before the change.
constexpr auto kMethods = enum_names::inOrder<SourceRef::Method::gitGrep>(
    {"reactDebugSource", "vueFile", "svelteMeta", "inspectorAttributes", "gitGrep"});

// Treats a missing key, a value of another type and an empty string alike, so an optional filled
// from here holds real text or nothing.
std::optional<std::string> nonEmptyString(const Json& value, std::string_view key) {
    const Json* member = json::member(value, key);
    if (!member || !member->is_string() || member->get<std::string>().empty()) return std::nullopt;
    return member->get<std::string>();
}

// Escapes the path as a URI, so a space becomes %20. g_filename_to_uri returns null for a path
// that is not absolute, and the plain path is used then; g_free accepts null.
std::string fileURL(const std::filesystem::path& file) {
    gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    std::string text = uri ? uri : file.string();
    g_free(uri);
    return text;
}

// Throws instead of dropping the picture, so one malformed address makes the whole record fail to
// load.
std::filesystem::path fromFileURL(const std::string& text) {
    gchar* name = g_filename_from_uri(text.c_str(), nullptr, nullptr);
    if (!name) throw std::invalid_argument("Not a file address: " + text);
    std::filesystem::path file = name;
    g_free(name);
    return file;
}

}  // namespace

std::optional<SourceRef::Method> SourceRef::methodNamed(std::string_view raw) {
    return enum_names::valueOf(kMethods, raw);
}

// The last argument is the name used for a value outside the table.
std::string SourceRef::rawValue(Method method) { return std::string(enum_names::nameOf(kMethods, method, "gitGrep")); }

std::string SourceRef::pathAndLine() const {
    return line ? path + ":" + std::to_string(*line) : path;
}

std::optional<PointHover> PointHover::fromScript(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const Json* rect = json::member(value, "rect");
    if (!rect || !rect->is_array() || rect->size() != 4) return std::nullopt;
    // Check all four before any is read, because get<double> throws on a value that is not a
    // number.
    for (const auto& number : *rect)
        if (!number.is_number()) return std::nullopt;
    auto path = nonEmptyString(value, "path");
    if (!path) return std::nullopt;
    PointHover hover;
    // The script's order is x, y, width, height.
    hover.rect = {(*rect)[0].get<double>(), (*rect)[1].get<double>(), (*rect)[2].get<double>(), (*rect)[3].get<double>()};
    hover.radius = json::number(value, "radius");
    hover.label = json::string(value, "label", "element");
    hover.tag = json::string(value, "tag", "element");
    hover.role = json::optionalString(value, "role");
    hover.path = *path;
    return hover;
}

// Each call makes a new id, so the same facts read twice give two distinct elements. Source,
// candidates, component, picture, project and textWithheld keep their defaults here and have to be
// filled in afterwards.
std::optional<PointedElement> PointedElement::fromFacts(const Json& facts, int index) {
    auto hover = PointHover::fromScript(facts);
    if (!hover) return std::nullopt;
    PointedElement element;
    element.id = newUUID();
    element.index = index;
    element.pageURL = json::string(facts, "url");
    if (const Json* viewport = json::member(facts, "viewport"); viewport && viewport->is_array()) {
        // One entry that is not a number discards both sizes, leaving them 0; an array with a
        // single number sets only the width.
        bool numbers = std::all_of(viewport->begin(), viewport->end(), [](const Json& n) { return n.is_number(); });
        if (numbers && viewport->size() > 0) element.viewportWidth = (*viewport)[0].get<double>();
        if (numbers && viewport->size() > 1) element.viewportHeight = (*viewport)[1].get<double>();
    }
    element.rect = hover->rect;
    element.tag = hover->tag;
    element.role = hover->role;
    element.name = nonEmptyString(facts, "name");
    element.text = nonEmptyString(facts, "text");
    for (const auto& item : json::array(facts, "styles")) {
        // A malformed style entry is skipped alone; the remaining pairs keep their order.
        if (item.is_array() && item.size() == 2 && item[0].is_string() && item[1].is_string())
            element.styles.push_back({item[0].get<std::string>(), item[1].get<std::string>()});
    }
    element.locator = json::string(facts, "locator");
    element.selectorLabel = hover->label;
    element.cornerRadius = hover->radius;
    return element;
}

void to_json(Json& json, const SourceRef& source) {
    json = Json::object();
    json["path"] = source.path;
    // Optional members are left out when empty, not written as null: from_json tests only whether
    // the key exists, and a null there would throw.
    if (source.line) json["line"] = *source.line;
    if (source.column) json["column"] = *source.column;
    if (source.component) json["component"] = *source.component;
    json["method"] = SourceRef::rawValue(source.method);
}

void from_json(const Json& json, SourceRef& source) {
    source.path = json.at("path").get<std::string>();
    source.line = json.contains("line") ? std::optional(json.at("line").get<int>()) : std::nullopt;
    source.column = json.contains("column") ? std::optional(json.at("column").get<int>()) : std::nullopt;
    source.component = json.contains("component") ? std::optional(json.at("component").get<std::string>()) : std::nullopt;
    auto method = SourceRef::methodNamed(json.at("method").get<std::string>());
    // An unknown method is an error here, and it also fails the PointedElement whose source or
    // candidates contain it.
    if (!method) throw std::invalid_argument("Unknown source method");
    source.method = *method;
}

void to_json(Json& json, const PointedElement& e) {
    json = Json::object();
    json["id"] = e.id;
    json["index"] = e.index;
    json["pageURL"] = e.pageURL;
    json["viewport"] = Json::array({e.viewportWidth, e.viewportHeight});
    // Stored as origin and size pairs: x 10, y 20, width 300, height 40 becomes
    // [[10,20],[300,40]]. This differs from the flat four numbers that fromScript reads.
    json["rect"] = Json::array({Json::array({e.rect.x, e.rect.y}), Json::array({e.rect.width, e.rect.height})});
    json["tag"] = e.tag;
    if (e.role) json["role"] = *e.role;
    if (e.name) json["name"] = *e.name;
    if (e.text) json["text"] = *e.text;
    // Created before the loop so that an element without styles still stores an empty array;
    // from_json requires the key.
    json["styles"] = Json::array();
    for (const auto& style : e.styles) json["styles"].push_back({{"name", style.name}, {"value", style.value}});
    json["locator"] = e.locator;
    json["selectorLabel"] = e.selectorLabel;
    json["cornerRadius"] = e.cornerRadius;
    if (e.source) json["source"] = *e.source;
    json["candidates"] = e.candidates;
    if (e.component) json["component"] = *e.component;
    if (e.imageURL) json["imageURL"] = fileURL(*e.imageURL);
    if (e.projectID) json["projectID"] = *e.projectID;
    json["textWithheld"] = e.textWithheld;
    if (e.path) json["path"] = *e.path;
}

// Fields are assigned one by one, so a throw partway leaves `e` partly overwritten; discard it in
// that case. On success each optional absent from the JSON is cleared, so a reused object keeps
// nothing from its former record.
void from_json(const Json& json, PointedElement& e) {
    auto optional = [&](const char* key) {
        return json.contains(key) ? std::optional(json.at(key).get<std::string>()) : std::nullopt;
    };
    // The id also names the picture folder, so text that is not a UUID is refused before it is
    // stored.
    auto id = normalizedUUID(json.at("id").get<std::string>());
    if (!id) throw std::invalid_argument("Not a UUID");
    e.id = *id;
    e.index = json.at("index").get<int>();
    e.pageURL = json.at("pageURL").get<std::string>();
    const Json& viewport = json.at("viewport");
    e.viewportWidth = viewport.at(0).get<double>();
    e.viewportHeight = viewport.at(1).get<double>();
    const Json& rect = json.at("rect");
    e.rect = {rect.at(0).at(0).get<double>(), rect.at(0).at(1).get<double>(), rect.at(1).at(0).get<double>(),
              rect.at(1).at(1).get<double>()};
    e.tag = json.at("tag").get<std::string>();
    e.role = optional("role");
    e.name = optional("name");
    e.text = optional("text");
    e.styles.clear();
    for (const auto& style : json.at("styles")) e.styles.push_back({style.at("name").get<std::string>(), style.at("value").get<std::string>()});
    e.locator = json.at("locator").get<std::string>();
    e.selectorLabel = json.at("selectorLabel").get<std::string>();
    e.cornerRadius = json.at("cornerRadius").get<double>();
    e.source = json.contains("source") ? std::optional(json.at("source").get<SourceRef>()) : std::nullopt;
    e.candidates = json.at("candidates").get<std::vector<SourceRef>>();
    e.component = optional("component");
    if (auto image = optional("imageURL")) e.imageURL = fromFileURL(*image);
    else e.imageURL.reset();
    e.projectID = optional("projectID");
    e.textWithheld = json.at("textWithheld").get<bool>();
    e.path = optional("path");
}

}  // namespace vesk
