/*
 * Pins down the built-in search engines: the results page built from a query, the raw name an
 * engine is stored under, its suggestion address, and the engine read back from preferences. Whole
 * URLs are compared, so the escaping and the order of the parameters are part of the contract.
 */
#include <gtest/gtest.h>

#include "core/files/preferences.h"
#include "core/search/search_engine.h"
#include "support/testing.h"

namespace vesk {
namespace {

TEST(SearchEngineTable, ResultsPagesAndStoredNames) {
    // The query is trimmed before it is escaped, so the leading space and the newline vanish while
    // the inner space becomes %20.
    EXPECT_EQ(searchURL(SearchEngine::duckDuckGo, " two words\n"), "https://duckduckgo.com/?q=two%20words");
    EXPECT_EQ(searchURL(SearchEngine::bing, "a+b"), "https://www.bing.com/search?q=a%2Bb");
    EXPECT_EQ(searchURL(SearchEngine::google, ""), "https://www.google.com/search?q=");
    std::vector<std::string> names;
    for (SearchEngine engine : allSearchEngines()) {
        names.emplace_back(rawValue(engine));
        EXPECT_EQ(searchEngineNamed(rawValue(engine)), engine);
        ASSERT_TRUE(suggestionEndpoint(engine));
        EXPECT_TRUE(suggestionEndpoint(engine)->url.starts_with("https://"));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"google", "duckduckgo", "bing", "kagi", "ecosia"}));
    // Raw names match by exact case, which is why the same spelling stored in preferences falls
    // back to Google further down.
    EXPECT_EQ(searchEngineNamed("DuckDuckGo"), std::nullopt);
}

TEST(SearchEngineTable, SuggestionRequests) {
    EXPECT_EQ(suggestionEndpoint(SearchEngine::google)->urlFor("c++ & go = 1"),
              "https://suggestqueries.google.com/complete/search?q=c%2B%2B%20%26%20go%20%3D%201&client=firefox&ie=utf-8&oe=utf-8");
    EXPECT_EQ(suggestionEndpoint(SearchEngine::bing)->urlFor("x"), "https://www.bing.com/osjson.aspx?query=x");
    EXPECT_EQ(suggestionEndpoint(SearchEngine::ecosia)->urlFor("x "), "https://ac.ecosia.org/autocomplete?q=x%20&type=list");
}

TEST(SearchEngineTable, ChosenEngineFromPreferences) {
    testing::TempFolder folder;
    Preferences preferences(folder / "preferences.json");
    EXPECT_EQ(preferredSearchEngine(preferences), SearchEngine::google);
    preferences.set("VeskSearchEngine", std::string("kagi"));
    EXPECT_EQ(preferredSearchEngine(preferences), SearchEngine::kagi);
    preferences.set("VeskSearchEngine", std::string("DuckDuckGo"));
    EXPECT_EQ(preferredSearchEngine(preferences), SearchEngine::google);
    // A stored value of the wrong type counts as no choice and must not throw.
    preferences.set("VeskSearchEngine", 3);
    EXPECT_EQ(preferredSearchEngine(preferences), SearchEngine::google);
}

}  // namespace
}  // namespace vesk
