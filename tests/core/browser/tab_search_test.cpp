/*
 * Checks the tab search from its parts to the whole: first the count of typing errors for one
 * pattern, then the folding of text, then the ranking of whole documents. The error count runs on
 * UTF-32 strings, and the folding produces them from UTF-8, so case, accents and letter width are
 * gone before words are compared. The ranking tests look at the order of the ids that come back,
 * where a document that doesn't match is missing altogether.
 */
#include <cmath>

#include "core/browser/tab_search.h"
#include "core/text/folding.h"
#include "support/testing.h"

namespace vesk {
namespace {

// Keeps only the tab ids, in rank order.
std::vector<std::string> ranked(const std::string& query, const std::vector<TabSearchDocument>& documents) {
    std::vector<std::string> ids;
    for (const auto& result : TabSearch::rank(query, documents)) ids.push_back(result.tabID);
    return ids;
}

TEST(TabSearch, MinimumErrorsOfThePatternAnywhereInTheText) {
    struct Case {
        std::u32string pattern;
        std::u32string text;
        int maxErrors;
        std::optional<int> expected;
    };
    // The count is the fewest insertions, deletions and replacements that fit the pattern anywhere
    // in the text. "abc" in "xxaxx" lacks two letters, over the limit of 1, so there is no result.
    // Patterns may have up to 64 scalars, and 65 give none. A high limit doesn't raise the count:
    // "abc" in "xyz" is 3, not 100.
    const Case cases[] = {
        {U"abc", U"xxabcxx", 1, 0},
        {U"abc", U"xxabxx", 1, 1},
        {U"abc", U"xxaxx", 1, std::nullopt},
        {U"abc", U"xxacxx", 1, 1},      // a deletion
        {U"abc", U"xxabzcxx", 1, 1},    // an insertion
        {U"abc", U"", 2, std::nullopt},
        {U"", U"abc", 2, std::nullopt},
        {U"abc", U"abc", -1, std::nullopt},
        {std::u32string(65, U'a'), std::u32string(80, U'a'), 3, std::nullopt},
        {std::u32string(64, U'a'), std::u32string(80, U'a'), 3, 0},
        {U"café", U"un café noir", 0, 0},
        {U"abc", U"xyz", 100, 3},  // more errors than the pattern has scalars
        {std::u32string(64, U'a'), U"xx" + std::u32string(64, U'a'), 200, 0},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(TabSearch::minimumErrors(each.pattern, each.text, each.maxErrors), each.expected)
            << folding::utf8(each.pattern) << " in " << folding::utf8(each.text);
    }
}

TEST(TabSearch, FoldsCaseDiacriticsAndWidth) {
    EXPECT_EQ(folding::folded("Café"), U"cafe");
    EXPECT_EQ(folding::folded("ＣＡＦＥ ｔｅａ"), U"cafe tea");
    EXPECT_EQ(folding::folded("ÉCOLE Straße"), U"ecole strasse");
    auto indexed = folding::foldedWithOrigins("Straße é");
    EXPECT_EQ(indexed.text, U"strasse e");
    using Origins = std::vector<std::pair<std::size_t, std::size_t>>;
    // Each folded letter has the start and end byte of its source. The ß at bytes 4 to 6 yields
    // two letters with the same range, and é takes two bytes, 8 to 10.
    EXPECT_EQ(indexed.origins, (Origins{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {4, 6}, {6, 7}, {7, 8}, {8, 10}}))
        << "both letters of the folded ß come from its two bytes";
    std::vector<TabSearchDocument> documents{{"cafe", "Cafe", "", "", "", ""}, {"other", "Tea house", "", "", "", ""}};
    EXPECT_EQ(ranked("café", documents), std::vector<std::string>{"cafe"});
    EXPECT_EQ(ranked("ＣＡＦＥ", documents), std::vector<std::string>{"cafe"});
    auto results = TabSearch::rank("café", documents);
    EXPECT_NEAR(results.front().score, std::pow(0.001, 0.45), 1e-12) << "an exact one-word title and nothing else";
}

TEST(TabSearch, ToleratesTypingErrorsByWordLength) {
    std::vector<TabSearchDocument> documents{
        {"github", "GitHub pull requests", "https://github.com/pulls", "github.com", "", ""},
        {"cat", "Cat pictures", "", "", "", ""},
        {"go", "Go documentation", "https://go.dev/doc", "go.dev", "", ""},
    };
    struct Case {
        const char* query;
        std::optional<std::string> best;
    };
    // Swapped letters are not a single error of their own: "githbu" needs two, which six letters
    // allow. "cta" fits "ca" with its t left out, one error.
    const Case cases[] = {
        {"githbu", "github"},         // six letters allow two errors
        {"gtihub pul", "github"},
        {"cta", "cat"},               // three letters allow one
        {"cot", "cat"},
        {"ox", std::nullopt},         // two letters must match exactly
        {"go", "go"},
        {"github tea", std::nullopt}, // every word must match somewhere
        {"", std::nullopt},
        {" \t\n ", std::nullopt},
    };
    for (const auto& each : cases) {
        auto ids = ranked(each.query, documents);
        // Compares the first id only, or nullopt when nothing matched.
        EXPECT_EQ(ids.empty() ? std::nullopt : std::optional(ids.front()), each.best) << each.query;
    }
}

TEST(TabSearch, BetterMatchesComeFirstAndTiesKeepInputOrder) {
    std::vector<TabSearchDocument> documents{
        {"long", "notes about rust and many other things", "", "", "", ""},
        {"empty", "", "", "", "", ""},
        {"twinA", "Rust", "", "", "", ""},
        {"url", "Unrelated", "https://rust-lang.org", "rust-lang.org", "", ""},
        {"twinB", "Rust", "", "", "", ""},
        {"typo", "Rost", "", "", "", ""},
    };
    // The twins score the same and stay in input order. The document without text doesn't match
    // and is absent.
    EXPECT_EQ(ranked("rust", documents), (std::vector<std::string>{"twinA", "twinB", "url", "long", "typo"}))
        << "an exact short title beats an address; a long title counts less; a typo least";
}

}  // namespace
}  // namespace vesk
