/*
 * Holds the built-in engines in one table and builds their results and suggestion addresses from
 * it. The enum's value is the row index, and the stored name leads back from the preferences to
 * the enum.
 */
#include "core/search/search_engine.h"

#include <array>

#include <glib.h>

#include "core/files/preferences.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

struct EngineTable {
    std::string_view rawValue;
    std::string_view resultsPage;
    std::string_view suggestionURL;
    std::string_view queryName;
    std::vector<std::pair<std::string, std::string>> fixed;
};

// The rows must stand in the order of the SearchEngine enumerators, as row indexes them without a
// check. The table lives as long as the program, so views returned from it stay valid.
const std::array<EngineTable, 5>& engines() {
    static const std::array<EngineTable, 5> table = {{
        {"google", "https://www.google.com/search", "https://suggestqueries.google.com/complete/search", "q",
         {{"client", "firefox"}, {"ie", "utf-8"}, {"oe", "utf-8"}}},
        {"duckduckgo", "https://duckduckgo.com/", "https://duckduckgo.com/ac/", "q", {{"type", "list"}}},
        {"bing", "https://www.bing.com/search", "https://www.bing.com/osjson.aspx", "query", {}},
        {"kagi", "https://kagi.com/search", "https://kagisuggest.com/api/autosuggest", "q", {}},
        {"ecosia", "https://www.ecosia.org/search", "https://ac.ecosia.org/autocomplete", "q", {{"type", "list"}}},
    }};
    return table;
}

const EngineTable& row(SearchEngine engine) { return engines()[static_cast<std::size_t>(engine)]; }

std::string escaped(std::string_view text) {
    // With no extra characters allowed and UTF-8 output off, GLib escapes everything but
    // unreserved ASCII, byte by byte: "é" becomes %C3%A9. It needs a terminated string, hence the
    // copy, and its result must be freed with g_free.
    gchar* value = g_uri_escape_string(std::string(text).c_str(), nullptr, FALSE);
    std::string out = value;
    g_free(value);
    return out;
}

}  // namespace

std::string SuggestionEndpoint::urlFor(std::string_view query) const {
    // The url must carry no query of its own. For duckduckgo and "a b" this adds
    // "?q=a%20b&type=list".
    std::string out = url + "?" + escaped(queryName) + "=" + escaped(query);
    for (const auto& [name, value] : fixed) out += "&" + escaped(name) + "=" + escaped(value);
    return out;
}

const std::vector<SearchEngine>& allSearchEngines() {
    static const std::vector<SearchEngine> all = {SearchEngine::google, SearchEngine::duckDuckGo, SearchEngine::bing,
                                                  SearchEngine::kagi, SearchEngine::ecosia};
    return all;
}

std::string_view rawValue(SearchEngine engine) { return row(engine).rawValue; }

std::optional<SearchEngine> searchEngineNamed(std::string_view name) {
    for (SearchEngine engine : allSearchEngines()) {
        if (rawValue(engine) == name) return engine;
    }
    return std::nullopt;
}

std::string searchURL(SearchEngine engine, std::string_view query) {
    // queryName belongs to the suggestions: bing takes "query" there, but "q" on its results page
    // like the other rows.
    return std::string(row(engine).resultsPage) + "?q=" + escaped(unicode::trimmed(query));
}

std::optional<SuggestionEndpoint> suggestionEndpoint(SearchEngine engine) {
    const EngineTable& table = row(engine);
    if (table.suggestionURL.empty()) return std::nullopt;
    return SuggestionEndpoint{std::string(table.suggestionURL), std::string(table.queryName), table.fixed};
}

// Knows the built-in engines alone; whether the user picked an engine of their own is asked
// separately, as EngineSuggestions::make does first.
SearchEngine preferredSearchEngine(const Preferences& preferences) {
    return searchEngineNamed(preferences.get<std::string>("VeskSearchEngine", "")).value_or(SearchEngine::google);
}

SearchEngine preferredSearchEngine() { return preferredSearchEngine(Preferences::shared()); }

}  // namespace vesk
