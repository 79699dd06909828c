/*
 * Checks a list of scores keyed by id, from parsing ids and looking them up to building its table
 * on several threads. Ids and scores both come from a running number, so a test can work out the
 * expected score again at lookup. The larger tests compare a threaded build with a plain one, and
 * let several readers make the first lookup together.
 */
#include <algorithm>
#include <stdexcept>
#include <thread>

#include "core/base/work_pool.h"
#include "core/embeddings/similarities.h"
#include "support/testing.h"

namespace vesk {
namespace {

// The number n fills the last twelve digits, so different n give different ids: n = 14 gives
// 0001B112-0000-4000-8000-00000000000E. The product must fit an int, which holds for n from 0 to
// 271181. The 36 characters and the terminator fit the buffer.
UUIDKey key(int n) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08X-0000-4000-8000-%012X", n * 7919, n);
    return *UUIDKey::of(buffer);
}

TEST(UUIDKey, WritesBackTheTextItWasMadeFrom) {
    for (std::string text : {"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "00000000-0000-0000-0000-000000000000",
                             "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "01234567-89AB-CDEF-0123-456789ABCDEF"}) {
        auto parsed = UUIDKey::of(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(parsed->text(), text);
        EXPECT_EQ(std::string(*parsed), text);
        EXPECT_EQ(parsed->substr(24), text.substr(24));
    }
}

TEST(Similarities, ALaterScoreOfAnIdReplacesTheEarlierOne) {
    std::vector<Similarities::value_type> found;
    for (int n = 0; n < 5000; ++n) found.emplace_back(key(n), n / 10000.0);
    // Every seventh id comes a second time, which makes 5715 entries for 5000 ids. Id 14 goes in
    // as 0.0014 and must end as -1.
    for (int n = 0; n < 5000; n += 7) found.emplace_back(key(n), -1.0);
    Similarities scores(found);
    ASSERT_EQ(scores.size(), 5000u);
    for (int n = 0; n < 5000; ++n) EXPECT_EQ(scores.at(key(n)), n % 7 ? n / 10000.0 : -1.0) << n;
    EXPECT_EQ(scores.at(key(14).text()), -1.0);
    EXPECT_FALSE(scores.contains(key(5000)));
}

// Around the size from which the table is built on several threads, with ids once and with ids
// again later in the list: the same entries in the same order, and every id found.
TEST(Similarities, AnAnswerBuiltOnThreadsIsTheOneBuiltOnOne) {
    WorkPool pool(3);
    for (int size : {8191, 8192, 8193, 20000}) {
        for (bool repeats : {false, true}) {
            std::vector<Similarities::value_type> found;
            for (int n = 0; n < size; ++n) found.emplace_back(key(n), n / 1000.0);
            // The repeats lengthen the list without adding ids: 8191 ids get 85 more entries, 8276
            // in all, and the size must still be 8191.
            if (repeats)
                for (int n = 0; n < size; n += 97) found.emplace_back(key(n), -1.0);
            Similarities one(found), split(found, pool);
            ASSERT_EQ(split.size(), std::size_t(size)) << size << (repeats ? " with repeats" : "");
            EXPECT_TRUE(std::equal(one.begin(), one.end(), split.begin(), split.end()))
                << size << (repeats ? " with repeats" : "");
            for (int n = 0; n < size; ++n) ASSERT_EQ(split.at(key(n)), one.at(key(n))) << size << " " << n;
            EXPECT_FALSE(split.contains(key(size)));
        }
    }
}

// An answer of distinct ids builds its table at the first lookup: readers on several threads at
// once all find every id, and a copy or a changed answer keeps to its own entries.
TEST(Similarities, ADistinctAnswerIsFoundOnFirstLookupFromManyThreads) {
    constexpr int kSize = 20000;
    std::vector<Similarities::value_type> found;
    for (int n = 0; n < kSize; ++n) found.emplace_back(key(n), n / 1000.0);
    // No lookup may come before the readers start, or the table would already be built when they
    // arrive.
    auto scores = Similarities::ofDistinct(found);
    EXPECT_TRUE(std::equal(scores.begin(), scores.end(), found.begin(), found.end()));
    std::vector<int> missed(4, 0);
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 4; ++reader)
        readers.emplace_back([&, reader] {
            // Reader 1 takes ids 1, 5 and so on to 19997, then 20001, which is absent and must
            // give the end. Each reader writes just its own element of missed, so the counts need
            // no lock.
            for (int n = reader; n < kSize + 4; n += 4) {
                auto at = scores.find(key(n));
                bool right = n < kSize ? at != scores.end() && at->second == n / 1000.0 : at == scores.end();
                if (!right) missed[std::size_t(reader)] += 1;
            }
        });
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(missed, std::vector<int>(4, 0));

    Similarities copy = Similarities::ofDistinct(found);
    Similarities changed = copy;
    changed[key(kSize)] = 2.0;
    changed.assign(key(3), -1.0);
    EXPECT_EQ(changed.size(), std::size_t(kSize + 1));
    EXPECT_EQ(changed.at(key(3)), -1.0);
    EXPECT_EQ(copy.at(key(3)), 0.003);
    EXPECT_FALSE(copy.contains(key(kSize)));
    EXPECT_EQ(copy, scores);
    EXPECT_TRUE(Similarities::ofDistinct({}).empty());
    EXPECT_FALSE(Similarities::ofDistinct({}).contains(key(1)));
}

TEST(Similarities, LooksUpIdsGivenAsText) {
    Similarities scores({{key(1), 0.5}, {key(2), -0.25}});
    EXPECT_TRUE(scores.contains(key(2).text()));
    struct Case {
        std::string text;
        bool found;
    };
    std::vector<Case> cases = {
        {key(1).text(), true},
        {key(3).text(), false},
        {"not an id", false},
        {"", false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(scores.contains(test.text), test.found) << test.text;
        EXPECT_EQ(scores.find(test.text) != scores.end(), test.found) << test.text;
        if (!test.found) {
            EXPECT_THROW(scores.at(test.text), std::out_of_range) << test.text;
        }
    }
    // A malformed id is merely not found by at, but the subscript would have to add it, so it
    // throws a different exception.
    EXPECT_THROW(scores["not an id"], std::invalid_argument);
    EXPECT_EQ(scores.size(), 2u) << "a refused id adds nothing";
}

TEST(Similarities, AddsAnIdOnFirstUseAndComparesInAnyOrder) {
    Similarities scores;
    EXPECT_TRUE(scores.empty());
    for (int n = 40; n > 0; --n) scores[key(n).text()] = n;
    scores[key(3)] += 0.5;
    Similarities same;
    for (int n = 1; n <= 40; ++n) same[key(n)] = n == 3 ? 3.5 : n;
    EXPECT_EQ(scores, same);
    // An entry with score 0 still counts, so the two differ in size. Further down the ids agree
    // again and just the score of id 40 differs, 0 against 40.
    same[key(41)] = 0;
    EXPECT_NE(scores, same);
    same = scores;
    same[key(40)] = 0;
    EXPECT_NE(scores, same);
}

}  // namespace
}  // namespace vesk
