// Reasons with code spans: text runs, flow tokens and the lines they break into.
#include <gtest/gtest.h>

#include <limits>

#include "core/composer/reason_flow.h"

namespace vesk {
namespace {

using ReasonFlow::Token;


using TextRun = ReasonText::Run;
// Both spaces get a name because they look like an ordinary space in an editor and in a failure
// message.
const std::string kNbsp = "\u00A0";
const std::string kThin = "\u2009";

// The last space of the whole text binds, wherever it falls. In "Uses `npm run build`" that is the
// one between run and build, inside the code, so the earlier two stay ordinary.
TEST(ReasonText, LastSpaceBindsAndCodeRunsAreFramedByThinSpaces) {
    struct Case {
        const char* reason;
        std::vector<TextRun> runs;
    };
    // An unclosed backtick makes code of the rest of the text. An empty pair adds no run of its
    // own but still cuts the text in two, as in "a" and "b c".
    const Case cases[] = {
        {"plain", {{"plain", false}}},
        {"Run `npm test` now", {{"Run ", false}, {kThin + "npm test" + kThin, true}, {kNbsp + "now", false}}},
        {"Uses `npm run build`", {{"Uses ", false}, {kThin + "npm run" + kNbsp + "build" + kThin, true}}},
        {"open `tail", {{"open" + kNbsp, false}, {kThin + "tail" + kThin, true}}},
        {"a``b c", {{"a", false}, {"b" + kNbsp + "c", false}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReasonText::runs(c.reason), c.runs) << c.reason;
    // The spoken form has neither backticks nor the special spaces, so it compares equal to plain
    // ASCII.
    EXPECT_EQ(ReasonText::spoken("Run `npm test` now"), "Run npm test now");
}

// A token holds its position, its text, whether it is code and whether a gap goes before it. The
// first token has no gap even after leading spaces, and neither does text that touches a code
// span, such as the comma after `make`. Two closing words become one token, but a word is not
// joined to a code span before it.
TEST(ReasonFlow, TokensSplitWordsKeepCodeWholeAndJoinTheLastTwoWords) {
    struct Case {
        const char* reason;
        std::vector<Token> tokens;
    };
    const Case cases[] = {
        {"word", {{0, "word", false, false}}},
        {"Run `npm test` now", {{0, "Run", false, false}, {1, "npm test", true, true}, {2, "now", false, true}}},
        {"A b c", {{0, "A", false, false}, {1, "b" + kNbsp + "c", false, true}}},
        {"  leading words", {{0, "leading" + kNbsp + "words", false, false}}},
        {"`make`, then go",
         {{0, "make", true, false}, {1, ",", false, false}, {2, "then" + kNbsp + "go", false, true}}},
        {"see `a`b", {{0, "see", false, false}, {1, "a", true, true}, {2, "b", false, false}}},
        {"x``y", {{0, "x", false, false}, {1, "y", false, false}}},
        // Bytes that are not UTF-8 stay in their word, also cut short at the end.
        {"\xFF ok \xE2", {{0, "\xFF", false, false}, {1, "ok" + kNbsp + "\xE2", false, true}}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReasonFlow::tokens(c.reason), c.tokens) << c.reason;
}

// An item is a width, a height and whether a gap goes before it. With a gap of 5 the first line
// places items at 0, 40 + 5 = 45 and 45 + 30 = 75.
TEST(FlowLayout, LinesBreakOnlyPastTheWidthAndOverflowAlone) {
    using FlowLayout::Entry;
    using FlowLayout::Item;
    std::vector<Item> items = {{40, 10, true}, {30, 12, true}, {20, 10, false}, {100, 10, true}};
    auto lines = FlowLayout::lines(items, 100, 5);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (FlowLayout::Line{{0, 0, 40, 10}, {1, 45, 30, 12}, {2, 75, 20, 10}}))
        << "the third item has no gap and ends exactly at the width";
    // The fourth item would end at 95 + 5 + 100 = 200, so it wraps. At the start of a line its gap
    // is dropped, which lets its 100 fit the width exactly.
    EXPECT_EQ(lines[1], (FlowLayout::Line{{3, 0, 100, 10}}));

    auto narrow = FlowLayout::lines({{150, 10, true}, {10, 10, true}}, 100, 5);
    ASSERT_EQ(narrow.size(), 2u) << "a token wider than the width sits alone";
    EXPECT_EQ(narrow[0].size(), 1u);

    // No items still take one line's height, 19 here.
    EXPECT_EQ(FlowLayout::size({}, 300, 4, 19), (FlowLayout::Fit{0, 19}));
    EXPECT_EQ(FlowLayout::size(items, 1000, 5, 20), (FlowLayout::Fit{200, 20})) << "the widest line, not the offer";
    EXPECT_EQ(FlowLayout::size(items, std::numeric_limits<double>::infinity(), 5, 20), (FlowLayout::Fit{200, 20}));
    // Two lines of 20 make the height 40, and the wider one, 100, is the width.
    EXPECT_EQ(FlowLayout::size(items, 100, 5, 20), (FlowLayout::Fit{100, 40}));
}

}  // namespace
}  // namespace vesk
