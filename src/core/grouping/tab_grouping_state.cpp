#include "core/grouping/tab_grouping_state.h"

#include <glib.h>

#include <stdexcept>

#include "core/base/identifiers.h"
#include "core/browser/browser_tab.h"
#include "core/files/private_files.h"

namespace vesk {
namespace {

struct Unreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const Json& required(const Json& object, const char* key) {
    const Json* found = json::member(object, key);
    if (!found) throw Unreadable(std::string("missing ") + key);
    return *found;
}

std::string text(const Json& value) {
    if (!value.is_string()) throw Unreadable("not a text");
    return value.get<std::string>();
}

bool boolean(const Json& value) {
    if (!value.is_boolean()) throw Unreadable("not a boolean");
    return value.get<bool>();
}

std::string uuid(const Json& value) {
    auto normalized = normalizedUUID(text(value));
    if (!normalized) throw Unreadable("not a UUID");
    return *normalized;
}

Date date(const Json& value) {
    auto parsed = parseISO8601(text(value));
    if (!parsed) throw Unreadable("not a date");
    return *parsed;
}

const Json& array(const Json& value) {
    if (!value.is_array()) throw Unreadable("not a list");
    return value;
}

const Json& object(const Json& value) {
    if (!value.is_object()) throw Unreadable("not an object");
    return value;
}

std::vector<std::string> uuids(const Json& value) {
    std::vector<std::string> result;
    for (const Json& element : array(value)) result.push_back(uuid(element));
    return result;
}

// A key that may be missing or null.
template <class Read>
auto optionalValue(const Json& object, const char* key, Read read) -> std::optional<decltype(read(object))> {
    const Json* found = json::member(object, key);
    if (!found || found->is_null()) return std::nullopt;
    return read(*found);
}

TabGroup::Source source(const Json& value) {
    std::string raw = text(value);
    if (raw == "ai") return TabGroup::Source::ai;
    if (raw == "manual") return TabGroup::Source::manual;
    throw Unreadable("unknown source");
}

TabGroup group(const Json& value) {
    object(value);
    TabGroup result;
    result.collapsed = boolean(required(value, "collapsed"));
    result.comparable = optionalValue(value, "comparable", boolean);
    result.id = uuid(required(value, "id"));
    result.intent = text(required(value, "intent"));
    result.name = text(required(value, "name"));
    result.rationale = text(required(value, "rationale"));
    result.source = source(required(value, "source"));
    result.tabIDs = uuids(required(value, "tabIDs"));
    result.userNamed = boolean(required(value, "userNamed"));
    return result;
}

ManualGroupPreference hint(const Json& value) {
    object(value);
    ManualGroupPreference result;
    result.key = text(required(value, "key"));
    result.name = text(required(value, "name"));
    result.updatedAt = date(required(value, "updatedAt"));
    for (const Json& url : array(required(value, "urls"))) result.urls.push_back(text(url));
    return result;
}

int version(const Json& value) {
    if (!value.is_number()) throw Unreadable("not a number");
    return static_cast<int>(value.get<double>());
}

std::map<std::string, std::string> placed(const Json& value) {
    std::map<std::string, std::string> result;
    for (const auto& [key, url] : object(value).items()) result[key] = text(url);
    return result;
}

std::map<std::string, std::string> former(const Json& value) {
    std::map<std::string, std::string> result;
    for (const auto& [key, groupID] : object(value).items()) result[key] = uuid(groupID);
    return result;
}

// Reads each entry of a list on its own; an unreadable one is skipped and counted.
template <class T, class Read>
std::vector<T> each(const Json* list, Read read, int& skipped) {
    std::vector<T> result;
    if (!list) return result;
    if (!list->is_array()) {
        ++skipped;
        return result;
    }
    for (const Json& element : *list) {
        try {
            result.push_back(read(element));
        } catch (const Unreadable&) {
            ++skipped;
        }
    }
    return result;
}

template <class Read>
std::map<std::string, std::string> eachEntry(const Json* map, Read read, int& skipped) {
    std::map<std::string, std::string> result;
    if (!map) return result;
    if (!map->is_object()) {
        ++skipped;
        return result;
    }
    for (const auto& [key, value] : map->items()) {
        try {
            result[key] = read(value);
        } catch (const Unreadable&) {
            ++skipped;
        }
    }
    return result;
}

template <class T, class Read>
std::optional<T> lenient(const Json& root, const char* key, Read read, int& skipped) {
    try {
        return optionalValue(root, key, read);
    } catch (const Unreadable&) {
        ++skipped;
        return std::nullopt;
    }
}

// What can be read of a file in neither form; `skipped` counts what could not.
TabGroupingState entryByEntry(const Json& root, int& skipped) {
    TabGroupingState state;
    if (!root.is_object()) {
        ++skipped;
        return state;
    }
    state.version = lenient<int>(root, "version", version, skipped).value_or(1);
    state.groups = each<TabGroup>(json::member(root, "groups"), group, skipped);
    state.unassigned = each<std::string>(json::member(root, "unassigned"), uuid, skipped);
    state.placedURLs = eachEntry(json::member(root, "placedURLs"), text, skipped);
    state.formerGroups = eachEntry(json::member(root, "formerGroups"), uuid, skipped);
    state.hints = each<ManualGroupPreference>(json::member(root, "hints"), hint, skipped);
    state.signature = lenient<std::string>(root, "signature", text, skipped);
    state.groupedAt = lenient<Date>(root, "groupedAt", date, skipped);
    return state;
}

Json toJson(const TabGroup& group) {
    Json out = {{"collapsed", group.collapsed},
                {"id", group.id},
                {"intent", group.intent},
                {"name", group.name},
                {"rationale", group.rationale},
                {"source", group.source == TabGroup::Source::ai ? "ai" : "manual"},
                {"tabIDs", group.tabIDs},
                {"userNamed", group.userNamed}};
    if (group.comparable) out["comparable"] = *group.comparable;
    return out;
}

Json toJson(const ManualGroupPreference& hint) {
    return {{"key", hint.key}, {"name", hint.name}, {"updatedAt", iso8601(hint.updatedAt)}, {"urls", hint.urls}};
}

}  // namespace

GroupableTab GroupableTab::of(const BrowserTab& tab, const std::optional<std::string>& selectedID) {
    GroupableTab result;
    result.id = tab.id();
    result.url = tab.url.get();
    result.title = tab.title.get();
    result.openerID = tab.openerID;
    result.createdAt = tab.createdAt;
    result.urlChangedAt = tab.urlChangedAt;
    result.pinned = tab.pinned.get();
    result.agentOwner = tab.agentOwner;
    result.isSelected = selectedID && *selectedID == tab.id();
    result.isLoading = tab.loading.get() || tab.requestedURL.get().has_value();
    return result;
}

std::set<std::string> TabGroupingState::placedIDs() const {
    std::set<std::string> ids(unassigned.begin(), unassigned.end());
    for (const auto& group : groups) ids.insert(group.tabIDs.begin(), group.tabIDs.end());
    return ids;
}

namespace tab_grouping_file {

std::string encode(const TabGroupingState& state) {
    Json groups = Json::array();
    for (const auto& group : state.groups) groups.push_back(toJson(group));
    Json hints = Json::array();
    for (const auto& hint : state.hints) hints.push_back(toJson(hint));
    Json out = {{"formerGroups", Json(state.formerGroups)},
                {"groups", groups},
                {"hints", hints},
                {"placedURLs", Json(state.placedURLs)},
                {"unassigned", state.unassigned},
                {"version", state.version}};
    if (state.signature) out["signature"] = *state.signature;
    if (state.groupedAt) out["groupedAt"] = iso8601(*state.groupedAt);
    return json::dump(out);
}

std::optional<TabGroupingState> decode(const Json& root) {
    try {
        object(root);
        TabGroupingState state;
        state.version = version(required(root, "version"));
        for (const Json& value : array(required(root, "groups"))) state.groups.push_back(group(value));
        state.unassigned = uuids(required(root, "unassigned"));
        state.placedURLs = placed(required(root, "placedURLs"));
        state.formerGroups = former(required(root, "formerGroups"));
        for (const Json& value : array(required(root, "hints"))) state.hints.push_back(hint(value));
        state.signature = optionalValue(root, "signature", text);
        state.groupedAt = optionalValue(root, "groupedAt", date);
        return state;
    } catch (const Unreadable&) {
        return std::nullopt;
    }
}

std::optional<TabGroupingState> decodeLegacy(const Json& root) {
    try {
        object(root);
        text(required(root, "signature"));
        TabGroupingState state;
        for (const Json& value : array(required(root, "groups"))) {
            object(value);
            TabGroup taken;
            taken.id = newUUID();
            taken.name = text(required(value, "name"));
            taken.intent = "General";
            taken.rationale = text(required(value, "summary"));
            taken.tabIDs = uuids(required(value, "tabIDs"));
            state.groups.push_back(std::move(taken));
        }
        return state;
    } catch (const Unreadable&) {
        return std::nullopt;
    }
}

Loaded load(const std::filesystem::path& file) {
    Loaded loaded;
    private_files::removeStaleTemporaries({file});
    auto bytes = private_files::read(file);
    if (!bytes) return loaded;
    auto root = json::parse(*bytes);
    if (root) {
        if (auto state = decode(*root)) {
            loaded.state = std::move(*state);
            return loaded;
        }
        if (auto state = decodeLegacy(*root)) {
            loaded.state = std::move(*state);
            return loaded;
        }
    }
    int skipped = 0;
    loaded.state = root ? entryByEntry(*root, skipped) : TabGroupingState{};
    auto aside = private_files::setAside(file);
    loaded.writable = aside.has_value();
    std::string what = root ? "Some saved tab groups could not be read." : "The saved tab groups could not be read.";
    loaded.problem = aside ? what + " The original file was kept as \u201C" + aside->filename().string() + "\u201D."
                           : what + " The original file is preserved; move \u201C" + file.filename().string() +
                                 "\u201D out of the Intelligence folder to group tabs again.";
    g_warning("Vesk tab groups: %s", loaded.problem->c_str());
    return loaded;
}

}  // namespace tab_grouping_file
}  // namespace vesk
