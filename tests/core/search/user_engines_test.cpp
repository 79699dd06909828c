/*
 * Covers search engines that the user adds: saving, editing and removing them, reaching them by
 * keyword, and using one as the default. The engines live as a JSON list in preferences, next to a
 * key that names the default, and address resolution reads both. Most tests work on a preferences
 * file in a temporary folder, so they do not touch the shared settings. The last ones feed in
 * damaged lists and check what survives.
 */
#include <gtest/gtest.h>

#include "core/files/preferences.h"
#include "core/search/search_suggestions.h"
#include "core/search/typed_address.h"
#include "core/search/user_engines.h"
#include "support/folders.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace engines = user_search_engines;

class UserSearchEngines : public ::testing::Test {
protected:
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};

    // The empty id marks a new engine. A save returns nullopt on success and a sentence on
    // refusal, and puts a new engine at the end of the list, so the last entry is the one just
    // saved. Callers need this copy because it carries the id given during the save.
    UserSearchEngine saved(const std::string& name, const std::string& address, const std::string& keyword) {
        EXPECT_EQ(engines::save(preferences, {"", name, address, keyword}), std::nullopt) << name;
        return engines::all(preferences).back();
    }
};

TEST_F(UserSearchEngines, KeywordsSearchTheirEngineAndOtherWordsTheDefault) {
    // The two addresses differ on purpose: one has its %s in the middle, with more parameters
    // behind it, and the other has it twice, where both places must be filled.
    saved("Wikipedia", "https://en.wikipedia.org/w/index.php?search=%s&title=Special:Search", "w");
    saved("Debian packages", "https://packages.debian.org/search?keywords=%s&suite=%s", "deb");
    struct Case {
        const char* typed;
        std::optional<std::string> page;
    };
    // A keyword counts when it is the first word and more text follows, in any case and after
    // leading spaces. In the second row "W" picks Wikipedia, the spaces around the rest are
    // dropped, and "green tea & milk" is escaped as the query.
    const Case cases[] = {
        {"w tea", "https://en.wikipedia.org/w/index.php?search=tea&title=Special:Search"},
        {"  W   green tea & milk ",
         "https://en.wikipedia.org/w/index.php?search=green%20tea%20%26%20milk&title=Special:Search"},
        {"deb a+b", "https://packages.debian.org/search?keywords=a%2Bb&suite=a%2Bb"},
        // A keyword alone, or inside a word, is plain text for the default engine.
        {"w", "https://www.google.com/search?q=w"},
        {"wtea", "https://www.google.com/search?q=wtea"},
        {"tea w", "https://www.google.com/search?q=tea%20w"},
        // Addresses stay addresses; unloadable text stays unloaded.
        {"debian.org", "https://debian.org"},
        {"javascript:alert(1)", std::nullopt},
    };
    for (const Case& each : cases) EXPECT_EQ(Address::resolve(each.typed, preferences), each.page) << each.typed;
}

TEST_F(UserSearchEngines, TheDefaultCanBeAUserEngineAndFallsBackWhenRemoved) {
    UserSearchEngine mine = saved("Mine", "https://search.example/?q=%s", "");
    // This key holds either the id of a user engine or the raw name of a built-in one, as the
    // "duckduckgo" stored at the end shows.
    preferences.set(engines::kDefaultKey, mine.id);
    EXPECT_EQ(Address::resolve("two words", preferences), "https://search.example/?q=two%20words");
    EXPECT_EQ(defaultSearchURL(preferences, "x"), "https://search.example/?q=x");
    EXPECT_EQ(EngineSuggestions::make(preferences), nullptr) << "a user engine has no suggestion endpoint";

    // Removing the engine also clears the default that pointed to it. Otherwise the key would keep
    // an id that no longer belongs to an engine.
    engines::remove(preferences, mine.id);
    EXPECT_TRUE(engines::all(preferences).empty());
    EXPECT_FALSE(preferences.contains(engines::kDefaultKey));
    EXPECT_EQ(Address::resolve("two words", preferences), "https://www.google.com/search?q=two%20words");
    // With a built-in engine as the default again, suggestions are available again.
    ASSERT_NE(EngineSuggestions::make(preferences), nullptr);

    preferences.set(engines::kDefaultKey, std::string("duckduckgo"));
    EXPECT_EQ(defaultSearchURL(preferences, "x"), "https://duckduckgo.com/?q=x");
}

TEST_F(UserSearchEngines, BadInputIsRefusedWithASentenceAndSavesNothing) {
    UserSearchEngine wiki = saved("Wikipedia", "https://en.wikipedia.org/?search=%s", "w");
    // Taken while the list holds one engine, so a refused save that added, changed or dropped an
    // entry would show in the comparison below.
    const Json before = preferences.get<Json>(engines::kListKey, Json());
    struct Case {
        UserSearchEngine engine;
        const char* problem;
    };
    // Each row has one fault, so the sentence it gets can be tied to that fault. In the last row
    // "W" clashes with the stored "w" because keywords are compared without case, and the sentence
    // repeats the keyword as it was typed.
    const Case cases[] = {
        {{"", "  ", "https://a.example/?q=%s", ""}, "Give the search engine a name."},
        {{"", "No words", "https://a.example/?q=", ""},
         "Put %s in the address where the search words go, as in https://example.com/search?q=%s."},
        {{"", "Not web", "ftp://a.example/%s", ""},
         "Enter an address that starts with https:// or http:// and names a site."},
        {{"", "No host", "https:///?q=%s", ""},
         "Enter an address that starts with https:// or http:// and names a site."},
        {{"", "Spaced", "https://a.example/?q=%s", "a b"}, "Choose a keyword without spaces."},
        {{"", "Twice", "https://a.example/?q=%s", "W"},
         "The keyword \u201CW\u201D already belongs to Wikipedia. Choose another keyword."},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(engines::save(preferences, each.engine), each.problem) << each.engine.name;
        EXPECT_EQ(preferences.get<Json>(engines::kListKey, Json()), before) << each.engine.name;
    }
    // An edit keeps its own keyword, and a changed one frees the old.
    wiki.name = " Wikipedia (en) ";
    // The id makes this an edit of the stored entry and not a second engine. The name is stored
    // trimmed, and the engine's own "w" is not taken for a clash.
    EXPECT_EQ(engines::save(preferences, wiki), std::nullopt);
    EXPECT_EQ(engines::all(preferences),
              (std::vector<UserSearchEngine>{{wiki.id, "Wikipedia (en)", wiki.address, "w"}}));
    wiki.keyword = "wp";
    EXPECT_EQ(engines::save(preferences, wiki), std::nullopt);
    // Possible only because the edit above moved Wikipedia to "wp". The list then holds two
    // engines, the edited one and this one.
    EXPECT_EQ(engines::save(preferences, {"", "Other", "https://o.example/?q=%s", "w"}), std::nullopt);
    EXPECT_EQ(engines::all(preferences).size(), 2u);
}

TEST_F(UserSearchEngines, UnreadableStoredEntriesAreLeftOut) {
    // Entries are judged one by one: an address without %s, a missing id, a number and a null are
    // each skipped, and the good entry stays.
    preferences.setJson(engines::kListKey, Json::parse(R"([
        {"id": "A", "name": "Good", "address": "https://g.example/?q=%s", "keyword": "g"},
        {"id": "B", "name": "No words", "address": "https://n.example/"},
        {"name": "No id", "address": "https://i.example/?q=%s"},
        7, null])"));
    auto all = engines::all(preferences);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], (UserSearchEngine{"A", "Good", "https://g.example/?q=%s", "g"}));
    // A value that is no list at all reads as an empty one. The keyword "g" is then unknown, so
    // the whole text "g x" goes to the default engine.
    preferences.setJson(engines::kListKey, "not a list");
    EXPECT_TRUE(engines::all(preferences).empty());
    EXPECT_EQ(Address::resolve("g x", preferences), "https://www.google.com/search?q=g%20x");
}

// Saving rewrites the list from the entries that could be read, which would lose the others for
// good. The copy of the file keeps them.
TEST(UserSearchEngineStore, ASaveKeepsACopyOfEnginesItCouldNotReadAndSaysSoOnce) {
    testing::TempFolder folder;
    const std::string stored = testing::readFile(testing::fixturesFolder() / "preferences" / "damaged-values.json");
    testing::writeFile(folder / "preferences.json", stored);
    // Created after the file is written, so that it starts from the damaged content.
    Preferences preferences(folder / "preferences.json");
    std::vector<std::string> told;
    // Connected before the first change, or the notice given during the save would be missed.
    preferences.damagedValue().connect([&](const std::string& sentence) { told.push_back(sentence); });

    ASSERT_EQ(engines::save(preferences, {"", "New", "https://new.example/?q=%s", ""}), std::nullopt);
    // A second change to the list, which must lead to neither another copy nor another notice.
    engines::remove(preferences, "A");
    preferences.flush();
    std::vector<std::filesystem::path> copies;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().filename().string().starts_with("preferences-unreadable-")) copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u);
    // Compared as parsed JSON, so layout may differ, but the copy must hold the content from
    // before the save and not the new list.
    EXPECT_EQ(Json::parse(testing::readFile(copies[0])), Json::parse(stored)) << "the engines as they were read";
    ASSERT_EQ(told.size(), 1u) << "told once";
    EXPECT_EQ(told[0], "Some search engines could not be read and were left out. The settings file was kept as \u201C" +
                           copies[0].filename().string() + "\u201D.");
    ASSERT_EQ(engines::all(preferences).size(), 1u);
    EXPECT_EQ(engines::all(preferences)[0].name, "New");
}

}  // namespace
}  // namespace vesk
