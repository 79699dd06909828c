#include "core/memory/since_visit_model.h"

#include <gtest/gtest.h>

#include "core/base/identifiers.h"
#include "fake_memory_page.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::FakeMemoryPage;

Date at(const char* iso) { return *parseISO8601(iso); }

Json topic(int posts) {
    Json units = Json::array();
    for (int i = 1; i <= posts; ++i) units.push_back(std::to_string(i));
    return Json{{"blocks", Json::array({"A topic about rivers and their deltas, long enough to count"})},
                {"headings", Json::array()},
                {"units", units},
                {"words", 320}};
}

class SinceVisitModelTest : public ::testing::Test {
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
        ASSERT_TRUE(testing::runUntil([&] { return started; }));
    }
    TabPointer tab(const std::string& url, Json answer) {
        auto made = std::make_shared<BrowserTab>(SavedTab{newUUID(), url, "Topic", false});
        auto page = std::make_shared<FakeMemoryPage>();
        page->scanAnswer = std::move(answer);
        pagesByTab[made->id()] = page;
        return made;
    }
    void read(const TabPointer& t) {
        bool done = false;
        model->fingerprint(t, [&] { done = true; });
        ASSERT_TRUE(testing::runUntil([&] { return done; }));
    }
    std::string fact(const TabPointer& t) {
        for (const auto& f : t->addressFacts.get()) {
            if (f.kind == AddressChipFact::Kind::sinceVisit) return f.label;
        }
        return "";
    }

    testing::TempFolder library;
    SensitivePageDetector detector;
    ModelInputFilter filter{detector};
    Date clock = at("2026-12-17T03:00:00Z");
    std::unique_ptr<SinceVisitModel> model;
    std::map<std::string, std::shared_ptr<FakeMemoryPage>> pagesByTab;
};

TEST_F(SinceVisitModelTest, ANewReadSevenHoursOnTellsOfTheNewPosts) {
    model->readsLocalPages = true;
    const std::string url = "http://localhost:4000/t/rivers/7?utm_source=x#reply";
    auto first = tab(url, topic(2));
    read(first);
    fs::path file = library.path() / "history" / "pages" /
                    (PageFingerprints::key("http://localhost:4000/t/rivers/7") + ".json");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(model->pages.get().empty()) << "a first read has nothing to compare with";

    clock = at("2026-12-17T10:00:00Z");
    auto later = tab(url, topic(5));
    read(later);
    ASSERT_TRUE(model->pages.get().contains(later->id()));
    const auto& state = model->pages.get().at(later->id());
    EXPECT_EQ(state.siteName, "Discourse");
    EXPECT_EQ(state.change.count, 3);
    EXPECT_EQ(fact(later).substr(0, 18), "3 new posts since ");
    EXPECT_EQ(model->label(state.change), "3 new posts since " + model->when(at("2026-12-17T03:00:00Z"), clock, Calendar::utc()));

    model->leavePage(*later);
    EXPECT_EQ(fact(later), "");
}

TEST_F(SinceVisitModelTest, NeverScansPagesItMayNotRead) {
    auto privateTab = tab("https://example.com/t/x/1", topic(1));
    privateTab->isPrivate = true;
    auto agentTab = tab("https://example.com/t/x/1", topic(1));
    agentTab->agentOwner = "codex";
    auto local = tab("http://localhost:4000/t/x/1", topic(1));
    auto sensitive = tab("https://bank.example/t/x/1", topic(1));
    detector.flag(*SiteOrigin::fromURL("https://bank.example/"), SensitivePageDetector::Signal::password);
    auto fileTab = tab("file:///tmp/a.html", topic(1));
    bool dismissed = false;
    model->dismiss("forum.example", [&] { dismissed = true; });
    ASSERT_TRUE(testing::runUntil([&] { return dismissed; }));
    auto off = tab("https://news.forum.example/t/x/1", topic(1));
    auto lookalike = tab("https://otherforum.example/t/x/1", topic(1));
    for (const auto& t : {privateTab, agentTab, local, sensitive, fileTab, off}) {
        read(t);
        EXPECT_EQ(pagesByTab[t->id()]->scans, 0) << t->url.get();
    }
    read(lookalike);
    EXPECT_EQ(pagesByTab[lookalike->id()]->scans, 1);
}

TEST_F(SinceVisitModelTest, TheLatestDismissedListWinsAndADamagedFileIsKeptAside) {
    int written = 0;
    for (const char* site : {"a.example", "b.example", "c.example"}) model->dismiss(site, [&] { ++written; });
    model->undismiss("b.example", [&] { ++written; });
    ASSERT_TRUE(testing::runUntil([&] { return written == 4; }));
    make();
    EXPECT_EQ(model->dismissedSites.get(), (std::vector<std::string>{"a.example", "c.example"}));

    fs::path file = library.path() / "history" / "pages" / "dismissed.json";
    testing::writeFile(file, "[\"a.example\", broken");
    make();
    EXPECT_TRUE(model->dismissedSites.get().empty());
    ASSERT_TRUE(model->storageError.get());
    EXPECT_EQ(testing::readFile(file.string() + ".unreadable"), "[\"a.example\", broken");
}

}  // namespace
}  // namespace vesk
