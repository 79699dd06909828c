// Cutting a text keeps its pieces in order as views into it: at a separator, every piece or only
// the non-empty ones, at each kind of line break, a CR LF counting as one, and at runs of white space.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/text/split.h"

namespace vesk::testing {
namespace {

using namespace std::string_view_literals;

using Pieces = std::vector<std::string_view>;

TEST(Split, CutsAtEachSeparator) {
    struct Case {
        std::string_view text;
        std::string_view separator;
        Pieces all;
        Pieces nonEmpty;
        std::string_view first;
    };
    const Case cases[] = {
        {"", "/", {}, {}, ""},
        {"abc", "/", {"abc"}, {"abc"}, "abc"},
        {"a/b/c", "/", {"a", "b", "c"}, {"a", "b", "c"}, "a"},
        {"/", "/", {"", ""}, {}, ""},
        {"//a//b/", "/", {"", "", "a", "", "b", ""}, {"a", "b"}, "a"},
        {"Work › Notes ›  › Later", " › ", {"Work", "Notes", "", "Later"}, {"Work", "Notes", "Later"}, "Work"},
        {"host:8080", ":", {"host", "8080"}, {"host", "8080"}, "host"},
        {"a\0b"sv, "\0"sv, {"a", "b"}, {"a", "b"}, "a"},
    };
    for (const Case& each : cases) {
        Pieces all;
        for (std::string_view piece : text::split(each.text, each.separator)) all.push_back(piece);
        EXPECT_EQ(all, each.all) << each.text;
        EXPECT_EQ(text::nonEmptyPieces(each.text, each.separator), each.nonEmpty) << each.text;
        EXPECT_EQ(text::firstPiece(each.text, each.separator), each.first) << each.text;
    }
}

TEST(Split, PiecesPointIntoTheText) {
    const std::string text = "one two";
    auto pieces = text::nonEmptyPieces(text, " ");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].data(), text.data());
    EXPECT_EQ(pieces[1].data(), text.data() + 4);
}

TEST(Split, LinesEndAtEveryUnicodeLineBreak) {
    struct Case {
        std::string_view text;
        Pieces lines;
    };
    const Case cases[] = {
        {"", {""}},
        {"one", {"one"}},
        {"one\n", {"one", ""}},
        {"a\nb\vc\fd\re", {"a", "b", "c", "d", "e"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\xC2\x85"
         "b\xE2\x80\xA8"
         "c\xE2\x80\xA9"
         "d",
         {"a", "b", "c", "d"}},
        // Neighbours of the breaks' bytes, and breaks cut short at the end, stay in the line.
        {"caf\xC3\xA9\xE2\x80\xA6"
         "x",
         {"caf\xC3\xA9\xE2\x80\xA6"
          "x"}},
        {"a\xC2", {"a\xC2"}},
        {"a\xE2\x80", {"a\xE2\x80"}},
    };
    for (const Case& each : cases) EXPECT_EQ(text::lines(each.text), each.lines) << each.text;
}

TEST(Split, WordsRunBetweenWhiteSpace) {
    struct Case {
        std::string_view text;
        Pieces words;
    };
    const Case cases[] = {
        {"", {}},
        {" \t\n ", {}},
        {"one", {"one"}},
        {"  fix the\ttests \n", {"fix", "the", "tests"}},
        // Unicode's white space: no-break, ideographic and line separator, VT and NEL.
        {"a\u00A0b\u3000c\u2028d\ve\u0085f", {"a", "b", "c", "d", "e", "f"}},
        // Marks and joiners that are not white space stay in the word.
        {"caf\u00E9\u200Bx\u2060y", {"caf\u00E9\u200Bx\u2060y"}},
        // Bytes that are not UTF-8 stay as they are, also cut short at the end.
        {"a\xFF b\xE2", {"a\xFF", "b\xE2"}},
        {"\xE2\x80 \xC2", {"\xE2\x80", "\xC2"}},
    };
    for (const Case& each : cases) EXPECT_EQ(text::words(each.text), each.words) << each.text;
}

TEST(Split, WordsTakeWhatWhiteSpaceIs) {
    auto onlySpace = [](char32_t c) { return c == U' '; };
    EXPECT_EQ(text::words("a\vb c\u00A0d", onlySpace), (Pieces{"a\vb", "c\u00A0d"}));
}

TEST(Split, WordsOfScalars) {
    using Words = std::vector<std::u32string_view>;
    EXPECT_EQ(text::words(std::u32string_view()), Words{});
    EXPECT_EQ(text::words(U" \u3000 "), Words{});
    EXPECT_EQ(text::words(U"\u00A0stra\u00DFe  caf\u00E9\u0085x "), (Words{U"stra\u00DFe", U"caf\u00E9", U"x"}));
    const std::u32string text = U"one two";
    auto words = text::words(text);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[1].data(), text.data() + 4);
}

}  // namespace
}  // namespace vesk::testing
