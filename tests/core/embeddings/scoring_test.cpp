/*
 * Asks an EmbeddingIndex how similar stored visits are to a question, and checks which ids get a
 * score and what it is. Both the question's vector and the rows have the model's mean subtracted
 * before their cosine is taken. Small cases fill the index through add or store; large ones write
 * the month files and stats.json directly before the index is opened. Answers to long lists, whose
 * work is split over threads, are compared exactly with those of short lists or of plainScores, a
 * plain loop.
 */
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "core/base/json.h"
#include "core/embeddings/embedding_index.h"
#include "core/embeddings/half_floats.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

const Date kMarch = *parseISO8601("2025-03-04T05:06:07Z");
const Date kApril = *parseISO8601("2025-04-04T05:06:07Z");

std::string id(int n) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "00000000-0000-4000-8000-%012d", n);
    return buffer;
}

std::vector<std::string> ids(int from, int to) {
    std::vector<std::string> list;
    for (int n = from; n <= to; ++n) list.push_back(id(n));
    return list;
}

const char* kTopics[] = {
    "Fixing a flat bicycle tyre with a patch kit",   "Lemon drizzle cake recipe with icing sugar",
    "Train timetable from Lyon to Geneva",            "Python list comprehension tutorial",
    "Choosing hiking boots for wet mountain trails",  "Sourdough starter feeding schedule",
    "Mortgage interest rates explained",              "Learning the chords of a jazz standard",
};

struct Scoring {
    TempFolder temp;
    EmbeddingIndex index{temp / "vectors", EmbeddingModels::automatic};

    // Visits 1..count, with topics in turn, in the given month.
    void addVisits(int first, int count, Date at = kMarch) {
        // Runs from first to first + count - 1, so addVisits(21, 10) stores ids 21 to 30; visit n
        // gets topic n % 8.
        for (int n = first; n < first + count; ++n) {
            HistoryVisit visit{.id = id(n), .title = kTopics[n % 8], .visitedAt = at};
            ASSERT_TRUE(index.add(visit, std::nullopt));
        }
    }
};

TEST(Scoring, FindsTheVisitsADescriptionIsAbout) {
    Scoring scoring;
    scoring.addVisits(1, 24);
    auto scores = scoring.index.score("  the bike tyre patch page\n", ids(1, 30));
    EXPECT_EQ(scores.similarities.size(), 24u) << "ids that were never stored get no score";
    auto best = std::max_element(scores.similarities.begin(), scores.similarities.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    // The first 24 characters of an id are the same for all, and the rest is n, which leads back
    // to the topic. Visits 8, 16 and 24 share topic 0, so the topic is compared and not the id.
    EXPECT_EQ(std::string(kTopics[std::stoi(best->first.substr(24)) % 8]), kTopics[0]);
    // Rounding may push a cosine slightly past 1, hence the margin.
    for (const auto& [visit, similarity] : scores.similarities) {
        EXPECT_GE(similarity, -1.0001);
        EXPECT_LE(similarity, 1.0001);
    }
}

TEST(Scoring, AModelTakesPartFromItsTwentyFourthVector) {
    Scoring scoring;
    scoring.addVisits(1, 23);
    EXPECT_TRUE(scoring.index.score("cake", ids(1, 23)).similarities.empty());
    // One more visit brings the count to 24, and then the 23 earlier ones get scores too; before
    // that the model has no mean to subtract.
    scoring.addVisits(24, 1);
    EXPECT_EQ(scoring.index.score("cake", ids(1, 24)).similarities.size(), 24u);
    EXPECT_TRUE(scoring.index.score(" \n\t", ids(1, 24)).similarities.empty());
    EXPECT_TRUE(scoring.index.score("cake", {}).similarities.empty());
}

TEST(Scoring, SkipsAVectorEqualToTheMeanAndVectorsOfOtherModels) {
    Scoring scoring;
    std::string key = Embedder::sentenceKey();
    auto store = [&](int n, const Vector& vector, const std::string& model) {
        ASSERT_TRUE(scoring.index.store(id(n), EmbeddingIndex::Kind::visit, model, vector, kMarch, std::nullopt));
    };
    // Twelve vectors a, twelve vectors b and one (a + b) / 2: the mean is exactly (a + b) / 2.
    Vector a(HashedSentenceModel::kDimension, 0.0f), b(HashedSentenceModel::kDimension, 0.0f);
    a[0] = 0.5f;
    b[1] = 0.25f;
    Vector middle(HashedSentenceModel::kDimension, 0.0f);
    middle[0] = 0.25f;
    middle[1] = 0.125f;
    // The first part sums to 12 x 0.5 + 0.25 = 6.25, which over 25 vectors is 0.25; the second to
    // 12 x 0.25 + 0.125 = 3.125, which gives 0.125. That is exactly middle, so nothing is left of
    // id 25 once the mean is subtracted.
    for (int n = 1; n <= 12; ++n) store(n, a, key);
    for (int n = 13; n <= 24; ++n) store(n, b, key);
    store(25, middle, key);
    // A model this platform no longer produces: stored, counted, never scored.
    for (int n = 26; n <= 50; ++n) store(n, a, "sentence:en:2");
    auto scores = scoring.index.score("anything at all", ids(1, 50));
    EXPECT_EQ(scores.similarities.size(), 24u);
    EXPECT_FALSE(scores.similarities.contains(id(25)));
    // The second model has 25 vectors, past the minimum of 24, so its rows are left out for their
    // model and not for being too few.
    EXPECT_FALSE(scores.similarities.contains(id(26)));
    // a - mean and b - mean point in opposite directions.
    EXPECT_NEAR(scores.similarities.at(id(1)), -scores.similarities.at(id(13)), 1e-6);
}

// Many rows of one model written straight into a month's files, each vector made by `make`.
void writeMonth(const fs::path& folder, const std::string& month, int first, int last, Date at,
                const std::function<Vector(int)>& make) {
    // The header names generation 1, which has to agree with the .1.f16 in the vector file's name
    // below.
    std::string vectors, lines = EmbeddingIndex::headerLine(1);
    for (int n = first; n <= last; ++n) {
        Vector vector = make(n);
        // The offset is the length before this vector is appended, so the Ref has to be made
        // before the bytes grow.
        EmbeddingIndex::Ref ref{{id(n), EmbeddingIndex::Kind::visit, Embedder::sentenceKey(), std::int64_t(vector.size()), at},
                                std::int64_t(vectors.size())};
        vectors += EmbeddingIndex::half(vector);
        lines += EmbeddingIndex::line(ref);
    }
    testing::writeFile(folder / (month + ".1.f16"), vectors);
    testing::writeFile(folder / (month + ".ids.jsonl"), lines);
}

TEST(Scoring, AnIdInTwoMonthsTakesTheLaterMonthsScore) {
    TempFolder temp;
    fs::path folder = temp / "vectors";
    fs::create_directories(folder);
    // Enough rows that the work is split; ids 3001-6000 are in both months with other vectors.
    auto pattern = [](int n, int shift) {
        Vector vector(HashedSentenceModel::kDimension);
        for (std::size_t i = 0; i < vector.size(); ++i) vector[i] = float((n * 7 + int(i) * shift) % 13) - 6;
        return vector;
    };
    writeMonth(folder, "2025-03", 1, 6000, kMarch, [&](int n) { return pattern(n, 3); });
    writeMonth(folder, "2025-04", 3001, 9000, kApril, [&](int n) { return pattern(n, 5); });
    // The statistics are written by hand: 12000 is over the minimum, and a zero sum makes the mean
    // zero, which leaves the rows as stored.
    std::vector<double> sum(HashedSentenceModel::kDimension, 0.0);
    Json stats = {{"version", 1}, {"models", {{Embedder::sentenceKey(), {{"count", 12000}, {"sum", sum}}}}}};
    testing::writeFile(folder / "stats.json", json::dump(stats));
    EmbeddingIndex index(folder, EmbeddingModels::automatic);

    std::vector<std::string> asked = ids(1, 9000);
    std::reverse(asked.begin(), asked.end());
    auto march = index.score("lemon cake recipe", asked, std::set<std::string>{"2025-03"}).similarities;
    auto april = index.score("lemon cake recipe", asked, std::set<std::string>{"2025-04"}).similarities;
    ASSERT_EQ(march.size(), 6000u);
    ASSERT_EQ(april.size(), 6000u);
    // If both months gave the same score, the comparison below could not tell which one won.
    EXPECT_NE(march.at(id(4000)), april.at(id(4000)));
    auto expected = march;
    for (const auto& [visit, similarity] : april) expected[visit] = similarity;
    // Compared without tolerance and three times over, since threads may finish in another order
    // each time and that must not change a score.
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(index.score("lemon cake recipe", asked).similarities, expected) << "round " << round;
}

// Long lists are looked up and scored on several threads: around the sizes where the work is
// split, the scores are those of short lists, which one thread scores.
TEST(Scoring, ALongListScoresAsItsShortPartsDo) {
    TempFolder temp;
    fs::path folder = temp / "vectors";
    fs::create_directories(folder);
    constexpr int kStored = 8300;
    writeMonth(folder, "2025-03", 1, kStored, kMarch, [](int n) {
        Vector vector(HashedSentenceModel::kDimension);
        for (std::size_t i = 0; i < vector.size(); ++i) vector[i] = float((n * 11 + int(i) * 5) % 17) - 8;
        return vector;
    });
    // A sum of 100 over 8300 vectors gives a mean of about 0.012 in each part, so subtracting it
    // does change the rows.
    std::vector<double> sum(HashedSentenceModel::kDimension, 100.0);
    Json stats = {{"version", 1}, {"models", {{Embedder::sentenceKey(), {{"count", kStored}, {"sum", sum}}}}}};
    testing::writeFile(folder / "stats.json", json::dump(stats));
    EmbeddingIndex index(folder, EmbeddingModels::automatic);
    for (int count : {1023, 1024, 1025, 4095, 4096, 4097, 8193, kStored}) {
        std::vector<std::string> asked = ids(1, count + 50);  // the last 50 beyond the stored ones once
        auto whole = index.score("train to geneva", asked).similarities;
        Similarities parts;
        // The last piece may be shorter: 1073 asked ids are split into 500, 500 and 73.
        for (std::size_t first = 0; first < asked.size(); first += 500) {
            std::vector<std::string> part(asked.begin() + std::ptrdiff_t(first),
                                          asked.begin() + std::ptrdiff_t(std::min(asked.size(), first + 500)));
            for (const auto& [visit, similarity] : index.score("train to geneva", part).similarities)
                parts.assign(visit, similarity);
        }
        // Only the last size reaches the cap: 8193 + 50 = 8243 ids are all stored, while of 8350
        // just 8300 are.
        EXPECT_EQ(whole.size(), std::size_t(std::min(count + 50, kStored))) << count;
        EXPECT_EQ(whole, parts) << count;
    }
}

// The answer of a plain scoring on one thread: the stored rows by model, month and asked order, each
// scored alone, and the answer's table built from them in that order.
Similarities plainScores(EmbeddingIndex& index, const std::string& question, const std::vector<std::string>& asked) {
    std::vector<Similarities::value_type> found;
    for (const auto& [model, group] : index.candidates(std::span<const std::string>(asked), std::nullopt)) {
        auto vector = Embedder(EmbeddingModels::automatic).embed(question, model);
        if (!vector) continue;
        // The mean goes before the scaling: c must be the unit direction of the centred question,
        // because the rows are centred as well.
        for (std::size_t i = 0; i < vector->size(); ++i) (*vector)[i] -= group.mean[i];
        Vector c = normalized(std::move(*vector));
        for (const auto& row : group.rows) {
            auto products = half_floats::centredProducts(row.vector, std::size_t(row.dimension), group.mean, c);
            // products.ww is the squared length of the centred row; at 0 the row equals the mean
            // and has no cosine. Otherwise cw / n is the cosine, as c has length 1.
            if (float n = std::sqrt(products.ww); n > 0) found.emplace_back(row.id, double(products.cw / n));
        }
    }
    return Similarities(std::move(found));
}

// A folder of one or two months of rows 1..last (the second month repeating the upper half of the
// first with other vectors), with statistics that let the model take part.
fs::path storedRows(const TempFolder& temp, int last, bool twoMonths) {
    fs::path folder = temp / "vectors";
    fs::create_directories(folder);
    auto pattern = [](int n, int shift) {
        Vector vector(HashedSentenceModel::kDimension);
        for (std::size_t i = 0; i < vector.size(); ++i) vector[i] = float((n * 13 + int(i) * shift) % 19) - 9;
        return vector;
    };
    writeMonth(folder, "2025-03", 1, last, kMarch, [&](int n) { return pattern(n, 3); });
    // With last = 2400 this repeats rows 1201 to 2400, and shift 7 in place of 3 gives them other
    // vectors.
    if (twoMonths) writeMonth(folder, "2025-04", last / 2 + 1, last, kApril, [&](int n) { return pattern(n, 7); });
    std::vector<double> sum(HashedSentenceModel::kDimension, 50.0);
    // The count is stated as 24 whatever the number of rows, so even a folder with a single row
    // has a mean and gives scores.
    Json stats = {{"version", 1}, {"models", {{Embedder::sentenceKey(), {{"count", 24}, {"sum", sum}}}}}};
    testing::writeFile(folder / "stats.json", json::dump(stats));
    return folder;
}

// Around the sizes in which a question's work is split, with ids missing, repeated, or no UUID at
// all among the asked: the same entries in the same order as the plain scoring, each found by id.
TEST(Scoring, AnswersAsThePlainScoringDoes) {
    enum class Asked { stored, someMissing, someRepeated, someNoUUID };
    const char* names[] = {"stored", "some missing", "some repeated", "some no UUID"};
    for (bool twoMonths : {false, true}) {
        TempFolder temp;
        constexpr int kStored = 2400;
        EmbeddingIndex index(storedRows(temp, kStored, twoMonths), EmbeddingModels::automatic);
        for (int count : {1, 255, 256, 257, 511, 2048, 2049, kStored}) {
            for (Asked kind : {Asked::stored, Asked::someMissing, Asked::someRepeated, Asked::someNoUUID}) {
                std::vector<std::string> asked;
                for (int n = count; n >= 1; --n) {
                    asked.push_back(id(n));
                    // Numbers past kStored have no row: n = 7 adds id 2407, which must never get a
                    // score.
                    if (kind == Asked::someMissing && n % 7 == 0) asked.push_back(id(kStored + n));
                    // Odd multiples of 9 add a text such as "visit 9", even ones an empty text;
                    // neither can be a UUID.
                    if (kind == Asked::someNoUUID && n % 9 == 0)
                        asked.push_back(n % 2 ? "visit " + std::to_string(n) : "");
                }
                if (kind == Asked::someRepeated)
                    for (int n = 1; n <= count; n += 5) asked.push_back(id(n));
                std::string where =
                    std::to_string(count) + " " + names[int(kind)] + (twoMonths ? " in two months" : "");
                auto scores = index.score("train to geneva", asked).similarities;
                auto plain = plainScores(index, "train to geneva", asked);
                // Repeated ids and ids in both months count once and missing ones not at all,
                // which leaves exactly count scores.
                ASSERT_EQ(scores.size(), std::size_t(count)) << where;
                // Both ranges are given with their ends, so length, order and exact values must
                // all agree.
                EXPECT_TRUE(std::equal(scores.begin(), scores.end(), plain.begin(), plain.end())) << where;
                for (const auto& [visit, similarity] : plain) ASSERT_EQ(scores.at(visit), similarity) << where;
                EXPECT_FALSE(scores.contains(id(kStored + 7))) << where;
            }
        }
    }
}

TEST(Scoring, AnEmptyIndexOrOneRowAnswers) {
    TempFolder empty;
    EmbeddingIndex nothing(empty / "vectors", EmbeddingModels::automatic);
    EXPECT_TRUE(nothing.score("cake", ids(1, 300)).similarities.empty());

    TempFolder temp;
    EmbeddingIndex one(storedRows(temp, 1, false), EmbeddingModels::automatic);
    // The statistics let the model take part here, so the empty answer comes from the lookup
    // alone.
    EXPECT_TRUE(one.score("cake", ids(2, 300)).similarities.empty()) << "no asked id is stored";
    auto scores = one.score("cake", ids(1, 300)).similarities;
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores.at(id(1)), plainScores(one, "cake", {id(1)}).at(id(1)));
}

TEST(Scoring, SearchesOnlyTheGivenMonths) {
    Scoring scoring;
    scoring.addVisits(1, 20, kMarch);
    scoring.addVisits(21, 10, kApril);
    // A month without files adds nothing. April's 10 rows alone are below 24, but the minimum is
    // counted over all 30 stored visits, so they are scored.
    auto onlyApril = scoring.index.score("cake", ids(1, 30), std::set<std::string>{"2025-04", "2024-01"});
    EXPECT_EQ(onlyApril.similarities.size(), 10u);
    EXPECT_TRUE(onlyApril.similarities.contains(id(21)));
    EXPECT_EQ(scoring.index.score("cake", ids(1, 30)).similarities.size(), 30u);
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST(Scoring, StoresAndQuestionsFromManyThreadsAtOnce) {
    Scoring scoring;
    // These 24 visits give the model its mean before the threads start, so the questions have rows
    // to score from the first round on.
    scoring.addVisits(1000, 24);
    std::vector<std::thread> threads;
    std::atomic<int> stored{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int n = 0; n < 40; ++n) {
                // Thread t has the numbers t * 100 to t * 100 + 39, so no two threads store the
                // same id and none touches 1000 to 1023.
                int number = t * 100 + n;
                HistoryVisit visit{.id = id(number), .title = kTopics[number % 8], .textExcerpt = "more words", .visitedAt = kMarch};
                if (scoring.index.add(visit, std::nullopt)) ++stored;
            }
        });
    }
    std::atomic<bool> done{false};
    std::thread questions([&] {
        while (!done) scoring.index.score("lemon cake", ids(1000, 1023));
    });
    for (auto& thread : threads) thread.join();
    // Set after the storing threads are joined, so questions overlap them to the end, and before
    // questions.join(), which would otherwise wait forever.
    done = true;
    questions.join();
    EXPECT_EQ(stored, 160);
    // A new index over the folder counts what reached the files: 24 + 4 x 40 = 184 rows, and
    // statistics that missed no store.
    EmbeddingIndex reread(scoring.temp / "vectors", EmbeddingModels::automatic);
    EXPECT_EQ(reread.monthIndex("2025-03")->refs.size(), 184u);
    EXPECT_EQ(reread.stats()->at(Embedder::sentenceKey()).count, 184);
}

}  // namespace
}  // namespace vesk
