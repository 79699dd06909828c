/*
 * Runs the word search, the description search, the recent searches and the embedding of visits
 * through a whole history model on a temporary store. Visits go in through the model, a search
 * starts from the text in `query`, and its outcome lands later on the main loop. The tests
 * therefore pump the loop with `runUntil` or `settle` before they read results. The fake agent
 * gives prepared answers or holds the request, which lets a test stop a search halfway. Most
 * expectations rest on order, on one entry per page, and on what a later call may still change.
 */
#include "history_model_fixture.h"
#include "support/testing.h"

namespace vesk {
namespace {

using history_testing::at;
using history_testing::Fixture;
using history_testing::page;
using testing::runUntil;
using AIState = HistoryModel::AISearch::State;

// Returns the visit as the model shows it, because only that one carries the id the tests need.
// The clock moves on a minute for each call, so visits get rising, distinct times. The shown day
// must be the clock's day, otherwise the visit is not found and the test fails here.
HistoryVisit record(Fixture& f, const std::string& url, const std::string& title) {
    auto visit = page(url);
    visit.context.title = title;
    f.model->record(visit);
    f.clock += std::chrono::minutes(1);
    f.settle();
    for (const auto& shown : f.model->visits.get())
        if (shown.url == url) return shown;
    ADD_FAILURE() << url;
    return {};
}

std::vector<std::string> urls(const std::vector<HistoryVisit>& visits) {
    std::vector<std::string> list;
    for (const auto& visit : visits) list.push_back(visit.url);
    return list;
}

// Kept passages lead in the order given, one row per page, and the word hits follow. P3 repeats
// gamma and is dropped. Beta matches "parser" by its title too but is already listed through P2,
// so only alpha is added at the end.
TEST(HistoryWordSearch, PagesOfKeptPassagesComeFirstOnce) {
    Fixture f;
    f.model->reload();
    auto alpha = record(f, "https://alpha.example/", "Alpha parser");
    auto beta = record(f, "https://beta.example/", "Beta parser notes");
    auto gamma = record(f, "https://gamma.example/", "Gamma");
    std::vector<std::string> asked;
    f.model->keptMatches = [&](const std::string& query) {
        asked.push_back(query);
        return std::vector<KeptMatch>{
            {"P1", gamma.id, "https://gamma.example/", "Gamma", at("2025-03-01T12:30:00Z"), false},
            {"P2", beta.id, "https://beta.example/", "Beta", at("2025-03-01T12:31:00Z"), false},
            {"P3", gamma.id, "https://gamma.example/", "Gamma", at("2025-03-01T12:32:00Z"), false},
            {"P4", std::nullopt, "https://kept.example/", "Kept", at("2025-03-01T12:33:00Z"), true},
            {"P5", "00000000-0000-4000-8000-0000000000FF", "https://gone.example/", "Gone", at("2025-03-01T12:34:00Z"),
             false},
        };
    };
    // The spaces and the line break are trimmed before the text reaches either the passage lookup
    // or `textQuery`.
    f.model->query.set("  parser \n");
    f.model->searchText();
    ASSERT_TRUE(runUntil([&] { return f.model->textQuery.get().has_value(); }));
    EXPECT_EQ(*f.model->textQuery.get(), "parser");
    EXPECT_EQ(asked, std::vector<std::string>{"parser"});
    EXPECT_EQ(urls(f.model->textResults.get()),
              (std::vector<std::string>{"https://gamma.example/", "https://beta.example/", "https://kept.example/",
                                        "https://gone.example/", "https://alpha.example/"}));
    // P4 names no visit, so its row takes the passage's own id, time and sensitive flag. P5 names
    // a visit the store does not hold, and its row keeps that visit id rather than "P5".
    const auto& kept = f.model->textResults.get()[2];
    EXPECT_EQ(kept.id, "P4");
    EXPECT_TRUE(kept.isSensitive());
    EXPECT_EQ(kept.visitedAt, at("2025-03-01T12:33:00Z"));
    EXPECT_EQ(f.model->textResults.get()[3].id, "00000000-0000-4000-8000-0000000000FF");

    // Without kept passages the results are the word search's alone; a blank query clears everything.
    f.model->keptMatches = nullptr;
    f.model->query.set("notes");
    f.model->searchText();
    ASSERT_TRUE(runUntil([&] { return f.model->textQuery.get() == std::optional<std::string>("notes"); }));
    EXPECT_EQ(urls(f.model->textResults.get()), std::vector<std::string>{beta.url});
    // Nothing is awaited here: a blank query clears the results and the field itself within the
    // call.
    f.model->query.set(" \n");
    f.model->searchText();
    EXPECT_FALSE(f.model->textQuery.get());
    EXPECT_TRUE(f.model->textResults.get().empty());
    EXPECT_EQ(f.model->query.get(), "");
    EXPECT_EQ(alpha.title, "Alpha parser");
}

// Both searches start before the loop runs, so the first is already outdated when its result could
// arrive.
TEST(HistoryWordSearch, OnlyTheNewestSearchLands) {
    Fixture f;
    record(f, "https://alpha.example/", "Alpha parser");
    record(f, "https://beta.example/", "Beta");
    f.model->query.set("alpha");
    f.model->searchText();
    f.model->query.set("beta");
    f.model->searchText();
    ASSERT_TRUE(runUntil([&] { return f.model->textQuery.get().has_value(); }));
    // Gives a late result of the "alpha" search the chance to land before the checks.
    f.settle();
    EXPECT_EQ(*f.model->textQuery.get(), "beta");
    EXPECT_EQ(urls(f.model->textResults.get()), std::vector<std::string>{"https://beta.example/"});
    EXPECT_FALSE(f.model->storageError.get());
}

TEST(HistoryDescriptionSearch, StatesFromSearchingToDoneFailedAndBack) {
    Fixture f;
    auto alpha = record(f, "https://alpha.example/", "Alpha");
    // A blank description neither leaves the idle state nor reaches the agent.
    f.model->query.set("   ");
    f.model->findWithAI();
    EXPECT_EQ(f.model->aiSearch.get().state, AIState::idle);
    EXPECT_TRUE(f.agent.asked.empty());

    f.model->query.set(" the alpha page ");
    f.agent.answers = {"not an answer"};
    f.model->findWithAI();
    // The searching state is set within the call, with the trimmed text and no message, before the
    // agent has answered.
    EXPECT_EQ(f.model->aiSearch.get(), (HistoryModel::AISearch{AIState::searching, "the alpha page", ""}));
    ASSERT_TRUE(runUntil([&] { return f.model->aiSearch.get().state == AIState::failed; }));
    EXPECT_EQ(f.model->aiSearch.get().message, "The answer could not be used: it was not JSON.");
    EXPECT_EQ(f.agent.asked[0].operation, IntelligenceOperation::historySearch);

    // A retry repeats the failed search and not what was typed since, so it puts "the alpha page"
    // back in the field.
    f.model->query.set("something else");
    f.agent.answers = {R"({"matches":[{"visit_id":")" + alpha.id + R"(","reason":"Title","relevance":0.7}]})"};
    f.model->retryAISearch();
    EXPECT_EQ(f.model->query.get(), "the alpha page");
    ASSERT_TRUE(runUntil([&] { return f.model->aiSearch.get().state == AIState::done; }));
    ASSERT_EQ(f.model->aiMatches.get().size(), 1u);
    EXPECT_EQ(f.model->aiMatches.get()[0].visit.id, alpha.id);
    // After a finished search there is nothing to retry, and the state stays done.
    f.model->retryAISearch();
    EXPECT_EQ(f.model->aiSearch.get().state, AIState::done);

    // Stopped while the agent works: idle, and a late answer changes nothing.
    f.agent.hold = true;
    f.model->findWithAI();
    ASSERT_TRUE(runUntil([&] { return f.agent.waiting() == 1; }));
    f.model->cancelAISearch();
    EXPECT_EQ(f.model->aiSearch.get().state, AIState::idle);
    testing::spin(20);
    EXPECT_EQ(f.model->aiSearch.get().state, AIState::idle);
    EXPECT_TRUE(f.model->aiMatches.get().empty());

    f.model->clearSearch();
    EXPECT_EQ(f.model->aiSearch.get(), HistoryModel::AISearch{});
}

// Entries are compared by trimmed text without regard to case. " Parsers " and "parsers" make one
// entry, which takes the text, the mode and the time of the later call, while a blank text is not
// remembered.
TEST(HistoryRecentSearches, NewestFirstOncePerTextAtMostSixAndStored) {
    Fixture f;
    f.model->rememberSearch(" Parsers ", false);
    f.clock += std::chrono::seconds(1);
    f.model->rememberSearch("parsers", true);
    f.model->rememberSearch("  ", false);
    ASSERT_EQ(f.model->recentSearches.get().size(), 1u);
    EXPECT_EQ(f.model->recentSearches.get()[0], (RecentHistorySearch{"parsers", true, f.clock}));

    // With "parsers" these would make seven entries. The limit of six drops the oldest, so "query
    // 1" is last.
    for (int i = 1; i <= 6; ++i) f.model->rememberSearch("query " + std::to_string(i), false);
    const auto& list = f.model->recentSearches.get();
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list.front().query, "query 6");
    EXPECT_EQ(list.back().query, "query 1");

    // Neither the mode nor the date given here fits the stored entry; the text alone decides,
    // again without regard to case.
    f.model->forgetSearch({"QUERY 3", true, at("2020-01-01T00:00:00Z")});
    EXPECT_EQ(f.model->recentSearches.get().size(), 5u);

    auto stored = f.preferences.get<Json>("VeskHistoryRecentSearches", Json());
    ASSERT_TRUE(stored.is_array());
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored[0]["query"], "query 6");
    EXPECT_DOUBLE_EQ(stored[0]["date"].get<double>(), secondsSince2001(f.clock));
    // A second model on the same preferences must read back an equal list, dates included.
    EXPECT_EQ(f.makeModel()->recentSearches.get(), f.model->recentSearches.get());

    // `describe` must be a boolean. The text "yes" makes the entry unusable, and the list starts
    // empty instead of failing.
    f.preferences.setJson("VeskHistoryRecentSearches", Json::parse(R"([{"query":"x","describe":"yes","date":1}])"));
    EXPECT_TRUE(f.makeModel()->recentSearches.get().empty());
}

TEST(HistoryEmbeddings, OwnVisitsAreEmbeddedOnceSensitiveAndImportedNever) {
    Fixture f;
    // The delay leaves time for the three loads to fold into one visit before it is embedded.
    f.model->embeddingDelay = 0.3;
    for (int i = 0; i < 3; ++i) f.model->record(page("https://a.example/"));  // folded into one visit
    auto secret = page("https://b.example/");
    secret.context.isSensitive = true;
    f.model->record(secret);
    f.settle();
    // The import goes straight to the store. Only the later undo takes this visit through the
    // model, where it could wrongly be queued for embedding.
    f.onStore([](HistoryStore& s) {
        return s.importVisits({{"https://c.example/", "C", at("2025-03-01T11:00:00Z"), std::nullopt}}, "safari",
                              Calendar::utc());
    });
    auto undo = f.model->removeFromHistory("https://c.example/");
    f.settle();
    undo();  // brings the imported visit back through the model
    f.settle();
    auto visits = f.stored();
    // The stored order is by time: the import from 11:00 precedes the two visits recorded at
    // 12:00.
    ASSERT_EQ(urls(visits), (std::vector<std::string>{"https://c.example/", "https://a.example/", "https://b.example/"}));
    // Pumps the loop past the embedding delay, so the queued work has been started before the
    // model goes away.
    testing::spin(600);
    f.model.reset();  // runs the index work still queued

    auto own = std::find_if(visits.begin(), visits.end(), [](const auto& v) { return v.url == "https://a.example/"; });
    auto month = f.index->monthIndex(EmbeddingIndex::month(own->visitedAt));
    ASSERT_TRUE(month);
    std::vector<std::string> embedded;
    for (const auto& [id, ref] : month->refs) embedded.push_back(id);
    EXPECT_EQ(embedded, std::vector<std::string>{own->id});
    // Zero superseded entries show that the folded loads did not write the vector again.
    EXPECT_EQ(month->superseded, 0);
}

}  // namespace
}  // namespace vesk
