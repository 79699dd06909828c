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

inline constexpr std::size_t kLargestDescription = 65'536;

// The engine the description offers, named by its ShortName, with "%s" for {searchTerms}; no id
// and no keyword. A sentence saying what is wrong when the text is no usable description.
std::variant<UserSearchEngine, std::string> engine(std::string_view description);

// Fetches the description and adds its engine; `done` runs on the main loop with whether it was
// added and the sentence to show.
void add(Preferences& preferences, const std::string& description,
         std::function<void(bool added, std::string message)> done);

}  // namespace opensearch
}  // namespace vesk
