/*
 * Drives an EmbeddingIndex through its calls on a temporary folder and checks both the answers and
 * the files left on disk. Rows enter through store with hand-made vectors or through add with
 * visits, and come back through candidates as half floats. Putting a new index over the same
 * folder drops what was in memory and shows what the files alone hold. A month's rows live in an
 * id file and a vector file whose name carries the month's generation, which goes up when the
 * month is rewritten.
 */
#include <functional>

#include "core/base/json.h"
#include "core/embeddings/embedding_index.h"
#include "core/files/private_files.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

const std::string kModel = "test:model:1";
const Date kMarch = *parseISO8601("2025-03-04T05:06:07Z");

// Twelve padded digits keep the text 36 characters long and free of letters, so letter case never
// matters: id(7) ends in 000000000007.
std::string id(int n) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "00000000-0000-4000-8000-%012d", n);
    return buffer;
}

// Each part is a small binary fraction that half precision holds exactly, so tests can compare
// with ==. Different n give different vectors: vec(101) is {5/16, -0.5, 6/8}, vec(1) is {1/16,
// -0.5, 0}.
Vector vec(int n) { return {float(n % 16) / 16.0f, -0.5f, float(n / 16) / 8.0f}; }

Date monthDate(int month) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "2025-%02d-10T12:00:00Z", month);
    return *parseISO8601(buffer);
}

struct Index {
    TempFolder temp;
    fs::path dir = temp / "vectors";
    std::unique_ptr<EmbeddingIndex> index = std::make_unique<EmbeddingIndex>(dir, EmbeddingModels::automatic);
    EmbeddingIndex* operator->() { return index.get(); }
    bool store(int n, Vector vector, Date at = kMarch) {
        return index->store(id(n), EmbeddingIndex::Kind::visit, kModel, vector, at, std::nullopt);
    }
    // A new index over the same folder, as the next run reads it.
    void restart() { index = std::make_unique<EmbeddingIndex>(dir, EmbeddingModels::automatic); }
    // The stored vector of every asked id, as scoring reads it.
    std::map<std::string, Vector> stored(const std::vector<int>& ns) {
        std::vector<std::string> ids;
        for (int n : ns) ids.push_back(id(n));
        std::map<std::string, Vector> vectors;
        // Candidates come grouped by model, and row.vector points at raw half floats of two bytes
        // each, hence 2 * dimension. An id without a row leaves no entry in the map, so tests can
        // check absence too.
        for (const auto& [model, group] : index->candidates(ids, std::nullopt))
            for (const auto& row : group.rows)
                vectors[std::string(row.id)] =
                    EmbeddingIndex::floats({reinterpret_cast<const char*>(row.vector), std::size_t(2 * row.dimension)});
        return vectors;
    }
};

HistoryVisit visit(int n, std::string title, std::string excerpt = "") {
    return HistoryVisit{.id = id(n), .title = std::move(title), .textExcerpt = std::move(excerpt), .visitedAt = kMarch};
}

TEST(IndexOperations, TheTextOfAVisitIsItsTitleAndTheStartOfItsExcerpt) {
    EXPECT_EQ(EmbeddingIndex::text(visit(1, "  Title \n", " one\ttwo \n\n three ")), "Title\none two three");
    EXPECT_EQ(EmbeddingIndex::text(visit(1, " ", "words")), "words");
    // The excerpt is cut by characters as a reader counts them, not by bytes: 1000 flags of 8
    // bytes make 8000, and the 1001st is dropped whole.
    std::string flags;
    for (int i = 0; i < 1001; ++i) flags += "🇫🇷";  // one character, eight bytes
    EXPECT_EQ(EmbeddingIndex::text(visit(1, "", flags)).size(), 8000u);
}

TEST(IndexOperations, AddRefusesWhatMayNotOrCannotBeEmbedded) {
    Index index;
    auto sensitive = visit(1, "Bank sign-in");
    sensitive.sensitive = true;
    auto imported = visit(2, "Imported page");
    imported.source = "firefox";
    EXPECT_FALSE(index->add(sensitive, std::nullopt));
    EXPECT_FALSE(index->add(imported, std::nullopt));
    EXPECT_FALSE(index->add(visit(3, " \n", "\t"), std::nullopt));
    // Work that names the generation before this call is refused afterwards, while work that names
    // 1 or no generation is accepted.
    index->removeAll();  // generation 1
    EXPECT_FALSE(index->add(visit(4, "Old work"), 0));
    EXPECT_FALSE(fs::exists(index.dir / "2025-03.ids.jsonl"));
    EXPECT_TRUE(index->add(visit(5, "Current work"), 1));
    EXPECT_TRUE(index->add(visit(6, "No generation given"), std::nullopt));
    EXPECT_EQ(index->monthIndex("2025-03")->refs.at(id(6)).row.model, Embedder::sentenceKey());
}

TEST(IndexOperations, StoringAnIdAgainSupersedesItsRow) {
    Index index;
    ASSERT_TRUE(index.store(1, {0.25f, 0.5f}));
    ASSERT_TRUE(index.store(1, {0.75f, -0.5f}));
    auto month = index->monthIndex("2025-03");
    EXPECT_EQ(month->refs.size(), 1u);
    EXPECT_EQ(month->superseded, 1);
    // Two half floats take 4 bytes, so the second row begins at byte 4: the new vector is appended
    // and the first stays in the file as a superseded row.
    EXPECT_EQ(month->refs.at(id(1)).offset, 4);
    auto stats = index->stats();
    // The replaced vector is taken out of the sum as well, so count stays 1 and the sum equals the
    // second vector.
    EXPECT_EQ(stats->at(kModel), (EmbeddingIndex::ModelStats{1, {0.75, -0.5}}));
}

TEST(IndexOperations, CompactsAMonthOnlyPastAQuarterOfSupersededRows) {
    Index index;
    for (int n = 1; n <= 30; ++n) ASSERT_TRUE(index.store(n, vec(n)));
    for (int n = 1; n <= 10; ++n) ASSERT_TRUE(index.store(n, vec(n + 100)));
    EXPECT_EQ(index->monthIndex("2025-03")->generation, 1) << "40 x 0.25 = 10 is not below 10";
    // The 11th replacement makes 41 rows, and 41 x 0.25 = 10.25 is below 11, so this store
    // rewrites the month with its 30 current rows of three half floats.
    ASSERT_TRUE(index.store(11, vec(111)));
    auto month = index->monthIndex("2025-03");
    EXPECT_EQ(month->generation, 2);
    EXPECT_EQ(month->superseded, 0);
    EXPECT_EQ(readFile(index.dir / "2025-03.2.f16").size(), 30u * 6);
    EXPECT_FALSE(fs::exists(index.dir / "2025-03.1.f16"));
    index.restart();
    auto vectors = index.stored({1, 11, 12, 30});
    EXPECT_EQ(vectors[id(1)], vec(101));
    EXPECT_EQ(vectors[id(11)], vec(111));
    EXPECT_EQ(vectors[id(12)], vec(12));
    EXPECT_EQ(vectors[id(30)], vec(30));
}

TEST(IndexOperations, AFailedCompactionWriteNeverLeavesRowsPointingAtWrongVectors) {
    for (std::string failing : {".ids.jsonl", ".f16"}) {
        Index index;
        for (int n = 1; n <= 30; ++n) ASSERT_TRUE(index.store(n, vec(n)));
        for (int n = 1; n <= 10; ++n) ASSERT_TRUE(index.store(n, vec(n + 100)));
        auto write = index->writeWhole;
        // Fails the chosen kind of compaction write as a full disk would and passes other writes
        // on. It holds failing and write by reference, so it must be replaced before they go out
        // of scope.
        index->writeWhole = [&](std::string_view bytes, const fs::path& target) {
            if (target.filename().string().find(".2" + failing) != std::string::npos ||
                (failing == ".ids.jsonl" && target.filename() == "2025-03.ids.jsonl"))
                throw FileError(ENOSPC, target);
            write(bytes, target);
        };
        // The store reports failure, yet the row of id 11 was already added: expectAll below wants
        // vec(111) for it.
        EXPECT_FALSE(index.store(11, vec(111))) << failing;
        index->writeWhole = write;
        // Later stores land in the files the id file names.
        ASSERT_TRUE(index.store(31, vec(31))) << failing;
        ASSERT_TRUE(index.store(12, vec(112))) << failing;
        auto expectAll = [&](const char* when) {
            std::vector<int> all;
            for (int n = 1; n <= 31; ++n) all.push_back(n);
            auto vectors = index.stored(all);
            ASSERT_EQ(vectors.size(), 31u) << failing << when;
            for (int n = 1; n <= 31; ++n) {
                Vector expected = (n <= 12) ? vec(n + 100) : vec(n);
                EXPECT_EQ(vectors[id(n)], expected) << failing << when << " id " << n;
            }
        };
        expectAll(" in this run");
        index.restart();
        expectAll(" in the next run");
    }
}

TEST(IndexOperations, RemovalWithHistoryRemovesTheMatchingVectors) {
    Index index;
    for (int n = 1; n <= 4; ++n) ASSERT_TRUE(index.store(n, vec(n)));
    ASSERT_TRUE(index.store(5, vec(5), monthDate(4)));
    // Removal rewrites the month at once, without waiting for a quarter of its rows to be
    // superseded: March goes to generation 2 with 3 rows of 6 bytes.
    index->remove({id(2), id(5)});
    auto march = index->monthIndex("2025-03");
    EXPECT_FALSE(march->refs.contains(id(2)));
    EXPECT_EQ(march->generation, 2);
    EXPECT_EQ(readFile(index.dir / "2025-03.2.f16").size(), 3u * 6);
    EXPECT_FALSE(fs::exists(index.dir / "2025-04.ids.jsonl")) << "the month's last id went, and its files";
    EXPECT_FALSE(fs::exists(index.dir / "2025-04.1.f16"));
    // Generation 0 stands for a month that has no files.
    EXPECT_EQ(index->monthIndex("2025-04")->generation, 0);
    auto stats = index->stats()->at(kModel);
    EXPECT_EQ(stats.count, 3);
    // The first part is 1/16 + 3/16 + 4/16 = 0.5, the second three times -0.5, and the third 0
    // since each n is below 16.
    EXPECT_EQ(stats.sum, (std::vector<double>{vec(1)[0] + vec(3)[0] + vec(4)[0], -1.5, 0.0}));
    // Removed ids stay refused, also after everything was removed.
    EXPECT_FALSE(index.store(2, vec(2)));
    index->removeAll();
    EXPECT_FALSE(index.store(2, vec(2)));
    index.restart();
    EXPECT_TRUE(index.stored({1, 2, 3, 4, 5}).empty()) << "removeAll left vectors behind";
}

TEST(IndexOperations, RemoveAllStartsOverFromGenerationOne) {
    Index index;
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(index.store(n, vec(n)));
    writeFile(index.dir / "notes.txt", "kept");
    index->removeAll();
    // Two counters share the word generation: the index's own goes up with removeAll, while a
    // month's starts at 1 with its first files.
    EXPECT_EQ(index->generation(), 1);
    EXPECT_FALSE(fs::exists(index.dir / "stats.json"));
    EXPECT_TRUE(fs::exists(index.dir / "notes.txt"));
    ASSERT_TRUE(index.store(9, vec(9)));
    EXPECT_EQ(index->monthIndex("2025-03")->generation, 1);
    EXPECT_EQ(index->monthIndex("2025-03")->refs.size(), 1u);
    EXPECT_EQ(index->stats()->at(kModel).count, 1);
}

TEST(IndexOperations, RebuildsDamagedStatistics) {
    Index index;
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(index.store(n, vec(n)));
    ASSERT_TRUE(index->store(id(4), EmbeddingIndex::Kind::visit, "other", {1.0f, 1.0f}, kMarch, std::nullopt));
    for (std::string damaged : {"{\"version\":1,\"models\":{\"x\":{\"count\":1}}}", "{\"version\":2,\"models\":{}}", "[]", ""}) {
        writeFile(index.dir / "stats.json", damaged);
        // The new index has no statistics in memory, so it has to turn to the file just written
        // and, finding it unusable, count the rows of the months.
        index.restart();
        auto stats = index->stats();
        ASSERT_TRUE(stats) << damaged;
        EXPECT_EQ(stats->at(kModel), (EmbeddingIndex::ModelStats{3, {vec(1)[0] + vec(2)[0] + vec(3)[0], -1.5, 0.0}}))
            << damaged;
        EXPECT_EQ(stats->at("other").count, 1) << damaged;
        EXPECT_EQ(readFile(index.dir / "stats.json"), damaged) << "rebuilt statistics are written with the next store";
    }
}

TEST(IndexOperations, EachQuestionSeesTheChangesMadeBeforeIt) {
    Index index;
    for (int n = 1; n <= 30; ++n) ASSERT_TRUE(index.store(n, vec(n)));
    // The steps run in order on one index, and each expected map builds on the changes so far, so
    // none can be moved or run alone.
    struct Step {
        const char* name;
        std::function<void()> change;
        std::map<std::string, Vector> expected;  // of ids 1, 2, 3 and 31
    };
    std::vector<Step> steps = {
        {"stored", [] {}, {{id(1), vec(1)}, {id(2), vec(2)}, {id(3), vec(3)}}},
        {"a new id", [&] { ASSERT_TRUE(index.store(31, vec(31))); }, {{id(1), vec(1)}, {id(2), vec(2)}, {id(3), vec(3)}, {id(31), vec(31)}}},
        {"an id stored again", [&] { ASSERT_TRUE(index.store(2, vec(20))); }, {{id(1), vec(1)}, {id(2), vec(20)}, {id(3), vec(3)}, {id(31), vec(31)}}},
        {"an id removed", [&] { index->remove({id(3)}); }, {{id(1), vec(1)}, {id(2), vec(20)}, {id(31), vec(31)}}},
        {"everything removed", [&] { index->removeAll(); }, {}},
        {"stored after removing everything",
         [&] {
             // Ids 40 to 63 are not asked for, so only id 1 shows up. It can be stored again
             // because removeAll, unlike remove, does not refuse the ids it clears.
             for (int n = 40; n < 64; ++n) ASSERT_TRUE(index.store(n, vec(n)));
             ASSERT_TRUE(index.store(1, vec(100)));
         },
         {{id(1), vec(100)}}},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(index.stored({1, 2, 3, 31}), step.expected) << step.name;
    }
}

TEST(IndexOperations, KeepsTheVectorsOfTheTwoMonthsUsedLast) {
    Index index;
    // Visit n goes into month n, so each question below is about a visit of a different month.
    for (int month = 3; month <= 5; ++month) ASSERT_TRUE(index.store(month, vec(month), monthDate(month)));
    index.restart();
    index.stored({3});
    index.stored({4});
    index.stored({5});
    EXPECT_EQ(index->cachedMonths(), (std::vector<std::string>{"2025-04", "2025-05"}));
}

}  // namespace
}  // namespace vesk
