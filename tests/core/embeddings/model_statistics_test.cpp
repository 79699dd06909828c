/*
 * Checks the count and sum of vectors kept per model: loaded from stats.json or rebuilt from the
 * month files, changed by remember and forget, saved, and turned into a mean. load has to come
 * first, as there is no mean before it. Rows written to the month folder do not change the
 * statistics by themselves, so a test can let the two differ to show which one was read.
 */
#include "core/embeddings/model_statistics.h"
#include "month_folder.h"

namespace vesk {
namespace {

using testing::writeFile;

struct Statistics : testing::MonthFolder {
    MonthFiles& months = files;
    ModelStatistics stats{dir / "stats.json", write};

    void store(int n, const std::string& model, const Vector& vector) { add(files, n, model, vector); }
};

TEST(ModelStatistics, RebuildsFromTheMonthsWhenTheFileCannotBeRead) {
    for (std::string file :
         {"", "not json", R"({"version":2,"models":{}})", R"({"version":1,"models":{"a":{"count":1}}})"}) {
        Statistics statistics;
        statistics.store(1, "a", {1.0f, 0.5f});
        statistics.store(2, "a", {0.5f, 0.5f});
        statistics.store(3, "b", {0.25f});
        // The guard skips the write for an empty text, so such a round loads with no file present.
        // The month rows then give (1.0 + 0.5, 0.5 + 0.5) for "a".
        if (!file.empty()) writeFile(statistics.dir / "stats.json", file);
        statistics.stats.load(statistics.months);
        ASSERT_TRUE(statistics.stats.loaded()) << file;
        ModelStatistics::Stats expected = {{"a", {2, {1.5, 1.0}}}, {"b", {1, {0.25}}}};
        EXPECT_EQ(*statistics.stats.value(), expected) << file;
    }
}

TEST(ModelStatistics, SavedCountsAreReadBackInsteadOfTheMonths) {
    Statistics statistics;
    statistics.stats.load(statistics.months);
    statistics.stats.remember({1.0f, 2.0f}, "a");
    statistics.stats.remember({3.0f, 4.0f}, "a");
    statistics.stats.save();
    // The month folder holds no rows, so a rebuild would come out empty; these counts can only
    // come from the saved file.
    ModelStatistics again(statistics.dir / "stats.json", statistics.write);
    again.load(statistics.months);
    EXPECT_EQ(*again.value(), (ModelStatistics::Stats{{"a", {2, {4.0, 6.0}}}}));
}

TEST(ModelStatistics, CountsOnlyVectorsOfTheModelsDimension) {
    Statistics statistics;
    statistics.stats.load(statistics.months);
    statistics.stats.remember({1.0f, 2.0f}, "a");
    // The first vector set the dimension of "a" to 2, so this one and the two forgets after it
    // change nothing.
    statistics.stats.remember({1.0f}, "a");
    statistics.stats.forget({1.0f, 2.0f, 3.0f}, "a");
    statistics.stats.forget({1.0f, 2.0f}, "b");
    EXPECT_EQ(*statistics.stats.value(), (ModelStatistics::Stats{{"a", {1, {1.0, 2.0}}}}));
    statistics.stats.forget({1.0f, 2.0f}, "a");
    EXPECT_TRUE(statistics.stats.value()->empty()) << "a model without vectors is dropped";
}

TEST(ModelStatistics, AModelHasAMeanOnceEnoughVectorsWereStored) {
    Statistics statistics;
    EXPECT_FALSE(statistics.stats.mean("a")) << "nothing before loading";
    statistics.stats.load(statistics.months);
    for (int n = 1; n < ModelStatistics::kMinimumStored; ++n) statistics.stats.remember({float(n), 1.0f}, "a");
    EXPECT_FALSE(statistics.stats.mean("a"));
    statistics.stats.remember({float(ModelStatistics::kMinimumStored), 1.0f}, "a");
    auto mean = statistics.stats.mean("a");
    ASSERT_TRUE(mean);
    // The first parts run from 1 to the minimum N and have the mean (N + 1) / 2, so 12.5 pins the
    // minimum at 24.
    EXPECT_EQ(*mean, (Vector{12.5f, 1.0f}));
    EXPECT_FALSE(statistics.stats.mean("b"));
}

TEST(ModelStatistics, RemovingAllLeavesNoCountsAndNoFile) {
    Statistics statistics;
    statistics.stats.load(statistics.months);
    statistics.stats.remember({1.0f}, "a");
    statistics.stats.save();
    statistics.stats.removeAll();
    EXPECT_FALSE(fs::exists(statistics.dir / "stats.json"));
    // Clearing leaves the statistics loaded and empty, so no new load is needed before the next
    // use.
    EXPECT_TRUE(statistics.stats.loaded());
    EXPECT_TRUE(statistics.stats.value()->empty());
}

}  // namespace
}  // namespace vesk
