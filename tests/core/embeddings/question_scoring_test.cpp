/*
 * Scores rows against a question without an index or a folder, on tables and vector bytes that
 * MonthRows builds in memory. find looks the asked ids up in one month's table, gather sorts the
 * rows found into groups by model, and score takes id texts, months and models and gives a cosine
 * per id. A row's offset counts bytes into its month's vectors, two per number. The list of months
 * is ordered: a later month's row replaces an earlier one of the same id.
 */
#include <cmath>

#include "core/embeddings/half_floats.h"
#include "core/embeddings/question_scoring.h"
#include "support/testing.h"

namespace vesk {
namespace {

std::string id(int n) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "00000000-0000-4000-8000-%012d", n);
    return buffer;
}

UUIDKey key(int n) { return *UUIDKey::of(id(n)); }

// A month built from rows of (id, model, vector), their vectors one after another in its file.
struct MonthRows {
    struct Entry {
        int n;
        std::string model;
        Vector vector;
    };
    static QuestionScoring::Month of(const std::vector<Entry>& entries) {
        auto table = std::make_shared<RowTable>();
        auto bytes = std::make_shared<std::string>();
        for (const Entry& entry : entries) {
            // The offset is the size before this vector is appended, so the row has to be added
            // first: after one vector of two numbers the next starts at byte 4.
            table->add(id(entry.n), entry.model, std::int64_t(bytes->size()), std::int64_t(entry.vector.size()));
            *bytes += half_floats::encode(entry.vector);
        }
        return {table, bytes};
    }
};

// c is scaled to length 1 here, so tests may give a direction of any length but zero.
QuestionScoring::Model question(Vector mean, Vector c) { return {std::move(mean), normalized(std::move(c))}; }

TEST(QuestionScoring, FindsTheAskedIdsAlikeInShortAndLongLists) {
    QuestionScoring scoring;
    std::vector<MonthRows::Entry> entries;
    // Only even ids, with one number of 2 bytes each: id n is row n / 2 and starts at byte n,
    // which the offset check below relies on.
    for (int n = 0; n < 6000; n += 2) entries.push_back({n, n % 4 ? "b" : "a", {1.0f}});
    auto month = MonthRows::of(entries);
    for (std::size_t asked : {std::size_t(10), std::size_t(5000)}) {
        std::vector<UUIDKey> ids;
        for (std::size_t n = 0; n < asked; ++n) ids.push_back(key(int(n)));
        auto found = scoring.find(*month.table, ids);
        ASSERT_EQ(found.rows.size(), asked);
        // There is one slot per asked id, empty for the odd ones, so 5 of 10 and 2500 of 5000 are
        // found.
        EXPECT_EQ(found.count, (asked + 1) / 2) << asked << " ids";
        for (std::size_t n = 0; n < asked; ++n) {
            ASSERT_EQ(found.rows[n].has_value(), n % 2 == 0) << n;
            if (found.rows[n]) {
                EXPECT_EQ(found.rows[n]->offset, std::int64_t(n)) << n;
            }
        }
    }
}

TEST(QuestionScoring, GathersTheRowsFoundByModelInIdOrder) {
    QuestionScoring scoring;
    auto month = MonthRows::of({{1, "a", {1.0f}}, {2, "b", {1.0f, 0.0f}}, {3, "a", {0.5f}}, {4, "b", {0.0f, 1.0f}}});
    // Within a group the rows follow the order asked, not the order stored: this list gives 3, 1
    // for "a" and 4, 2 for "b", and the unknown 9 falls away.
    std::vector<UUIDKey> ids = {key(4), key(3), key(9), key(1), key(2)};
    QuestionScoring::Groups groups;
    scoring.gather(ids, scoring.find(*month.table, ids), month, groups);
    ASSERT_EQ(groups.size(), 2u);
    auto idsOf = [](const QuestionScoring::CandidateGroup& group) {
        std::vector<UUIDKey> out;
        for (const auto& row : group.rows) out.push_back(row.id);
        return out;
    };
    EXPECT_EQ(idsOf(groups["a"]), (std::vector<UUIDKey>{key(3), key(1)}));
    EXPECT_EQ(idsOf(groups["b"]), (std::vector<UUIDKey>{key(4), key(2)}));
    const auto& row = groups["b"].rows[0];
    EXPECT_EQ(half_floats::decode({reinterpret_cast<const char*>(row.vector), std::size_t(2 * row.dimension)}),
              (Vector{0.0f, 1.0f}));
    EXPECT_EQ(groups["a"].months.size(), 1u);
}

TEST(QuestionScoring, LeavesOutRowsWhoseVectorsLieOutsideTheFile) {
    QuestionScoring scoring;
    auto month = MonthRows::of({{1, "a", {1.0f}}, {2, "a", {1.0f}}});
    // Two bytes hold only the vector of id 1; that of id 2 would take bytes 2 and 3, past the end.
    auto cut = std::make_shared<std::string>(month.bytes->substr(0, 2));
    std::vector<UUIDKey> ids = {key(1), key(2)};
    QuestionScoring::Groups groups;
    scoring.gather(ids, scoring.find(*month.table, ids), {month.table, cut}, groups);
    ASSERT_EQ(groups["a"].rows.size(), 1u);
    EXPECT_EQ(groups["a"].rows[0].id, key(1));
}

TEST(QuestionScoring, ScoresTheCosineOfEachRowLessItsModelsMean) {
    QuestionScoring scoring;
    auto month =
        MonthRows::of({{1, "a", {2.0f, 1.0f}}, {2, "a", {1.0f, 2.0f}}, {3, "a", {1.0f, 1.0f}}, {4, "b", {1.0f}}});
    // Less the mean (1, 1), row 1 is (1, 0) with cosine 1, row 2 is (0, 1) with cosine 0, and row
    // 3 is zero and has no direction.
    QuestionScoring::Models models = {{"a", question({1.0f, 1.0f}, {1.0f, 0.0f})}};
    auto scores = scoring.score({id(1), id(2), id(3), id(4), id(5)}, {month}, models);
    EXPECT_EQ(scores.size(), 2u) << "a row at the mean, another model's row and an unknown id get no score";
    EXPECT_NEAR(scores.at(id(1)), 1.0, 1e-6);
    EXPECT_NEAR(scores.at(id(2)), 0.0, 1e-6);
}

TEST(QuestionScoring, ALaterMonthsRowOfAnIdWinsAcrossMonthsAndModels) {
    QuestionScoring scoring;
    auto march = MonthRows::of({{1, "a", {1.0f, 0.0f}}, {2, "b", {1.0f}}});
    auto april = MonthRows::of({{1, "a", {0.0f, 1.0f}}, {3, "a", {1.0f, 1.0f}}});
    QuestionScoring::Models models = {{"a", question({0.0f, 0.0f}, {1.0f, 0.0f})}, {"b", question({0.0f}, {1.0f})}};
    auto scores = scoring.score({id(1), id(2), id(3), id(1)}, {march, april}, models);
    EXPECT_EQ(scores.size(), 3u);
    // April's (0, 1) gives 0, where March's (1, 0) would give 1. Asking for id 1 twice still
    // yields one score.
    EXPECT_NEAR(scores.at(id(1)), 0.0, 1e-6);
    EXPECT_NEAR(scores.at(id(2)), 1.0, 1e-6);
    EXPECT_NEAR(scores.at(id(3)), std::sqrt(0.5), 1e-3);
    EXPECT_TRUE(scoring.score({id(1)}, {march}, {}).empty()) << "no model takes part";
}

TEST(QuestionScoring, TellsWhetherATableHoldsAnyId) {
    RowTable table;
    table.add("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "a", 0, 1);
    EXPECT_TRUE(QuestionScoring::holdsAny(table, {id(2), "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"}));
    EXPECT_TRUE(QuestionScoring::holdsAny(table, {"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"})) << "asked in lower case";
    EXPECT_FALSE(QuestionScoring::holdsAny(table, {id(2), "not a uuid"}));
}

}  // namespace
}  // namespace vesk
