// The coordinator over the installed codex (0.169.0) and the scripted model server in
// tests/support/agent_mocks, which answers the grouping schema with JSON of the test's choosing.
// Skipped without root, unshare, node or that codex.

#include "core/browser/window_fixture.h"
#include "service_grouping.h"
#include "support/real_agents.h"
#include "support/testing.h"

namespace vesk {
namespace {

class GroupingWithRealCodex : public ::testing::Test {
protected:
    testing::TempFolder temp;
    testing::RealAgent codex{AgentProvider::codex};
    std::filesystem::path project = temp / "project";

    void SetUp() override {
        if (codex.missing()) GTEST_SKIP() << *codex.missing();
        std::filesystem::create_directories(project);
        ASSERT_TRUE(codex.serve("[]"));
    }
    // The next schema request gets `answer` as its JSON.
    void answerWith(const std::string& answer) {
        ASSERT_TRUE(codex.control("/_control/schema", R"({"answers":{"*":[)" + answer + "]}}"));
    }
};

// An answer of another shape, such as a routing answer, keeps the groups the user has: the pass
// fails with the answer kept, and Try again regroups once the agent answers in shape.
TEST_F(GroupingWithRealCodex, AnAnswerOfAnotherShapeKeepsTheGroupsAndTryAgainRegroups) {
    auto runtime = codex.runtime();
    testing::ServiceGrouping over(*runtime, temp.path(), project);
    testing::Window window("a b c");
    TabGroupingCoordinator grouping(over.service, over.defaults, over.options(temp.path()));
    grouping.attach({window.model});
    auto pass = [&] {
        grouping.start(TabGroupingCoordinator::Pass::regroup, false);
        EXPECT_TRUE(testing::runUntil([&] { return grouping.activity().isIdle(); }, 120000));
    };

    answerWith(
        R"({"clusters":[{"name":"Letters","intent":"Read","rationale":"Same.","comparable":false,"tab_ids":[1,2]}],"unassigned":[3]})");
    pass();
    ASSERT_FALSE(grouping.failure()) << grouping.failure()->message;
    ASSERT_EQ(grouping.groups().size(), 1u);
    const auto kept = grouping.state();

    const std::string routing = R"({"destination":"project","project":"vesk","confidence":0.9})";
    const std::string nobodyGrouped = R"({"clusters":[],"unassigned":[1,2,3]})";
    for (const auto& [answer, message] : {std::pair{routing, "The answer was not a grouping of the tabs."},
                                          std::pair{nobodyGrouped, "The answer put no tab in a group."}}) {
        SCOPED_TRACE(answer);
        answerWith(answer);
        pass();
        ASSERT_TRUE(grouping.failure());
        EXPECT_EQ(grouping.failure()->message, std::string("Tabs were not grouped. ") + message);
        ASSERT_TRUE(grouping.failure()->response);
        EXPECT_EQ(json::parse(*grouping.failure()->response), json::parse(answer));
        EXPECT_TRUE(grouping.failure()->fullRegroup);
        EXPECT_EQ(grouping.state(), kept);
    }

    answerWith(
        R"({"clusters":[{"name":"All","intent":"Read","rationale":"Same.","comparable":false,"tab_ids":[1,2,3]}],"unassigned":[]})");
    grouping.retry();
    ASSERT_TRUE(testing::runUntil([&] { return grouping.activity().isIdle(); }, 120000));
    EXPECT_FALSE(grouping.failure());
    ASSERT_EQ(grouping.groups().size(), 1u);
    EXPECT_EQ(grouping.groups()[0].tabIDs, (std::vector<std::string>{window.id("a"), window.id("b"), window.id("c")}));
    grouping.shutdown();
}

}  // namespace
}  // namespace vesk
