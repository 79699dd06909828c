// The search of History driven on its own over a store: what it shows as visits change or go, what
// a stop leaves, and the recent searches it reads back.

#include <algorithm>
#include <memory>

#include "core/history/store_queue.h"
#include "core/history/visit_search.h"
#include "fake_intelligence.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::runUntil;
using AIState = VisitSearch::AISearch::State;

Date at(const char* iso) { return *parseISO8601(iso); }

struct Failures : VisitSearch::Host {
    std::vector<std::string> messages;
    void searchFailed(const std::string& message, const std::string&, bool) override { messages.push_back(message); }
};

struct Searching {
    testing::TempFolder temp;
    std::shared_ptr<HistoryStore> store = std::make_shared<HistoryStore>(VeskLibrary(temp / "Library"));
    Preferences preferences{temp / "preferences.json"};
    Calendar calendar = Calendar::utc();
    Date clock = at("2025-03-01T12:00:00Z");
    std::function<Date()> now = [this] { return clock; };
    Failures failures;
    std::unique_ptr<VisitSearch> search = make();
    Lifetime life;

    Searching() { store->prepare(); }
    std::unique_ptr<VisitSearch> make() {
        return std::make_unique<VisitSearch>(failures, VisitSearchServices{store, preferences, calendar, now});
    }
    HistoryVisit add(const std::string& url, const std::string& title) {
        clock += std::chrono::minutes(1);
        return store->append(
            {url, title, "Body text", clock, std::nullopt, std::nullopt, VisitTransition::link, false});
    }
    void settle() {
        bool done = false;
        onStoreQueue(
            *store, life, [](HistoryStore&) { return true; }, [&](bool) { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> list;
        for (const auto& visit : search->textResults.get()) list.push_back(visit.title);
        return list;
    }
    void find(const std::string& text) {
        search->query.set(text);
        search->searchText();
        ASSERT_TRUE(runUntil([&] { return search->textQuery.get() == std::optional<std::string>(text); }));
    }
};

TEST(VisitSearchResults, ChangedVisitsAreShownAsStoredAndRemovedOnesLeave) {
    Searching s;
    auto alpha = s.add("https://alpha.example/", "Alpha parser");
    auto beta = s.add("https://beta.example/", "Beta parser");
    auto other = s.add("https://other.example/", "Other");
    s.find("parser");
    ASSERT_EQ(s.titles().size(), 2u);

    s.search->replace({});
    alpha.title = "Alpha parser, renamed";
    other.title = "Not shown";
    s.search->replace({other, alpha});
    auto shown = s.titles();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"Alpha parser, renamed", "Beta parser"}));

    s.search->drop({alpha.id, other.id});
    EXPECT_EQ(s.titles(), std::vector<std::string>{"Beta parser"});
    EXPECT_EQ(s.search->textQuery.get(), std::optional<std::string>("parser"));
    EXPECT_TRUE(s.failures.messages.empty());
    EXPECT_EQ(beta.title, "Beta parser");
}

TEST(VisitSearchStop, ARunningSearchLandsNothingAndWhatIsShownStays) {
    Searching s;
    testing::FakeIntelligence agent;
    SensitivePageDetector detector;
    ModelInputFilter filter{detector};
    BrowsingIntelligence intelligence(agent, filter);
    s.search->setIntelligence(&intelligence);
    s.add("https://alpha.example/", "Alpha");
    s.add("https://beta.example/", "Beta");
    s.find("alpha");

    s.search->query.set("beta");
    s.search->searchText();
    agent.hold = true;
    s.search->findWithAI();
    ASSERT_EQ(s.search->aiSearch.get().state, AIState::searching);
    s.search->stop();
    s.settle();
    testing::spin(20);
    EXPECT_EQ(s.search->textQuery.get(), std::optional<std::string>("alpha"));
    EXPECT_EQ(s.titles(), std::vector<std::string>{"Alpha"});
    EXPECT_EQ(s.search->aiSearch.get().state, AIState::idle);
    EXPECT_EQ(s.search->query.get(), "beta");

    // Without an agent a search by description does not start.
    s.search->setIntelligence(nullptr);
    s.search->findWithAI();
    EXPECT_EQ(s.search->aiSearch.get().state, AIState::idle);
}

TEST(VisitSearchRecent, StoredListsReadBackOrNotAtAll) {
    struct Case {
        const char* stored;
        std::size_t read;
    };
    const Case cases[] = {
        {R"([{"query":"a","describe":false,"date":1},{"query":"b","describe":true,"date":2}])", 2},
        {R"([{"query":"a","describe":false,"date":1},{"query":"b","describe":true}])", 0},
        {R"([{"query":1,"describe":false,"date":1}])", 0},
        {R"({"query":"a","describe":false,"date":1})", 0},
        {R"([])", 0},
    };
    for (const auto& each : cases) {
        Searching s;
        s.preferences.setJson("VeskHistoryRecentSearches", Json::parse(each.stored));
        auto list = s.make()->recentSearches.get();
        EXPECT_EQ(list.size(), each.read) << each.stored;
        if (each.read == 2) {
            EXPECT_EQ(list[1], (RecentHistorySearch{"b", true, dateFromSecondsSince2001(2)}));
        }
    }
}

}  // namespace
}  // namespace vesk
