#include "core/browser/session_records.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/text/folding.h"
#include "core/text/graphemes.h"

namespace vesk {
namespace {

[[noreturn]] void fail(std::string_view key, std::string_view problem) {
    throw RecordError("The value of \"" + std::string(key) + "\" " + std::string(problem) + ".");
}

// A present, non-null member; nullptr when the key is missing or null.
const Json* present(const Json& object, std::string_view key) {
    const Json* found = json::member(object, key);
    return found && !found->is_null() ? found : nullptr;
}

const Json& required(const Json& object, std::string_view key) {
    if (!object.is_object()) throw RecordError("A record is not a JSON object.");
    const Json* found = present(object, key);
    if (!found) fail(key, "is missing");
    return *found;
}

std::string stringValue(const Json& value, std::string_view key) {
    if (!value.is_string()) fail(key, "is not a text");
    return value.get<std::string>();
}

std::string uuidValue(const Json& value, std::string_view key) {
    auto id = normalizedUUID(stringValue(value, key));
    if (!id) fail(key, "is not a UUID");
    return *id;
}

bool boolValue(const Json& value, std::string_view key) {
    if (!value.is_boolean()) fail(key, "is not true or false");
    return value.get<bool>();
}

double numberValue(const Json& value, std::string_view key) {
    if (!value.is_number()) fail(key, "is not a number");
    return value.get<double>();
}

std::string base64Value(const Json& value, std::string_view key) {
    std::string text = stringValue(value, key);
    if (text.empty() || text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") != std::string::npos ||
        text.size() % 4 != 0) {
        fail(key, "is not base64");
    }
    gsize length = 0;
    guchar* bytes = g_base64_decode(text.c_str(), &length);
    std::string decoded(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    return decoded;
}

Date dateValue(const Json& value, std::string_view key) { return dateFromSecondsSince2001(numberValue(value, key)); }

const Json& listValue(const Json& value, std::string_view key) {
    if (!value.is_array()) fail(key, "is not a list");
    return value;
}

// Optional values: absent when missing or null, and also when malformed, so that one bad
// optional value costs only itself.
template <class Read>
auto optional(const Json& object, std::string_view key, Read read) -> std::optional<decltype(read(object, key))> {
    const Json* found = present(object, key);
    if (!found) return std::nullopt;
    try {
        return read(*found, key);
    } catch (const RecordError&) {
        return std::nullopt;
    }
}

double finite(double value, std::string_view key) {
    if (!std::isfinite(value)) fail(key, "is not a finite number");
    return value;
}

void putDate(OrderedJson& out, const char* key, const std::optional<Date>& date) {
    if (date) out[key] = finite(secondsSince2001(*date), key);
}

template <class T>
OrderedJson list(const std::vector<T>& items) {
    OrderedJson out = OrderedJson::array();
    for (const auto& item : items) out.push_back(toJson(item));
    return out;
}

}  // namespace

std::optional<std::string> ManualTabGroup::cleanName(const std::string& text) {
    std::string collapsed = folding::collapsedWhiteSpace(text);
    if (collapsed.empty()) return std::nullopt;
    return std::string(graphemes::prefix(collapsed, 60));
}

SealPigment ManualTabGroup::nextColor(const std::vector<ManualTabGroup>& groups) {
    for (SealPigment pigment : allSealPigments) {
        bool used = false;
        for (const auto& group : groups) used = used || group.color == pigment;
        if (!used) return pigment;
    }
    auto last = static_cast<std::size_t>(groups.back().color);
    return static_cast<SealPigment>((last + 1) % allSealPigments.size());
}

SavedTab SavedTab::fresh() {
    SavedTab tab;
    tab.id = newUUID();
    return tab;
}

double TabSplit::clampRatio(double ratio) {
    if (!std::isfinite(ratio)) return 0.5;
    return std::clamp(ratio, kNarrowest, 1 - kNarrowest);
}

SavedWindow SavedWindow::fresh() {
    SavedWindow window;
    window.id = newUUID();
    return window;
}

std::vector<SavedWindow> Session::restoredWindows() const {
    if (windows) return *windows;
    SavedWindow single = SavedWindow::fresh();
    single.tabs = tabs;
    single.selected = selected;
    single.groups = groups;
    return {single};
}

OrderedJson toJson(const ManualTabGroup& group) {
    OrderedJson out;
    out["id"] = group.id;
    out["name"] = group.name;
    out["color"] = pigmentName(group.color);
    out["collapsed"] = group.collapsed;
    out["tabIDs"] = group.tabIDs;
    return out;
}

OrderedJson toJson(const SavedTab& tab) {
    OrderedJson out;
    out["id"] = tab.id;
    out["url"] = tab.url;
    out["title"] = tab.title;
    out["pinned"] = tab.pinned;
    if (tab.openerID) out["openerID"] = *tab.openerID;
    putDate(out, "createdAt", tab.createdAt);
    putDate(out, "lastActivatedAt", tab.lastActivatedAt);
    putDate(out, "urlChangedAt", tab.urlChangedAt);
    if (tab.sessionState) {
        gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(tab.sessionState->data()), tab.sessionState->size());
        out["sessionState"] = encoded;
        g_free(encoded);
    }
    return out;
}

OrderedJson toJson(const TabSplit& split) {
    OrderedJson out;
    out["leading"] = split.leading;
    out["trailing"] = split.trailing;
    out["ratio"] = finite(split.ratio, "ratio");
    return out;
}

OrderedJson toJson(const SavedFrame& frame) {
    OrderedJson out;
    out["x"] = finite(frame.x, "x");
    out["y"] = finite(frame.y, "y");
    out["width"] = finite(frame.width, "width");
    out["height"] = finite(frame.height, "height");
    return out;
}

OrderedJson toJson(const SavedWindow& window) {
    OrderedJson out;
    out["id"] = window.id;
    out["tabs"] = list(window.tabs);
    if (window.selected) out["selected"] = *window.selected;
    if (window.groups) out["groups"] = list(*window.groups);
    if (window.frame) out["frame"] = toJson(*window.frame);
    if (window.wallWidth) out["wallWidth"] = finite(*window.wallWidth, "wallWidth");
    if (window.wallVisible) out["wallVisible"] = *window.wallVisible;
    if (window.tabLayout) out["tabLayout"] = *window.tabLayout;
    if (window.splits) out["splits"] = list(*window.splits);
    return out;
}

OrderedJson toJson(const FoldedTabGroup& group) {
    OrderedJson out;
    out["id"] = group.id;
    out["name"] = group.name;
    out["summary"] = group.summary;
    out["foldedAt"] = finite(secondsSince2001(group.foldedAt), "foldedAt");
    out["tabs"] = list(group.tabs);
    return out;
}

OrderedJson toJson(const Session& session) {
    OrderedJson out;
    out["tabs"] = list(session.tabs);
    if (session.selected) out["selected"] = *session.selected;
    out["bookmarks"] = list(session.bookmarks);
    if (session.groups) out["groups"] = list(*session.groups);
    if (session.folded) out["folded"] = list(*session.folded);
    if (session.windows) out["windows"] = list(*session.windows);
    if (session.closedWindow) out["closedWindow"] = toJson(*session.closedWindow);
    return out;
}

ManualTabGroup manualTabGroupFromJson(const Json& value) {
    if (!value.is_object()) throw RecordError("A group is not a JSON object.");
    // Every key may be missing; a key of the wrong type fails the group.
    ManualTabGroup group;
    const Json* id = present(value, "id");
    group.id = id ? uuidValue(*id, "id") : newUUID();
    if (const Json* name = present(value, "name")) group.name = stringValue(*name, "name");
    if (const Json* color = present(value, "color")) {
        group.color = pigmentNamed(stringValue(*color, "color")).value_or(SealPigment::paynesGrey);
    }
    if (const Json* collapsed = present(value, "collapsed")) group.collapsed = boolValue(*collapsed, "collapsed");
    if (const Json* ids = present(value, "tabIDs")) {
        for (const Json& tabID : listValue(*ids, "tabIDs")) group.tabIDs.push_back(uuidValue(tabID, "tabIDs"));
    }
    return group;
}

SavedTab savedTabFromJson(const Json& value) {
    SavedTab tab;
    tab.id = uuidValue(required(value, "id"), "id");
    tab.url = stringValue(required(value, "url"), "url");
    tab.title = stringValue(required(value, "title"), "title");
    tab.pinned = boolValue(required(value, "pinned"), "pinned");
    tab.openerID = optional(value, "openerID", uuidValue);
    tab.createdAt = optional(value, "createdAt", dateValue);
    tab.lastActivatedAt = optional(value, "lastActivatedAt", dateValue);
    tab.urlChangedAt = optional(value, "urlChangedAt", dateValue);
    tab.sessionState = optional(value, "sessionState", base64Value);
    return tab;
}

TabSplit tabSplitFromJson(const Json& value) {
    TabSplit split;
    split.leading = uuidValue(required(value, "leading"), "leading");
    split.trailing = uuidValue(required(value, "trailing"), "trailing");
    if (const Json* ratio = present(value, "ratio")) split.ratio = TabSplit::clampRatio(numberValue(*ratio, "ratio"));
    return split;
}

namespace {

SavedFrame frameValue(const Json& value, std::string_view) {
    return SavedFrame{numberValue(required(value, "x"), "x"), numberValue(required(value, "y"), "y"),
                      numberValue(required(value, "width"), "width"), numberValue(required(value, "height"), "height")};
}

std::vector<ManualTabGroup> groupList(const Json& value, std::string_view key, int* skipped) {
    return readEach(listValue(value, key), manualTabGroupFromJson, skipped);
}

std::vector<SavedTab> tabList(const Json& value, std::string_view key, int* skipped) {
    return readEach(listValue(value, key), savedTabFromJson, skipped);
}

}  // namespace

SavedWindow savedWindowFromJson(const Json& value, int* skipped) {
    SavedWindow window;
    window.id = uuidValue(required(value, "id"), "id");
    window.tabs = tabList(required(value, "tabs"), "tabs", skipped);
    window.selected = optional(value, "selected", uuidValue);
    window.groups = optional(value, "groups", [&](const Json& v, std::string_view k) { return groupList(v, k, skipped); });
    window.frame = optional(value, "frame", frameValue);
    window.wallWidth = optional(value, "wallWidth", numberValue);
    window.wallVisible = optional(value, "wallVisible", boolValue);
    window.tabLayout = optional(value, "tabLayout", stringValue);
    if (const Json* splits = present(value, "splits")) {
        window.splits = readEach(listValue(*splits, "splits"), tabSplitFromJson, skipped);
    }
    return window;
}

FoldedTabGroup foldedTabGroupFromJson(const Json& value, int* skipped) {
    FoldedTabGroup group;
    group.id = uuidValue(required(value, "id"), "id");
    group.name = stringValue(required(value, "name"), "name");
    group.summary = stringValue(required(value, "summary"), "summary");
    group.foldedAt = dateValue(required(value, "foldedAt"), "foldedAt");
    group.tabs = tabList(required(value, "tabs"), "tabs", skipped);
    return group;
}

Session sessionFromJson(const Json& value, int* skipped) {
    if (!value.is_object()) throw RecordError("The session is not a JSON object.");
    // The root's own keys are read strictly; the records inside its lists are skipped one by one.
    Session session;
    session.tabs = tabList(required(value, "tabs"), "tabs", skipped);
    session.bookmarks = readEach(listValue(required(value, "bookmarks"), "bookmarks"), bookmarkFromJson, skipped);
    if (const Json* selected = present(value, "selected")) session.selected = normalizedUUID(stringValue(*selected, "selected"));
    if (const Json* groups = present(value, "groups")) session.groups = groupList(*groups, "groups", skipped);
    if (const Json* folded = present(value, "folded")) {
        session.folded = readEach(listValue(*folded, "folded"),
                                  [&](const Json& v) { return foldedTabGroupFromJson(v, skipped); }, skipped);
    }
    if (const Json* windows = present(value, "windows")) {
        session.windows = readEach(listValue(*windows, "windows"),
                                   [&](const Json& v) { return savedWindowFromJson(v, skipped); }, skipped);
    }
    if (const Json* closed = present(value, "closedWindow")) {
        try {
            session.closedWindow = savedWindowFromJson(*closed, skipped);
        } catch (const RecordError&) {
            if (skipped) ++*skipped;
        }
    }
    return session;
}

}  // namespace vesk
