// The vectors of this machine's visits: planned once a visit has settled, never for sensitive or
// imported visits, and gone with the visits removed.

#include <memory>

#include "core/history/visit_vectors.h"
#include "support/testing.h"

namespace vesk {
namespace {

struct Vectors {
    testing::TempFolder temp;
    std::shared_ptr<HistoryStore> store = std::make_shared<HistoryStore>(VeskLibrary(temp / "Library"));
    std::shared_ptr<EmbeddingIndex> index =
        std::make_shared<EmbeddingIndex>(temp / "vectors", EmbeddingModels::sentenceOnly);
    std::unique_ptr<VisitVectors> vectors = std::make_unique<VisitVectors>(index);
    Date clock = *parseISO8601("2025-03-01T12:00:00Z");

    Vectors() {
        store->prepare();
        vectors->delay = 0.05;
    }
    HistoryVisit visit(const std::string& url, bool sensitive = false) {
        clock += std::chrono::minutes(1);
        return store->append({url, "Title of " + url, "Body text about " + url, clock, std::nullopt, std::nullopt,
                              VisitTransition::link, sensitive});
    }
    void renew() {
        vectors = std::make_unique<VisitVectors>(index);
        vectors->delay = 0.05;
    }
    // The ids with a vector, once the queued work has run.
    std::vector<std::string> embedded() {
        testing::spin(150);
        vectors.reset();
        std::vector<std::string> ids;
        if (auto month = index->monthIndex(EmbeddingIndex::month(clock))) {
            for (const auto& [id, ref] : month->refs) ids.push_back(id);
        }
        return ids;
    }
};

TEST(VisitVectorsAdding, OwnVisitsOnceAndNeverSensitiveOrImportedOnes) {
    Vectors v;
    auto own = v.visit("https://a.example/");
    auto secret = v.visit("https://b.example/", true);
    auto imported = v.visit("https://c.example/");
    imported.source = "chrome/Default";
    v.vectors->add(own);
    v.vectors->add(own);  // a revisit within the delay plans it once
    v.vectors->add(secret);
    v.vectors->add(imported);
    EXPECT_EQ(v.embedded(), std::vector<std::string>{own.id});
    EXPECT_EQ(v.index->monthIndex(EmbeddingIndex::month(v.clock))->superseded, 0);

    // Nothing is stored before the delay has passed.
    v.renew();
    v.vectors->delay = 30;
    v.vectors->add(v.visit("https://d.example/"));
    EXPECT_EQ(v.embedded(), std::vector<std::string>{own.id});
}

TEST(VisitVectorsRemoving, RemovedVisitsLeaveTheIndexAndPlannedVectorsAreNotStored) {
    Vectors v;
    auto first = v.visit("https://a.example/");
    auto second = v.visit("https://b.example/");
    v.vectors->add(first);
    v.vectors->add(second);
    v.vectors->remove({first.id});
    EXPECT_EQ(v.embedded(), std::vector<std::string>{second.id});

    v.renew();
    auto third = v.visit("https://c.example/");
    v.vectors->add(third);
    v.vectors->remove({second.id});
    EXPECT_EQ(v.embedded(), std::vector<std::string>{third.id});

    v.renew();
    v.vectors->add(v.visit("https://d.example/"));
    v.vectors->removeAll();
    EXPECT_TRUE(v.embedded().empty());

    v.renew();
    v.vectors->add(v.visit("https://e.example/"));
    v.vectors->stop();
    EXPECT_TRUE(v.embedded().empty());
}

}  // namespace
}  // namespace vesk
