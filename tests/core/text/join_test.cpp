// Joining keeps every item, empty ones too, and puts the separator only between two items; numbers
// are written in decimal.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/join.h"

namespace vesk::testing {
namespace {

// Separators are counted by items, not by what has been written so far: {"", "a"} with "," gives
// ",a", although the output is still empty when the separator is due.
TEST(Join, PutsTheSeparatorBetweenEachTwoItems) {
    struct Case {
        std::vector<std::string> items;
        std::string_view separator;
        std::string joined;
    };
    const Case cases[] = {
        {{}, ", ", ""},
        {{"one"}, ", ", "one"},
        {{"one", "two", "three"}, ", ", "one, two, three"},
        {{"a", "b"}, "", "ab"},
        {{"", "a"}, ",", ",a"},
        {{"a", "", "b"}, ",", "a,,b"},
        {{"a", ""}, ",", "a,"},
        {{"", ""}, " | ", " | "},
        {{"first block", "second"}, "\n\n", "first block\n\nsecond"},
        {{"café", "ＴＥＡ"}, " · ", "café · ＴＥＡ"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(text::join(each.items, each.separator), each.joined) << each.joined;
    }
}

// Any range will do, also a filter view, which can't tell its size up front, and a braced list of
// mixed string types.
TEST(Join, TakesAnyRangeOfTexts) {
    const std::vector<std::string_view> labels{"www", "example", "org"};
    EXPECT_EQ(text::join(labels, "."), "www.example.org");
    EXPECT_EQ(text::join(std::span(labels).first(2), "/"), "www/example");
    EXPECT_EQ(text::join(std::span(labels).subspan(1), "."), "example.org");
    // take(5) over three labels simply yields the three.
    EXPECT_EQ(text::join(labels | std::views::take(5), " "), "www example org");
    const std::vector<std::string> blocks{"", "kept", "", "also kept"};
    auto present = [](const std::string& block) { return !block.empty(); };
    EXPECT_EQ(text::join(blocks | std::views::filter(present), "\n\n"), "kept\n\nalso kept");
    std::string owned = "owned";
    EXPECT_EQ(text::join({owned, std::string("made"), "literal"}, "+"), "owned+made+literal");
    // Each step returns a fresh std::string that dies with its expression unless join holds on to
    // it. The long tail forces a heap allocation, so a view kept past that point would read freed
    // memory.
    auto made = [](std::string_view label) { return std::string(label) + " long enough to live on the heap"; };
    EXPECT_EQ(text::join(labels | std::views::take(2) | std::views::transform(made), "|"),
              "www long enough to live on the heap|example long enough to live on the heap")
        << "texts made on the way are kept until they are written";
}

TEST(Join, WritesNumbersInDecimal) {
    EXPECT_EQ(text::join(std::vector<int>{1, 10, 2}, "."), "1.10.2");
    EXPECT_EQ(text::join(std::vector<int>{0}, "."), "0");
    EXPECT_EQ(text::join(std::vector<int>{}, "."), "");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; a detour through floating point
    // would end in 992.
    EXPECT_EQ(text::join(std::vector<std::int64_t>{2026, -1, 9007199254740993}, " "), "2026 -1 9007199254740993");
}

}  // namespace
}  // namespace vesk::testing
