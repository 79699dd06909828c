#pragma once
// A since-visit model over a temporary library, a settable clock and fake pages by tab id.

#include <gtest/gtest.h>

#include "core/base/identifiers.h"
#include "core/memory/since_visit_model.h"
#include "fake_memory_page.h"
#include "support/testing.h"

namespace vesk::testing {

inline Date at(const char* iso) { return *parseISO8601(iso); }

// A discussion topic whose posts are numbered 1 to `posts`.
inline Json topic(int posts) {
    Json units = Json::array();
    for (int i = 1; i <= posts; ++i) units.push_back(std::to_string(i));
    return Json{{"blocks", Json::array({"A topic about rivers and their deltas, long enough to count"})},
                {"headings", Json::array()},
                {"units", units},
                {"words", 320}};
}

class SinceFixture : public ::testing::Test {
protected:
    void SetUp() override { make(); }
    void make() {
        model.reset();
        model = std::make_unique<SinceVisitModel>(std::make_unique<PageFingerprints>(library.path()), filter,
                                                  Calendar::utc(), [this] { return clock; });
        model->pageOf = [this](BrowserTab& tab) -> std::shared_ptr<MemoryPage> {
            auto found = pagesByTab.find(tab.id());
            return found == pagesByTab.end() ? nullptr : found->second;
        };
        bool started = false;
        model->start([&] { started = true; });
        ASSERT_TRUE(runUntil([&] { return started; }));
    }
    std::shared_ptr<FakeMemoryPage> pageFor(const TabPointer& tab, Json answer) {
        auto page = std::make_shared<FakeMemoryPage>();
        page->scanAnswer = std::move(answer);
        pagesByTab[tab->id()] = page;
        return page;
    }
    TabPointer tab(const std::string& url, Json answer) {
        auto made = std::make_shared<BrowserTab>(SavedTab{newUUID(), url, "Topic", false});
        pageFor(made, std::move(answer));
        return made;
    }
    void read(const TabPointer& t) {
        bool done = false;
        model->fingerprint(t, [&] { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }
    // Read with two posts, then seven hours later with `posts`: three new posts for five.
    void revisit(const TabPointer& t, int posts = 5) {
        model->handle(PageEvent::committed, t);  // followed from here on
        auto page = pagesByTab.at(t->id());
        page->scanAnswer = topic(2);
        read(t);
        clock += std::chrono::hours(7);
        page->scanAnswer = topic(posts);
        read(t);
        ASSERT_TRUE(model->pages.get().contains(t->id()));
    }
    const SinceVisitModel::PageState& state(const TabPointer& t) { return model->pages.get().at(t->id()); }
    std::string fact(const TabPointer& t) {
        for (const auto& f : t->addressFacts.get()) {
            if (f.kind == AddressChipFact::Kind::sinceVisit) return f.label;
        }
        return "";
    }

    TempFolder library;
    SensitivePageDetector detector;
    ModelInputFilter filter{detector};
    Date clock = at("2026-12-17T03:00:00Z");
    std::unique_ptr<SinceVisitModel> model;
    std::map<std::string, std::shared_ptr<FakeMemoryPage>> pagesByTab;
};

}  // namespace vesk::testing
