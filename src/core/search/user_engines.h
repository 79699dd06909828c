#pragma once
// The user's own search engines, kept in the preferences under "VeskSearchEngines" (a JSON list).
// "VeskSearchEngine" names the default: a built-in engine's stored name or a user engine's id.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"

namespace vesk {

class Preferences;

struct UserSearchEngine {
    std::string id;  // a UUID
    std::string name;
    std::string address;  // the results page, with "%s" where the words go
    std::string keyword;  // empty: none

    // The address with each "%s" replaced by the trimmed words, strictly escaped.
    std::string resultsFor(std::string_view words) const;
    bool operator==(const UserSearchEngine&) const = default;
};

namespace user_search_engines {

inline constexpr const char* kListKey = "VeskSearchEngines";
inline constexpr const char* kDefaultKey = "VeskSearchEngine";

// The stored engines in order; unreadable entries are left out.
std::vector<UserSearchEngine> all(const Preferences& preferences);
// What is wrong with `engine` beside the others (its own id excluded), as a sentence; none when it can be saved.
std::optional<std::string> problem(const UserSearchEngine& engine, const std::vector<UserSearchEngine>& others);
// Adds the engine, or replaces the one with its id, trimmed; a new engine without an id gets one.
// Answers the problem and saves nothing when there is one.
std::optional<std::string> save(Preferences& preferences, UserSearchEngine engine);
// Removes the engine; when it was the default, the built-in default takes its place.
void remove(Preferences& preferences, const std::string& id);
// The default engine when it is one of the user's.
std::optional<UserSearchEngine> chosen(const Preferences& preferences);
// The results page for text whose first word is an engine's keyword and which has words after it.
std::optional<std::string> keywordSearch(const Preferences& preferences, std::string_view text);
// The engine whose keyword starts the text, when words follow it.
std::optional<UserSearchEngine> keywordEngine(const Preferences& preferences, std::string_view text);

}  // namespace user_search_engines

// The default engine's results page for the words: the user's chosen engine or a built-in one.
std::string defaultSearchURL(const Preferences& preferences, std::string_view words);

}  // namespace vesk
