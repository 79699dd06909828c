#pragma once
// The web search engines: each one's results page and suggestion endpoint, and the chosen one.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

class Preferences;

enum class SearchEngine { google, duckDuckGo, bing, kagi, ecosia };

// Where an engine answers typed text with query suggestions.
struct SuggestionEndpoint {
    std::string url;  // scheme, host and path
    std::string queryName;
    std::vector<std::pair<std::string, std::string>> fixed;

    // The endpoint with `queryName` = query (untrimmed), then the fixed items in order.
    std::string urlFor(std::string_view query) const;
    bool operator==(const SuggestionEndpoint&) const = default;
};

// Every engine, in the order a picker lists them.
const std::vector<SearchEngine>& allSearchEngines();
// The stored name of an engine ("duckduckgo" for duckDuckGo).
std::string_view rawValue(SearchEngine engine);
// The engine whose stored name is exactly `rawValue`.
std::optional<SearchEngine> searchEngineNamed(std::string_view rawValue);
// The engine's results page with the single item "q" = the trimmed query, strictly escaped
// (a space is %20, "+" is %2B).
std::string searchURL(SearchEngine engine, std::string_view query);
std::optional<SuggestionEndpoint> suggestionEndpoint(SearchEngine engine);
// The engine under "VeskSearchEngine"; google when unset or unknown.
SearchEngine preferredSearchEngine(const Preferences& preferences);
SearchEngine preferredSearchEngine();

}  // namespace vesk
