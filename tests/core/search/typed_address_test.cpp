/*
 * Checks how text typed in the address field becomes a page to load, a search, or nothing at all.
 * One table runs with a fixed engine, and later tests cover escaping and the engine taken from the
 * shared preferences. A result of nullopt means the text is refused.
 */
#include "core/search/typed_address.h"
#include "support/testing.h"

namespace vesk {
namespace {

struct AddressCase {
    const char* typed;
    std::optional<std::string> expected;  // nothing: refused; "search:" prefix: a search for the rest
};

// Builds the expected page with the same function the engines use, so the table tests the choice
// between address and search and leaves the exact escaping to the next test.
std::optional<std::string> search(const std::string& query, SearchEngine engine = SearchEngine::google) {
    return searchURL(engine, query);
}

TEST(Address, ResolvesRealInputs) {
    const AddressCase cases[] = {
        {"localhost:3000", "http://localhost:3000"},
        {"[::1]:8080/x", "http://[::1]:8080/x"},
        {"127.0.0.1:8000/admin", "http://127.0.0.1:8000/admin"},
        {"0.0.0.0", "http://0.0.0.0"},
        {"app.localhost:5173", "http://app.localhost:5173"},
        {"192.168.1.20:5173", "https://192.168.1.20:5173"},
        {"  example.com/docs?q=1 \n", "https://example.com/docs?q=1"},
        {"HTTP://Example.COM/A", "HTTP://Example.COM/A"},
        {"javascript:alert(1)", std::nullopt},
        {"JavaScript:alert(1)", std::nullopt},
        {"data:text/html,<b>hi</b>", std::nullopt},
        {"DATA:text/plain,x", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"File:///home/me/notes.html", std::nullopt},
        {"", std::nullopt},
        {" \n\t ", std::nullopt},
        {"LOCALHOST:3000", search("LOCALHOST:3000")},
        {"https://", search("https://")},
        {"https:///path/only", search("https:///path/only")},
        {"ftp://files.example.com/a", search("ftp://files.example.com/a")},
        {"about:blank", search("about:blank")},
        {"weather", search("weather")},
        {"rust borrow checker", search("rust borrow checker")},
        {"me@example.com", search("me@example.com")},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(Address::resolve(each.typed, SearchEngine::google), each.expected) << "typed: " << each.typed;
    }
}

TEST(Address, SearchesWithTheChosenEngineAndEscapesTheQuery) {
    // Escaping works on UTF-8 bytes: é is the two bytes C3 A9 and so becomes %C3%A9.
    EXPECT_EQ(Address::resolve(" café & co ", SearchEngine::duckDuckGo),
              "https://duckduckgo.com/?q=caf%C3%A9%20%26%20co");
    EXPECT_EQ(Address::resolve("a+b=c", SearchEngine::google), "https://www.google.com/search?q=a%2Bb%3Dc");
    EXPECT_EQ(searchEngineNamed("kagi"), SearchEngine::kagi);
    EXPECT_EQ(searchEngineNamed("altavista"), std::nullopt);
}

}  // namespace
}  // namespace vesk

#include "core/files/preferences.h"

namespace vesk {
namespace {

// The one-argument form of resolve reads the preferences shared by the whole process. A missing or
// unknown stored name leads to Google.
TEST(Address, SearchesGoToThePreferredEngine) {
    struct Case {
        std::optional<std::string> stored;
        const char* page;
    };
    const Case cases[] = {{"duckduckgo", "https://duckduckgo.com/?q=tide%20tables"},
                          {std::nullopt, "https://www.google.com/search?q=tide%20tables"},
                          {"altavista", "https://www.google.com/search?q=tide%20tables"}};
    for (const auto& each : cases) {
        if (each.stored) {
            Preferences::shared().set("VeskSearchEngine", *each.stored);
        } else {
            // The row before this one stored a name, which has to go for "nothing stored" to be
            // tested.
            Preferences::shared().remove("VeskSearchEngine");
        }
        EXPECT_EQ(Address::resolve("tide tables"), each.page) << each.stored.value_or("(none)");
    }
    // Later tests in the same process would otherwise inherit the last stored name.
    Preferences::shared().remove("VeskSearchEngine");
}

}  // namespace
}  // namespace vesk
