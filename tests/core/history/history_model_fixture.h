#pragma once
// A history model over a temporary library, a settable clock and a fake agent.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/history/history_model.h"
#include "fake_intelligence.h"
#include "support/testing.h"

namespace vesk::history_testing {

namespace fs = std::filesystem;

inline Date at(const char* iso) { return *parseISO8601(iso); }

inline PageVisit page(const std::string& url, const std::string& tab = "00000000-0000-4000-8000-00000000000A",
                      std::optional<VisitTransition> transition = VisitTransition::link) {
    PageVisit visit;
    visit.context.url = url;
    visit.context.title = "Title of " + url;
    visit.context.text = "Body text";
    visit.tabID = tab;
    visit.transition = transition;
    return visit;
}

struct Fixture {
    explicit Fixture(fs::path libraryRoot = {}) {
        root = libraryRoot.empty() ? temp / "Library" : libraryRoot;
        store = std::make_shared<HistoryStore>(VeskLibrary(root));
        model = makeModel();
    }
    std::unique_ptr<HistoryModel> makeModel() {
        auto made = std::make_unique<HistoryModel>(store, preferences, calendar, [this] { return clock; }, index);
        made->setInputFilter(filter);
        made->setClient(agent);
        made->embeddingDelay = 0;
        made->idleDelay = 0;
        return made;
    }
    // Waits until every queued store call and its result on the main loop are through.
    void settle() {
        bool done = false;
        model->serial([](HistoryStore&) { return true; }, [&](bool) { done = true; });
        ASSERT_TRUE(testing::runUntil([&] { return done; }));
    }
    // Runs `read` on the store's queue and answers its result: the model may still be reading or
    // writing there after `settle`, as a finished call can queue the next.
    template <class Read>
    auto onStore(Read read) {
        std::optional<decltype(read(*store))> result;
        model->serial(std::move(read), [&](auto answer) { result = std::move(answer); });
        EXPECT_TRUE(testing::runUntil([&] { return result.has_value(); }));
        return result ? std::move(*result) : decltype(read(*store)){};
    }
    std::vector<HistoryVisit> stored(const char* day = "2025-03-01T12:00:00Z") {
        return onStore([when = at(day)](HistoryStore& s) { return s.visits(when, Calendar::utc()); });
    }

    testing::TempFolder temp;
    Preferences preferences{temp / "preferences.json"};
    SensitivePageDetector detector;
    ModelInputFilter filter{detector};
    testing::FakeIntelligence agent;
    Calendar calendar = Calendar::utc();
    Date clock = at("2025-03-01T12:00:00Z");
    fs::path root;
    std::shared_ptr<EmbeddingIndex> index =
        std::make_shared<EmbeddingIndex>(temp / "vectors", EmbeddingModels::sentenceOnly);
    std::shared_ptr<HistoryStore> store;
    std::unique_ptr<HistoryModel> model;
};

}  // namespace vesk::history_testing
