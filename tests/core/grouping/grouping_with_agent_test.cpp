// The coordinator over the real intelligence service, whose codex is the fake tool playing answers,
// and a real idle timer over an input source the test moves.

#include <chrono>

#include "core/agents/fake_tools.h"
#include "core/browser/window_fixture.h"
#include "core/grouping/tab_grouping_coordinator.h"
#include "core/intelligence/intelligence_service.h"
#include "service_grouping.h"
#include "support/testing.h"

namespace vesk {
namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST(GroupingWithAgent, AnIdlePassGroupsNormalWindowsAndLaterPassesFollowTheirTabs) {
    fake_tools::Harness h;
    testing::TempFolder temp;
    Preferences defaults(temp / "preferences.json");
    IntelligenceSettings settings(defaults);
    settings.setIntelligenceProvider(AgentProvider::codex);
    auto runtime = h.runtime(fake_tools::codexAnswer(
        R"({"clusters":[{"name":"Letters","intent":"Read","rationale":"Same.","comparable":false,"tab_ids":[1,2,3]}],"unassigned":[4]})"));
    IntelligenceService service(*runtime, settings, h.project);
    SensitivePageDetector detector;
    ModelInputFilter filter(detector);

    testing::Window first("a b -");
    testing::Window second("c d");
    testing::Window secret("p q", {}, "", BrowsingMode::private_);
    int order = 0;
    for (auto* window : {&first, &second, &secret}) {
        for (const auto& tab : window->model->tabs.get()) tab->createdAt = dateFromUnixSeconds(1'700'000'000 + order++);
    }
    auto lastInput = Clock::now();
    TabGroupingCoordinator::Options options;
    options.file = temp / "Intelligence" / "tab-groups.json";
    options.idleInterval = 1.0;
    options.inputIdleTime = [&] { return since(lastInput); };
    options.inputFilter = &filter;
    TabGroupingCoordinator grouping(service, defaults, std::move(options));
    std::optional<Clock::time_point> passStarted;
    auto watching = grouping.activity.observe([&] {
        if (!grouping.activity().isIdle() && !passStarted) passStarted = Clock::now();
    });
    grouping.attach({first.model, secret.model, second.model});

    // Input keeps the pass off until the interval has passed after the last event.
    for (int i = 0; i < 4; ++i) {
        testing::spin(150);
        EXPECT_FALSE(passStarted);
        lastInput = Clock::now();
    }
    auto lastEvent = lastInput;
    ASSERT_TRUE(testing::runUntil([&] { return !grouping.groups().empty(); }, 20000));
    ASSERT_TRUE(passStarted);
    EXPECT_GE(std::chrono::duration<double>(*passStarted - lastEvent).count(), 1.0);

    std::string prompt = testing::readFile(h.record / "codex.stdin");
    EXPECT_NE(prompt.find(R"("id":4,"title":"d")"), std::string::npos) << prompt;
    EXPECT_EQ(prompt.find(R"("id":5)"), std::string::npos) << "only the normal windows' four pages";
    EXPECT_EQ(prompt.find("p.example"), std::string::npos);
    grouping.shutdown();
    auto saved = json::parse(testing::readFile(temp / "Intelligence" / "tab-groups.json"));
    ASSERT_TRUE(saved);
    ASSERT_EQ((*saved)["groups"].size(), 1u);
    EXPECT_EQ((*saved)["groups"][0]["tabIDs"],
              (Json{first.id("a"), first.id("b"), second.id("c")}));

    // A new page joins its group by assignment.
    auto fresh = first.model->tabs.get().back();
    fresh->url.set("https://e.example/");
    fresh->title.set("e");
    testing::writeFile(h.scenarioFile, fake_tools::codexAnswer(
        R"({"assignments":[{"tab_id":1,"group_id":1001}],"new_clusters":[],"unassigned":[]})"));
    grouping.start(TabGroupingCoordinator::Pass::assign, false);
    ASSERT_TRUE(testing::runUntil([&] { return grouping.activity().isIdle(); }, 20000));
    EXPECT_EQ(grouping.groups()[0].tabIDs.back(), fresh->id());

    // A page moved to another site leaves and is sent with its former group.
    second.tab("c")->url.set("https://elsewhere.example/");
    second.model->tabsRevision.set(second.model->tabsRevision.get() + 1);
    grouping.start(TabGroupingCoordinator::Pass::assign, false);
    ASSERT_TRUE(testing::runUntil([&] { return grouping.activity().isIdle(); }, 20000));
    prompt = testing::readFile(h.record / "codex.stdin");
    EXPECT_NE(prompt.find(R"("previousGroupId":1001})"), std::string::npos) << prompt;

    // A closed window is followed no more.
    grouping.detach(second.model);
    for (const auto& section : grouping.sections()) {
        for (const auto& id : section.tabIDs) EXPECT_NE(id, second.id("d"));
    }
    EXPECT_EQ(grouping.liveBrowsers().size(), 1u);
    watching.disconnect();
}

TEST(GroupingWithAgent, AnObjectWrappedInProseGroupsAndAnAnswerWithoutOneSaysSo) {
    fake_tools::Harness h;
    testing::TempFolder temp;
    auto runtime = h.runtime(fake_tools::codexAnswer(
        "Here are the groups:\n"
        R"({"clusters":[{"name":"Letters","intent":"Read","rationale":"Same.","comparable":false,"tab_ids":[1,2]}],"unassigned":[3]})"
        "\nLet me know if you want changes."));
    testing::ServiceGrouping over(*runtime, temp.path(), h.project);
    testing::Window window("a b c");
    TabGroupingCoordinator grouping(over.service, over.defaults, over.options(temp.path()));
    grouping.attach({window.model});

    grouping.start(TabGroupingCoordinator::Pass::regroup, false);
    ASSERT_TRUE(testing::runUntil([&] { return !grouping.groups().empty() || grouping.failure(); }, 20000));
    EXPECT_FALSE(grouping.failure()) << grouping.failure()->message;
    ASSERT_EQ(grouping.groups().size(), 1u);
    EXPECT_EQ(grouping.groups()[0].tabIDs, (std::vector<std::string>{window.id("a"), window.id("b")}));

    testing::writeFile(h.scenarioFile, fake_tools::codexAnswer("I could not decide."));
    grouping.start(TabGroupingCoordinator::Pass::regroup, false);
    ASSERT_TRUE(testing::runUntil([&] { return grouping.failure().has_value(); }, 20000));
    EXPECT_EQ(grouping.failure()->message, "Tabs were not grouped. The answer was not valid JSON.");
    EXPECT_EQ(grouping.failure()->response, "I could not decide.");
    grouping.shutdown();
}

}  // namespace
}  // namespace vesk
