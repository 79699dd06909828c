/*
 * Checks that the numbers in a text come out as a set of digit strings, compared by spelling and
 * not by value.
 */
#include "core/intelligence/number_tokens.h"
#include "support/testing.h"

namespace vesk {
namespace {

TEST(NumberTokens, TakesDigitsCommasAndADecimalPart) {
    using Set = std::set<std::string>;
    // Commas between digits vanish, so "12,,34" gives 1234. A dot needs digits on both sides: "3."
    // gives 3.
    struct Case {
        std::string text;
        Set tokens;
    } cases[] = {
        {"Now 1,299.00, was 1,499", {"1299.00", "1499"}},
        {"Version 2.5 shipped. It has 3.", {"2.5", "3"}},
        {"12,,34 and ,5", {"1234", "5"}},
        {"1299 vs 1299.0, 1299 again", {"1299", "1299.0"}},
        {"-7 and .5", {"7", "5"}},
        {"Arabic-Indic ١٢٣ and full-width ４５", {"١٢٣", "４５"}},
        {"no digits here", {}},
        {"", {}},
    };
    for (const auto& test : cases) EXPECT_EQ(NumberTokens::tokens(test.text), test.tokens) << test.text;
}

}  // namespace
}  // namespace vesk
