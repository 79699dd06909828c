/*
 * Runs AddressHistory through builds and live changes together. Rows given to build are turned
 * into an index by a background job, while record and hide change the index in use at once and
 * must still hold after the finished build replaces it. Two cases keep the jobs in a list and run
 * them by hand, which fixes the order of finishing, and then wait for the done callback before
 * they look at the result.
 */
#include <gtest/gtest.h>

#include "core/addressbar/address_history.h"
#include "support/testing.h"

namespace vesk {
namespace {

HistoryVisit visit(const std::string& url, double secondsAgo, std::int64_t count = 1,
                   VisitTransition transition = VisitTransition::link) {
    HistoryVisit made;
    made.url = url;
    made.visitedAt = now() - std::chrono::duration<double>(secondsAgo);
    made.lastVisitedAt = made.visitedAt;
    made.visitCount = count;
    made.transition = transition;
    return made;
}

AddressIndexRow row(const std::string& url) { return AddressIndexRow::of(visit(url, 60)); }

// Builds run when the test says so, in the order it chooses.
struct HeldBuilds {
    std::vector<std::function<void()>> jobs;
    AddressHistory::Background background() {
        // The returned function keeps a pointer to this object, so the object must stay in place
        // for as long as a history may start a build.
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
};

std::vector<std::string> urls(const AddressHistory& history, const std::string& query) {
    std::vector<std::string> out;
    for (const auto& match : history.index().matches(query, 12)) out.push_back(match.url);
    // Sorted by address so that the comparisons don't depend on ranking.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(AddressHistoryFeed, ChangesDuringABuildReachTheInstalledIndex) {
    HeldBuilds held;
    auto history = std::make_shared<AddressHistory>(held.background());
    bool done = false;
    history->build({row("https://old.test/"), row("https://removed.test/")}, [&] { done = true; });
    EXPECT_TRUE(history->isBuilding());
    history->record(visit("https://new.test/", 1));
    // Given without its closing slash, yet it must drop the row that was handed to build with one.
    history->hide("https://removed.test");
    EXPECT_EQ(urls(*history, "test"), std::vector<std::string>{"https://new.test/"});  // live at once
    held.jobs.front()();
    ASSERT_TRUE(testing::runUntil([&] { return done; }));
    EXPECT_FALSE(history->isBuilding());
    EXPECT_EQ(urls(*history, "test"), (std::vector<std::string>{"https://new.test/", "https://old.test/"}));
}

TEST(AddressHistoryFeed, TheLastStartedBuildWins) {
    // Both orders of finishing must end the same way: what counts is which build started last, not
    // which one ended last.
    for (bool secondFinishesFirst : {false, true}) {
        HeldBuilds held;
        auto history = std::make_shared<AddressHistory>(held.background());
        int finished = 0;
        history->build({row("https://first.test/")}, [&] { ++finished; });
        // Recorded before the second build starts, so it is gone at the end; changes made after
        // that start are the ones carried over, as after.test shows.
        history->record(visit("https://before.test/", 1));
        history->build({row("https://second.test/")}, [&] { ++finished; });
        history->record(visit("https://after.test/", 1));
        if (secondFinishesFirst) std::swap(held.jobs[0], held.jobs[1]);
        held.jobs[0]();
        held.jobs[1]();
        // The overtaken build still calls back, hence a count of 2.
        ASSERT_TRUE(testing::runUntil([&] { return finished == 2; }));
        EXPECT_EQ(urls(*history, "test"), (std::vector<std::string>{"https://after.test/", "https://second.test/"}))
            << secondFinishesFirst;
    }
}

TEST(AddressHistoryFeed, FoldedRevisitsAndUndoneRemovals) {
    auto history = std::make_shared<AddressHistory>();
    history->record(visit("https://page.test/a", 10, 1, VisitTransition::typed));
    history->record(visit("https://page.test/a", 5, 2, VisitTransition::typed));
    const auto* entry = history->index().entry("https://page.test/a");
    ASSERT_TRUE(entry);
    // The second visit carries a count of 2 and replaces the first, so the total is 2 and not 1 +
    // 2.
    EXPECT_EQ(entry->visits, 2);
    EXPECT_EQ(entry->rows, 1);
    EXPECT_NEAR(entry->frecency, 2.5 + 0.75, 1e-4);

    // The fragment is ignored: hiding a#part hides the page a.
    history->hide("https://page.test/a#part");
    EXPECT_TRUE(history->index().matches("page", 12).empty());
    HistoryVisit later = visit("https://page.test/a", 1, 1, VisitTransition::link);
    later.title = "Later";
    HistoryVisit earlier = visit("https://page.test/a", 100, 1, VisitTransition::typed);
    earlier.title = "Earlier";
    history->restore({later, earlier});
    // Looked up again, as the pointer from before hide and restore may no longer hold.
    entry = history->index().entry("https://page.test/a");
    EXPECT_FALSE(entry->hidden);
    EXPECT_EQ(entry->rows, 2);
    // Counts start afresh from the restored visits: two rows, one of them typed. The title is the
    // later visit's, although the earlier one comes last in the list.
    EXPECT_EQ(entry->typed, 1);
    EXPECT_EQ(entry->title, "Later");
}

TEST(AddressHistoryFeed, RealBuildOffTheMainThread) {
    auto history = std::make_shared<AddressHistory>();
    std::vector<AddressIndexRow> rows;
    for (int i = 0; i < 2000; ++i) rows.push_back(row("https://site" + std::to_string(i) + ".test/"));
    bool done = false;
    history->build(rows, [&] { done = true; });
    ASSERT_TRUE(testing::runUntil([&] { return done; }));
    EXPECT_EQ(history->index().entries().size(), 2000u);
    EXPECT_EQ(history->index().matches("site1999", 12).size(), 1u);
}

}  // namespace
}  // namespace vesk
