/*
 * Checks that the diff cache parses a patch once per key, drops everything when it outgrows its
 * limit, and has a worker add emphasis whose result then replaces the plain diff.
 */
#include "core/diff/diff_cache.h"

#include "support/testing.h"

namespace vesk {
namespace {

const char* kPatch = "@@ -1 +1 @@\n-let x = 1\n+let x = 2\n";

TEST(DiffCache, ParsesOncePerKeyAndEmptiesPastTheLimit) {
    DiffCache cache;
    int parses = 0;
    auto parse = [&] {
        ++parses;
        return DiffParser::parse(kPatch);
    };
    cache.plain("a", parse);
    cache.plain("a", parse);
    EXPECT_EQ(parses, 1);
    // Together with "a" this makes 301 entries, which still fit. The next new key empties the
    // cache and is stored alone.
    for (int i = 1; i < 301; ++i) cache.plain("key" + std::to_string(i), parse);
    EXPECT_EQ(cache.plainCount(), 301u);
    cache.plain("one more", parse);
    EXPECT_EQ(cache.plainCount(), 1u);
}

TEST(DiffCache, EmphasizesOnAWorkerAndThenServesThat) {
    DiffCache cache;
    const FileDiff& plain = cache.plain("k", [] { return DiffParser::parse(kPatch); });
    ASSERT_TRUE(plain.hunks[0].lines[0].emphasis.empty());

    std::optional<FileDiff> got;
    cache.emphasized("k", plain, [&](const FileDiff& diff) { got = diff; });
    EXPECT_FALSE(got);  // answered on the main loop, not at once
    ASSERT_TRUE(testing::runUntil([&] { return got.has_value(); }));
    // In "let x = 1" the changed digit is at offset 8, not counting the minus sign.
    EXPECT_EQ(got->hunks[0].lines[0].emphasis, (std::vector<TextRange>{{8, 9}}));

    // Now the cache hands out the emphasised diff for the key, also as its plain one.
    EXPECT_EQ(cache.plain("k", [] { return FileDiff{}; }), *got);
    std::optional<FileDiff> again;
    // Answered at once this time, and from the cache, as the diff passed in is empty.
    cache.emphasized("k", FileDiff{}, [&](const FileDiff& diff) { again = diff; });
    EXPECT_EQ(again, got);
}

TEST(DiffCache, CancelledRequestsStillFillTheCache) {
    DiffCache cache;
    bool answered = false;
    CancelToken token = cache.emphasized("k", DiffParser::parse(kPatch), [&](const FileDiff&) { answered = true; });
    token.cancel();
    ASSERT_TRUE(testing::runUntil([&] { return cache.emphasizedCount() == 1; }));
    EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace vesk
