/*
 * Keeps the user's engines as one JSON list and builds results pages from them. Reads go through
 * all, which skips entries fromJson refuses; save and remove read that list, change it and write
 * it back whole through store. The default is held apart, as an id under its own key, so chosen
 * has to look it up in the list. A search takes its engine from keywordEngine or chosen and fills
 * the words in with resultsFor.
 */
#include "core/search/user_engines.h"

#include <algorithm>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/files/preferences.h"
#include "core/search/search_engine.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

constexpr std::string_view kSpaces = " \t\n\r\f\v";

// Escapes all but the unreserved ASCII characters, UTF-8 bytes included: "c++ é" becomes
// "c%2B%2B%20%C3%A9". A "&" or "#" among the words therefore can't end the query early.
std::string escaped(std::string_view text) {
    gchar* value = g_uri_escape_string(std::string(text).c_str(), nullptr, FALSE);
    std::string out = value;
    g_free(value);
    return out;
}

std::string trimmedText(std::string_view text) { return std::string(unicode::trimmed(text)); }

bool isWebAddress(const std::string& address) {
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return false;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    bool web = (g_ascii_strcasecmp(scheme, "https") == 0 || g_ascii_strcasecmp(scheme, "http") == 0) && host && *host;
    g_uri_unref(uri);
    return web;
}

std::string replacedWords(std::string address, std::string_view words) {
    // The search goes on behind the inserted words, so a "%s" within them is not replaced in turn.
    // For "?q=%s&r=%s" and "cat" the first hit is at 3 and the next search starts at 6.
    for (std::size_t at = address.find("%s"); at != std::string::npos; at = address.find("%s", at + words.size())) {
        address.replace(at, 2, words);
    }
    return address;
}

Json toJson(const UserSearchEngine& engine) {
    return {{"id", engine.id}, {"name", engine.name}, {"address", engine.address}, {"keyword", engine.keyword}};
}

std::optional<UserSearchEngine> fromJson(const Json& value) {
    UserSearchEngine engine{json::string(value, "id"), json::string(value, "name"), json::string(value, "address"),
                            json::string(value, "keyword")};
    // These are the parts an engine can't work without; an empty keyword is accepted.
    if (engine.id.empty() || engine.name.empty() || engine.address.find("%s") == std::string::npos) return std::nullopt;
    return engine;
}

// Whether the stored value holds anything `all` leaves out.
bool holdsUnreadable(const Preferences& preferences) {
    // A missing key has to be ruled out first: the null fallback below is no array and would count
    // as unreadable.
    if (!preferences.contains(user_search_engines::kListKey)) return false;
    Json list = preferences.get<Json>(user_search_engines::kListKey, Json());
    return !list.is_array() || std::ranges::any_of(list, [](const Json& each) { return !fromJson(each); });
}

void store(Preferences& preferences, const std::vector<UserSearchEngine>& engines) {
    // Must come before setJson. The callers built their list with all, so entries it left out are
    // not in `engines` and the write below drops them from the stored list.
    if (holdsUnreadable(preferences)) preferences.keepDamaged(user_search_engines::kListKey, "Some search engines");
    Json list = Json::array();
    for (const UserSearchEngine& each : engines) list.push_back(toJson(each));
    preferences.setJson(user_search_engines::kListKey, std::move(list));
}

}  // namespace

std::string UserSearchEngine::resultsFor(std::string_view words) const {
    return replacedWords(address, escaped(unicode::trimmed(words)));
}

namespace user_search_engines {

std::vector<UserSearchEngine> all(const Preferences& preferences) {
    std::vector<UserSearchEngine> engines;
    Json list = preferences.get<Json>(kListKey, Json::array());
    if (!list.is_array()) return engines;
    for (const Json& each : list) {
        if (auto engine = fromJson(each)) engines.push_back(std::move(*engine));
    }
    return engines;
}

// Checks trimmed copies and answers with the first problem found; save trims the same fields
// before it stores them.
std::optional<std::string> problem(const UserSearchEngine& engine, const std::vector<UserSearchEngine>& others) {
    std::string name = trimmedText(engine.name);
    std::string address = trimmedText(engine.address);
    std::string keyword = trimmedText(engine.keyword);
    if (name.empty()) return "Give the search engine a name.";
    if (address.find("%s") == std::string::npos)
        return "Put %s in the address where the search words go, as in https://example.com/search?q=%s.";
    // The placeholder is filled in first because "%s" is not a valid percent escape and the strict
    // parser would refuse the address.
    if (!isWebAddress(replacedWords(address, "words")))
        return "Enter an address that starts with https:// or http:// and names a site.";
    // keywordEngine compares only the text before the first space, so a keyword with a space in it
    // could never match.
    if (keyword.find_first_of(kSpaces) != std::string::npos) return "Choose a keyword without spaces.";
    if (keyword.empty()) return std::nullopt;
    for (const UserSearchEngine& other : others) {
        // Skipping its own id lets an engine be saved again with the keyword it has. A new
        // engine's id is still empty and stored ids never are, so it is compared with each stored
        // engine. Letter case is ignored, so "W" and "w" collide.
        if (other.id != engine.id && unicode::lowercased(other.keyword) == unicode::lowercased(keyword))
            return "The keyword \u201C" + keyword + "\u201D already belongs to " + other.name +
                   ". Choose another keyword.";
    }
    return std::nullopt;
}

std::optional<std::string> save(Preferences& preferences, UserSearchEngine engine) {
    std::vector<UserSearchEngine> engines = all(preferences);
    if (auto found = problem(engine, engines)) return found;
    engine.name = trimmedText(engine.name);
    engine.address = trimmedText(engine.address);
    engine.keyword = trimmedText(engine.keyword);
    if (engine.id.empty()) engine.id = newUUID();
    // An id that is not in the list is appended under that id; a known one is replaced in place,
    // which keeps the order.
    auto same = std::ranges::find(engines, engine.id, &UserSearchEngine::id);
    if (same == engines.end()) {
        engines.push_back(std::move(engine));
    } else {
        *same = std::move(engine);
    }
    store(preferences, engines);
    return std::nullopt;
}

void remove(Preferences& preferences, const std::string& id) {
    std::vector<UserSearchEngine> engines = all(preferences);
    // An unknown id leaves the preferences untouched.
    if (std::erase_if(engines, [&](const UserSearchEngine& each) { return each.id == id; }) == 0) return;
    // Only a default that names this engine is cleared; a built-in engine's name or another id
    // stays.
    if (preferences.get<std::string>(kDefaultKey, "") == id) preferences.remove(kDefaultKey);
    store(preferences, engines);
}

std::optional<UserSearchEngine> chosen(const Preferences& preferences) {
    std::string id = preferences.get<std::string>(kDefaultKey, "");
    if (id.empty()) return std::nullopt;
    // The key may also hold a built-in engine's name, which matches no id here, and
    // defaultSearchURL then falls back to preferredSearchEngine.
    for (UserSearchEngine& each : all(preferences)) {
        if (each.id == id) return std::move(each);
    }
    return std::nullopt;
}

std::optional<UserSearchEngine> keywordEngine(const Preferences& preferences, std::string_view text) {
    std::string_view typed = unicode::trimmed(text);
    std::size_t gap = typed.find_first_of(kSpaces);
    // A keyword alone is an ordinary search word: "w" gives nothing here, while "w cats" splits
    // into the keyword "w" and the rest " cats".
    if (gap == std::string_view::npos || unicode::trimmed(typed.substr(gap)).empty()) return std::nullopt;
    std::string keyword = unicode::lowercased(typed.substr(0, gap));
    for (UserSearchEngine& each : all(preferences)) {
        // The first match in stored order wins.
        if (!each.keyword.empty() && unicode::lowercased(each.keyword) == keyword) return std::move(each);
    }
    return std::nullopt;
}

std::optional<std::string> keywordSearch(const Preferences& preferences, std::string_view text) {
    auto engine = keywordEngine(preferences, text);
    if (!engine) return std::nullopt;
    std::string_view typed = unicode::trimmed(text);
    // The gap exists, since keywordEngine found it in the same trimmed text. The cut keeps the
    // leading space, which resultsFor trims: "w red cats" searches for "red%20cats".
    return engine->resultsFor(typed.substr(typed.find_first_of(kSpaces)));
}

}  // namespace user_search_engines

std::string defaultSearchURL(const Preferences& preferences, std::string_view words) {
    if (auto engine = user_search_engines::chosen(preferences)) return engine->resultsFor(words);
    return searchURL(preferredSearchEngine(preferences), words);
}

}  // namespace vesk
