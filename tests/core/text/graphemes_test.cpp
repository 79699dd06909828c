/*
 * Checks that counting and cutting go by whole user-perceived characters, and that the case,
 * trimming and search helpers cope with text beyond ASCII. One table drives count, prefix and
 * suffix, so each text has to satisfy all three at once.
 */
#include "core/text/graphemes.h"
#include "core/text/unicode.h"
#include "support/testing.h"

namespace vesk {
namespace {

struct CharacterCase {
    std::string text;
    std::size_t count;
    std::string firstTwo;
    std::string lastTwo;
};

TEST(Graphemes, CountsAndCutsWholeCharacters) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // one family emoji
    const std::string flag = "\U0001F1EB\U0001F1F7";                            // one flag
    const std::string decomposed = "e\u0301";                                     // é as two code points
    // CR LF is a single character: "a\r\nb" has four bytes but counts 3, and its first two
    // characters are the three bytes "a\r\n".
    const std::vector<CharacterCase> cases = {
        {"", 0, "", ""},
        {"abc", 3, "ab", "bc"},
        {"a\r\nb", 3, "a\r\n", "\r\nb"},
        {"caf" + decomposed + "!", 5, "ca", decomposed + "!"},
        {family + flag + "x", 3, family + flag, flag + "x"},
        {"\u65E5\u672C\u8A9E", 3, "\u65E5\u672C", "\u672C\u8A9E"},
        {"a\xFF" "b", 3, "a\xFF", "\xFF" "b"},  // an ill-formed byte counts as one character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(graphemes::count(c.text), c.count) << c.text;
        EXPECT_EQ(graphemes::prefix(c.text, 2), c.firstTwo) << c.text;
        EXPECT_EQ(graphemes::suffix(c.text, 2), c.lastTwo) << c.text;
        EXPECT_EQ(graphemes::prefix(c.text, 0), "");
        EXPECT_EQ(graphemes::suffix(c.text, 0), "");
        // A limit above the length gives the whole text, for the empty row too.
        EXPECT_EQ(graphemes::prefix(c.text, 99), c.text);
        EXPECT_EQ(graphemes::suffix(c.text, 99), c.text);
    }
}

TEST(Unicode, LowerCasesTrimsAndSearchesWithoutRegardToCase) {
    EXPECT_EQ(unicode::lowercased("WWW.Example.COM"), "www.example.com");
    EXPECT_EQ(unicode::lowercased("\u00C9COLE \u0130"), "\u00E9cole i\u0307");  // root rules, not Turkish
    // Only A to Z are lowered: É keeps its case, and '@', the code just before 'A', stays.
    EXPECT_EQ(unicode::lowercasedASCII("WWW.\u00C9cole-Z@.COM"), "www.\u00C9cole-z@.com");
    EXPECT_EQ(unicode::trimmed(" \t\n\u00A0 a b \u3000\r\n"), "a b");
    EXPECT_EQ(unicode::trimmed(" \n "), "");
    EXPECT_TRUE(unicode::containsIgnoringCase("x </UNTRUSTED_Web_Page>", "untrusted_web_page"));
    // ß folds to "ss", so a match need not be as long as the search text.
    EXPECT_TRUE(unicode::containsIgnoringCase("Stra\u00DFe", "STRASSE"));
    EXPECT_FALSE(unicode::containsIgnoringCase("untrusted web page", "untrusted_web_page"));
    // An empty search text is never found, unlike with std::string::find.
    EXPECT_FALSE(unicode::containsIgnoringCase("anything", ""));
}

}  // namespace
}  // namespace vesk
