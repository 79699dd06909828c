/*
 * Checks when StartPageModel rebuilds and what it publishes. Each test fills the shared sources,
 * creates a model, which rebuilds once in its constructor, and then changes a source. Most changes
 * only queue a rebuild, so a test calls settle() before it reads the new values. The rebuilds()
 * counter shows whether changes were merged, held back while hidden or passed through without a
 * rebuild.
 */
#include "core/startpagescreen/start_page_model.h"

#include <gtest/gtest.h>

#include "start_fixtures.h"
#include "support/testing.h"

namespace vesk {
namespace {

using namespace start_fixtures;

class StartPageModelTest : public ::testing::Test {
protected:
    // The clock always returns kNow and each thread gets the project name "shop", so results
    // depend on the sources alone.
    std::unique_ptr<StartPageModel> make() {
        return std::make_unique<StartPageModel>(
            sources.inputs(), [](const AgentThread&) { return std::string("shop"); }, [] { return kNow; });
    }
    // Lets every queued main-loop job run.
    static void settle() {
        bool done = false;
        main_loop::post([&] { done = true; });
        testing::runUntil([&] { return done; });
    }
    // Models are locals of the test bodies, so they are destroyed before this member, which their
    // inputs point into.
    Sources sources;
};

TEST_F(StartPageModelTest, FillsAtOnceAndCoalescesABurstIntoOneRebuild) {
    sources.tabs = {tab("a", "https://a.example/"), tab("blank", "")};
    auto model = make();
    EXPECT_EQ(model->rebuilds(), 1);
    EXPECT_EQ(model->tabCount.get(), 1);
    EXPECT_EQ(model->cards.get().size(), 1u);
    EXPECT_EQ(model->availability.get(), IntelligenceAvailability::ready);
    settle();
    EXPECT_EQ(model->rebuilds(), 1) << "creating the model queues nothing";

    // Each set replaces the whole list, so of t0 to t9 only t9 remains when the single rebuild
    // runs. That gives one finished row, not ten.
    for (int i = 0; i < 10; ++i)
        sources.threads.set({thread("t" + std::to_string(i), {turn(AgentTurn::Status::completed, ago(10))})});
    sources.tabsRevision.set(1);
    EXPECT_EQ(model->rebuilds(), 1) << "nothing rebuilds within the turn";
    settle();
    EXPECT_EQ(model->rebuilds(), 2);
    EXPECT_EQ(model->today.get().finished.size(), 1u);
    EXPECT_EQ(model->facts.get().lastFinished->threadID, "t9");
}

// Hidden, the model waits through any number of changes, even one already queued; shown again it
// catches up in one rebuild at once, and without changes it rebuilds nothing.
TEST_F(StartPageModelTest, WhileHiddenChangesWaitAndTheShowCatchesUpAtOnce) {
    sources.tabs = {tab("a", "https://a.example/")};
    auto model = make();
    // This change queues a rebuild before the model is hidden. The queued job must then do
    // nothing, or the count would reach 2 below.
    sources.tabsRevision.set(1);
    model->setShown(false);
    sources.tabs.push_back(tab("b", "https://b.example/"));
    sources.tabsRevision.set(2);
    settle();
    EXPECT_EQ(model->rebuilds(), 1) << "nothing rebuilds while hidden";
    EXPECT_EQ(model->tabCount.get(), 1);

    // There is no settle() before the next checks, so they pass only if setShown rebuilds by
    // itself.
    model->setShown(true);
    EXPECT_EQ(model->rebuilds(), 2) << "the show catches up within its turn";
    EXPECT_EQ(model->tabCount.get(), 2);
    // Running the loop afterwards shows that the catch-up left no second rebuild queued.
    settle();
    EXPECT_EQ(model->rebuilds(), 2);

    model->setShown(false);
    model->setShown(true);
    EXPECT_EQ(model->rebuilds(), 2) << "a show without changes rebuilds nothing";
}

// A task held for the network is listed with the day's work, and goes when it starts.
TEST_F(StartPageModelTest, ListsTheTasksHeldForTheNetwork) {
    // Declared before the model because the inputs keep a pointer to it, and locals are destroyed
    // in reverse order.
    Published<std::vector<AtWorkRow>> held;
    auto inputs = sources.inputs();
    inputs.held = &held;
    StartPageModel model(
        inputs, [](const AgentThread&) { return std::string("shop"); }, [] { return kNow; });
    EXPECT_TRUE(model.today.get().held.empty());
    AtWorkRow row;
    row.id = "held";
    row.title = "fix the export button";
    row.state = AtWorkRow::State::waitingForNetwork();
    held.set({row});
    settle();
    ASSERT_EQ(model.today.get().held.size(), 1u);
    EXPECT_EQ(model.today.get().held.front().title, "fix the export button");
    held.set({});
    settle();
    EXPECT_TRUE(model.today.get().held.empty());
}

TEST_F(StartPageModelTest, PublishesOnlyChangesAndSurvivesRelease) {
    sources.tabs = {tab("a", "https://a.example/")};
    auto model = make();
    int cardChanges = 0, factChanges = 0;
    model->cards.observe([&] { ++cardChanges; });
    model->facts.observe([&] { ++factChanges; });
    // A layout change does cause a rebuild, but the cards and facts come out equal, so their
    // observers stay quiet.
    sources.layoutRevision.set(1);
    settle();
    EXPECT_EQ(model->rebuilds(), 2);
    EXPECT_EQ(cardChanges, 0);
    EXPECT_EQ(factChanges, 0);
    sources.tabs.push_back(tab("b", "https://b.example/"));
    sources.tabsRevision.set(2);
    settle();
    EXPECT_EQ(cardChanges, 1);
    EXPECT_EQ(factChanges, 1);
    EXPECT_EQ(model->tabCount.get(), 2);

    // A queued rebuild finds no model once it is released.
    sources.tabsRevision.set(3);
    // The rebuild queued by the line above is still pending here. The test passes if settle() runs
    // that job without touching the destroyed model.
    model.reset();
    settle();
}

TEST_F(StartPageModelTest, CountsTheUsersTabsAndTellsWhileProjectsLoad) {
    auto pinned = tab("pin", "https://pin.example/");
    pinned.isPinned = true;
    auto agent = tab("agent", "https://agent.example/");
    agent.isAgent = true;
    sources.tabs = {pinned, agent, tab("blank", "")};
    auto model = make();
    EXPECT_EQ(model->tabCount.get(), 1) << "a pinned tab counts; agent and blank tabs do not";
    EXPECT_TRUE(model->projectsLoading.get());
    // Loading ends when a refresh time is known and no refresh is running. Setting the time alone
    // is not enough to publish that, since it triggers no rebuild.
    sources.lastRefreshed.set(kNow);
    sources.isRefreshing.set(true);
    settle();
    EXPECT_TRUE(model->projectsLoading.get()) << "lastRefreshed alone does not rebuild; isRefreshing does";
    sources.isRefreshing.set(false);
    settle();
    EXPECT_FALSE(model->projectsLoading.get());
    AgentProject project;
    project.path = "/p/shop";
    // A later refresh does not bring the loading state back once projects are known.
    sources.isRefreshing.set(true);
    sources.projects.set({project});
    settle();
    EXPECT_FALSE(model->projectsLoading.get());
}

TEST_F(StartPageModelTest, ClosedAndFoldedFollowAtOnceWithoutRebuilding) {
    sources.closed.set({ClosedTabSummary{"c1", "Closed", "https://c.example/", kNow}});
    auto model = make();
    EXPECT_EQ(model->closed.get().size(), 1u);
    int changes = 0;
    model->folded.observe([&] { ++changes; });
    FoldedTabGroup group;
    group.id = "f1";
    // The next check reads the list without settle(), so the value must arrive during set()
    // itself.
    sources.folded.set({group});
    EXPECT_EQ(model->folded.get().size(), 1u);
    // The update leaves the list as it was, so the observer count stays at 1.
    sources.folded.update([](auto&) {});
    EXPECT_EQ(changes, 1) << "an equal list is delivered once";
    settle();
    EXPECT_EQ(model->rebuilds(), 1);
}

}  // namespace
}  // namespace vesk
