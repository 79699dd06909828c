#pragma once
// Reads an OpenSearch description: the engine's short name and its results page for HTML.

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "core/search/user_engines.h"

namespace vesk {

class Preferences;

// A page's link to its search engine's description.
struct SearchEngineOffer {
    std::string description;  // the description's address
    std::string title;        // the link's title; may be empty
    bool operator==(const SearchEngineOffer&) const = default;
};

namespace opensearch {

// A description is a few short fields: the largest file, name (in characters) and results page read.
inline constexpr std::size_t kLargestDescription = 16'384;
inline constexpr std::size_t kLongestName = 64;
inline constexpr std::size_t kLongestTemplate = 2'048;

// The engine the description offers, named by its ShortName, with "%s" for {searchTerms}; no id
// and no keyword. A sentence saying what is wrong when the text is no usable description. The text
// alone is read: a description that declares entities is refused, and nothing is fetched.
std::variant<UserSearchEngine, std::string> engine(std::string_view description);

// The name a site's engine goes by: its own with the host of the description's site,
// "Google (127.0.0.1)"; the host alone for an engine without a name.
std::string siteName(std::string_view name, std::string_view description);

// Fetches the description (no more than the largest) and adds its engine under its site name,
// unless one of the user's engines has that name, reading it off the main thread; `done` runs on
// the main loop with whether it was added and the sentence to show, which gives the engine's
// results page.
void add(Preferences& preferences, const std::string& description,
         std::function<void(bool added, std::string message)> done);

}  // namespace opensearch
}  // namespace vesk
