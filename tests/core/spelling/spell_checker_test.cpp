/*
 * Checks how text is cut into words worth spell checking, how languages are picked from locale
 * names or a stored preference, and how a checker with a real dictionary finds, ignores and learns
 * words. The first three tests work on fixed input and need no dictionary. The last one runs
 * against the engine and writes a personal word list to disk. For that, a folder belonging to this
 * process is created and put in the environment during static initialization, before a test body
 * runs, and the last test removes it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "core/files/preferences.h"
#include "core/spelling/spell_checker.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Enchant keeps personal word lists in the user's config folder, read once per process: this
// one is the test's own before anything asks for it.
const fs::path kConfig = [] {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // word lists.
    fs::path folder = fs::temp_directory_path() / ("vesk-spelling-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    return folder;
}();

// Ranges are byte offsets with an exclusive end, so the text passed here must be the one that was
// checked. The pieces are copied and do not depend on it afterwards.
std::vector<std::string> texts(std::string_view text, const std::vector<WordRange>& ranges) {
    std::vector<std::string> found;
    for (const auto& range : ranges) found.emplace_back(text.substr(range.begin, range.end - range.begin));
    return found;
}

// A token is dropped whole when it does not look like prose: a digit (v2), an inner capital
// (getValue), capitals throughout (NASA), an underscore, an address or a path. A dot inside drops
// it too (e.g.), while one at the end is only stripped (end.). Hyphens split a word and
// apostrophes do not.
TEST(Spelling, WordsWorthChecking) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases{
        {"Fix the login page", {"Fix", "the", "login", "page"}},
        {"  don't   stop ", {"don't", "stop"}},
        {"it\u2019s well-known, (really)!", {"it\u2019s", "well", "known", "really"}},
        {"Grüße aus Köln", {"Grüße", "aus", "Köln"}},
        {"a I x", {}},
        {"see https://example.com/path or ./src/main.cpp", {"see", "or"}},
        {"mail dev@example.com about v2 and 3rd", {"mail", "about", "and"}},
        {"call getValue on NASA data_set", {"call", "on"}},
        {"example.com, e.g. this", {"this"}},
        {"end. Next: word", {"end", "Next", "word"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(texts(c.text, spelling::words(c.text)), c.words);
    }
    // One bad byte empties the whole result, even though "bad" and "byte" would pass by
    // themselves.
    EXPECT_TRUE(spelling::words("bad \xff byte").empty()) << "text that is not UTF-8 is not checked";
}

// Results follow the order of the locale names, not of the installed list: fr_FR comes before
// en_GB. A language gets one dictionary here, so en after en_US does not add en_GB.
TEST(Spelling, LocaleLanguagesAmongTheInstalled) {
    const std::vector<std::string> installed{"de_AT", "de_DE", "en_GB", "en_US", "fr_FR"};
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {"exact", {"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, {"en_US"}},
        {"a region without a dictionary takes the language's first", {"de_CH.UTF-8", "de_CH", "de", "C"}, {"de_AT"}},
        {"several languages", {"fr_FR", "fr", "en_GB", "en", "C"}, {"fr_FR", "en_GB"}},
        {"modifiers", {"de_DE@euro", "de_DE", "de", "C"}, {"de_DE"}},
        {"no dictionary of the language", {"pt_BR.UTF-8", "pt_BR", "pt", "C"}, {}},
        {"the C locale", {"C"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spelling::localeLanguages(installed, c.names), c.expected);
    }
}

TEST(Spelling, ChosenLanguagesComeFromThePreference) {
    testing::TempFolder folder;
    Preferences preferences(folder / "preferences.json");
    const std::vector<std::string> installed{"de_DE", "en_US"};
    // xx_YY goes because it is not installed, the second de_DE because it is a repeat.
    preferences.set(spelling::kLanguagesKey, std::vector<std::string>{"de_DE", "xx_YY", "de_DE", "en_US"});
    EXPECT_EQ(spelling::chosen(preferences, installed), (std::vector<std::string>{"de_DE", "en_US"}));
    preferences.set(spelling::kLanguagesKey, std::vector<std::string>{});
    EXPECT_TRUE(spelling::chosen(preferences, installed).empty()) << "none chosen checks nothing";
    preferences.set(spelling::kLanguagesKey, "en_US");
    EXPECT_TRUE(spelling::chosen(preferences, installed).empty()) << "a value that is not a list";
    EXPECT_EQ(spelling::languageName("en_US"), "English (United States)");
    EXPECT_EQ(spelling::languageName("de_DE"), "German (Germany)");
}

// Against Enchant and Debian's hunspell-en-us dictionary.
TEST(Spelling, ChecksWithTheInstalledDictionary) {
    SpellChecker checker;
    auto installed = checker.installed();
    ASSERT_NE(std::find(installed.begin(), installed.end(), "en_US"), installed.end()) << "hunspell-en-us is installed";
    const std::string text = "Plese recieve teh files from the server";
    EXPECT_TRUE(checker.misspellings(text).empty()) << "no language in use";

    int changes = 0;
    // Three signals are expected by the end: one for the whole use() call, one for ignore() and
    // one for add().
    auto watch = checker.changed().connect([&] { ++changes; });
    checker.use({"xx_YY", "en_US"});
    EXPECT_EQ(checker.languages(), std::vector<std::string>{"en_US"});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(texts(text, checker.misspellings(text)), (std::vector<std::string>{"Plese", "recieve", "teh"}));
    auto suggested = checker.suggestions("recieve");
    EXPECT_NE(std::find(suggested.begin(), suggested.end(), "receive"), suggested.end());
    EXPECT_LE(suggested.size(), 6u);

    checker.ignore("teh");
    EXPECT_TRUE(checker.check("teh"));
    checker.add("Veskish");
    EXPECT_TRUE(checker.check("Veskish"));
    EXPECT_EQ(changes, 3);
    EXPECT_NE(testing::readFile(kConfig / "enchant" / "en_US.dic").find("Veskish"), std::string::npos)
        << "the personal word list the engine reads too";
    // Another checker (a later launch) knows the added word, not the ignored one.
    SpellChecker later;
    later.use({"en_US"});
    EXPECT_TRUE(later.check("Veskish"));
    EXPECT_FALSE(later.check("teh"));
    // The callback holds a reference to the local counter, so it is detached while the counter
    // still exists.
    watch.disconnect();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing. A test placed after this one
    // would no longer find the folder.
    fs::remove_all(kConfig, ignored);
}

}  // namespace
}  // namespace vesk
