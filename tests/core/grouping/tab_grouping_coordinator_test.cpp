#include "core/grouping/tab_grouping_coordinator.h"

#include <glib.h>

#include "core/records/agent_types.h"
#include "grouping_fixture.h"

namespace vesk {
namespace {

using testing::Grouping;
using Activity = TabGroupingCoordinator::Activity;
using Pass = TabGroupingCoordinator::Pass;
using Reason = TabGroupingCoordinator::RefreshReason;

TabGroup group(const std::string& name, const std::vector<std::string>& tabIDs) {
    TabGroup made;
    made.id = newUUID();
    made.name = name;
    made.intent = "General";
    made.tabIDs = tabIDs;
    return made;
}

void seed(Grouping& g, const std::vector<TabGroup>& groups) {
    TabGroupingState state;
    state.groups = groups;
    private_files::write(tab_grouping_file::encode(state), g.file());
}

Activity assigning(int tabs) { return {Activity::Kind::assigning, tabs}; }
Activity regrouping(int tabs) { return {Activity::Kind::regrouping, tabs}; }

TEST(TabGroupingCoordinator, FollowsEachNormalWindowOnce) {
    Grouping g;
    auto& c = g.make();
    auto& hidden = g.window("p q r", BrowsingMode::private_);
    c.attach({hidden.model});
    EXPECT_TRUE(c.tabs().empty());
    EXPECT_TRUE(c.liveBrowsers().empty());

    auto& w = g.window("a b c");
    c.attach({w.model, w.model});
    ASSERT_EQ(c.tabs().size(), 3u);
    ASSERT_EQ(c.sections().size(), 1u);
    EXPECT_EQ(c.sections()[0].title, "Other tabs");

    // Already followed: the tab list is not taken again.
    w.tab("a")->url.set("https://changed.example/");
    c.attach({w.model});
    EXPECT_EQ(c.tabs()[0].url, "https://a.example/");
    EXPECT_EQ(c.liveBrowsers().size(), 1u);
}

TEST(TabGroupingCoordinator, TakesTheTabsWhenTheStartPageNeedsThem) {
    Grouping g;
    auto& c = g.make();
    auto& w = g.window("a - - - - - - - - - -");
    c.attach({w.model});
    Grouping::navigate(w, "a", "https://moved.example/");
    EXPECT_EQ(c.tabs()[0].url, "https://a.example/");  // only marked
    c.setStartPageVisible(true);
    EXPECT_EQ(c.tabs()[0].url, "https://moved.example/");

    int published = 0;
    auto counting = c.sections.observe([&] { ++published; });
    int n = 0;
    for (const auto& tab : w.model->tabs.get()) {
        if (!tab->isEmptyStartTab()) continue;
        tab->url.set("https://n" + std::to_string(n++) + ".example/");
        w.model->tabsRevision.set(w.model->tabsRevision.get() + 1);
    }
    EXPECT_EQ(published, 0);
    Grouping::settle();
    EXPECT_EQ(published, 1);
    EXPECT_EQ(c.sections()[0].tabIDs.size(), 11u);
    counting.disconnect();

    c.setStartPageVisible(false);
    Grouping::navigate(w, "a", "https://again.example/");
    Grouping::settle();
    EXPECT_EQ(c.tabs()[0].url, "https://moved.example/");
}

TEST(TabGroupingCoordinator, KeepsTakingTheTabsWhileAnyWindowShowsAStartPage) {
    Grouping g;
    auto& c = g.make();
    auto& w = g.window("a b");
    c.attach({w.model});
    struct Step {
        const char* name;
        bool shown;  // a start page comes on screen, or one goes away
        bool followed;
    };
    const Step steps[] = {
        {"two windows show a start page", true, true},
        {"", true, true},
        {"one start page goes away", false, true},
        {"the last one goes away", false, false},
        {"a stray extra hide", false, false},
        {"a start page shows again", true, true},
    };
    int n = 0;
    for (const auto& [name, shown, followed] : steps) {
        c.setStartPageVisible(shown);
        if (!*name) continue;
        std::string url = "https://step" + std::to_string(n++) + ".example/";
        Grouping::navigate(w, "a", url);
        Grouping::settle();
        EXPECT_EQ(c.startPageVisible(), followed) << name;
        EXPECT_EQ(c.tabs()[0].url == url, followed) << name;
    }
}

TEST(TabGroupingCoordinator, IdleTimerWaitsForQuietTabsThenQuietInput) {
    struct Step {
        double at;
        const char* event;  // "tab", "input" or "wake"
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<double> sleeps;
        double passAt;
    };
    const Case cases[] = {
        {"no input", {{120, "wake"}}, {120}, 120},
        {"input at 100", {{100, "input"}, {120, "wake"}, {220, "wake"}}, {120, 100}, 220},
        {"a tab change at 60", {{60, "tab"}, {120, "wake"}, {180, "wake"}}, {120, 60}, 180},
    };
    for (const auto& c : cases) {
        Grouping g;
        g.idleInterval = 120;
        auto& coordinator = g.make();
        Date start = g.clock;
        double lastInput = -1e9;
        auto& w = g.window("a b c");
        coordinator.attach({w.model});
        std::vector<double> waits;
        std::optional<double> passAt;
        for (const auto& step : c.steps) {
            g.clock = start + std::chrono::duration<double>(step.at);
            g.inputIdle = step.at - lastInput;
            if (std::string(step.event) == "input") lastInput = step.at;
            if (std::string(step.event) == "tab") Grouping::navigate(w, "a", "https://a.example/" + std::to_string(step.at));
            if (std::string(step.event) != "wake") continue;
            for (const auto& sleep : g.sleeps) waits.push_back(sleep.first);
            g.wake();
            if (!passAt && !g.client.calls.empty()) passAt = step.at;
        }
        EXPECT_EQ(waits, c.sleeps) << c.name;
        EXPECT_EQ(passAt, c.passAt) << c.name;
        EXPECT_EQ(coordinator.activity(), regrouping(3)) << c.name;
    }
}

TEST(TabGroupingCoordinator, IdleTimerStopsWhenAutomaticGroupingIsOff) {
    Grouping g;
    g.idleInterval = 120;
    auto& c = g.make();
    EXPECT_TRUE(c.automatic());
    auto& w = g.window("a b c");
    c.attach({w.model});
    ASSERT_EQ(g.sleeps.size(), 1u);
    c.setAutomatic(false);
    EXPECT_FALSE(g.preferences.get<bool>(TabGroupingCoordinator::kAutomaticKey, true));
    g.advance(500);
    g.wake();
    EXPECT_TRUE(g.client.calls.empty());
    c.setAutomatic(true);
    EXPECT_TRUE(g.sleeps.empty());  // the next tab change starts it
    Grouping::navigate(w, "a", "https://b.example/");
    EXPECT_EQ(g.sleeps.size(), 1u);

    Grouping never;
    never.idleInterval = 0;
    never.make().attach({never.window("a b c").model});
    EXPECT_TRUE(never.sleeps.empty());
}

TEST(TabGroupingCoordinator, AStoredFalseTurnsAutomaticGroupingOff) {
    Grouping g;
    g.preferences.set(TabGroupingCoordinator::kAutomaticKey, false);
    EXPECT_FALSE(g.make().automatic());
    Grouping text;
    text.preferences.set(TabGroupingCoordinator::kAutomaticKey, std::string("no"));
    EXPECT_TRUE(text.make().automatic());
}

TEST(TabGroupingCoordinator, SavesOnceAfterABurstAndAtShutdown) {
    Grouping g;
    auto& w = g.window("a b c d");
    seed(g, {group("G", {w.id("a"), w.id("b"), w.id("c"), w.id("d")})});
    auto& c = g.make();
    auto tabs = TabGroupingCoordinator::snapshot(*w.model);
    for (int i = 0; i < 3; ++i) {
        tabs.pop_back();
        c.update(tabs);
    }
    EXPECT_EQ(g.writes, 0);
    ASSERT_TRUE(testing::runUntil([&] { return g.writes == 1; }));
    EXPECT_FALSE(testing::runUntil([&] { return g.writes > 1; }, 700));
    EXPECT_EQ(c.state().groups[0].tabIDs, std::vector<std::string>{w.id("a")});

    c.shutdown();
    EXPECT_EQ(g.writes, 2);
    EXPECT_EQ(testing::mode(g.file()), 0600u);
    EXPECT_EQ(testing::readFile(g.file()), tab_grouping_file::encode(c.state()));
}

TEST(TabGroupingCoordinator, AFailedWriteIsLoggedAndKeepsTheState) {
    Grouping g;
    auto& c = g.make();
    std::vector<std::string> logged;
    guint handler = g_log_set_handler(
        nullptr, G_LOG_LEVEL_WARNING,
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
            static_cast<std::vector<std::string>*>(data)->push_back(message);
        },
        &logged);
    g.failWrites = true;
    c.shutdown();
    g_log_remove_handler(nullptr, handler);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("tab-groups.json"), std::string::npos) << logged[0];
    EXPECT_FALSE(fs::exists(g.file()));
}

TEST(TabGroupingCoordinator, ReportsAndKeepsADamagedFile) {
    Grouping g;
    testing::writeFile(g.file(), R"({"groups":[{"id":"bad"}],"unassigned":[]})");
    auto& c = g.make();
    ASSERT_TRUE(c.loadProblem());
    EXPECT_TRUE(fs::exists(g.file().string() + ".damaged"));
    c.shutdown();
    EXPECT_EQ(testing::readFile(g.file().string() + ".damaged"), R"({"groups":[{"id":"bad"}],"unassigned":[]})");
    EXPECT_EQ(testing::readFile(g.file()), tab_grouping_file::encode({}));
}

TEST(TabGroupingCoordinator, ClosesTheTabsOfAGroup) {
    struct Case {
        const char* name;
        bool onlyFirstWindow;
        bool knownGroup;
        const char* left;
    };
    const Case cases[] = {
        {"every window", false, true, "c | f"},
        {"one window", true, true, "c | d e f"},
        {"no such group", false, false, "a b c | d e f"},
    };
    for (const auto& c : cases) {
        Grouping g;
        auto& first = g.window("a b c");
        auto& second = g.window("d e f");
        auto shared = group("G", {first.id("a"), second.id("d"), first.id("b"), second.id("e")});
        seed(g, {shared});
        auto& coordinator = g.make();
        coordinator.attach({first.model, second.model});
        coordinator.closeTabs(c.knownGroup ? shared.id : newUUID(), c.onlyFirstWindow ? first.model : nullptr);
        EXPECT_EQ(testing::join(first.model->tabs.get()) + " | " + testing::join(second.model->tabs.get()), c.left) << c.name;
        EXPECT_EQ(coordinator.tabs().size(), first.model->tabs.get().size() + second.model->tabs.get().size()) << c.name;
    }
}

TEST(TabGroupingCoordinator, RegroupsKeepsAnUndoCopyAndClearingDropsIt) {
    Grouping g;
    auto& w = g.window("a b c d");
    auto& c = g.make();
    c.attach({w.model});
    c.start(Pass::regroup, false);
    EXPECT_EQ(c.activity(), regrouping(4));
    ASSERT_EQ(g.client.calls.size(), 1u);
    EXPECT_EQ(g.client.calls[0]->operation, IntelligenceOperation::tabGrouping);
    EXPECT_EQ(g.client.calls[0]->schema, tab_clustering::kClusteringSchema);
    EXPECT_EQ(g.filter.counts(ModelInputSite::tabGrouping).passes, 2);
    g.answer(R"({"clusters":[{"name":"Docs","intent":"Read","rationale":"r","comparable":true,"tab_ids":[1,2]}],"unassigned":[3]})");
    EXPECT_EQ(g.layout(), "Docs:a,b | c d");
    EXPECT_TRUE(c.activity().isIdle());
    EXPECT_TRUE(c.canUndoRegroup());
    EXPECT_EQ(c.groupedAt(), g.clock);
    EXPECT_EQ(c.groups().size(), 1u);
    EXPECT_EQ(c.state().signature, tab_clustering::signature(c.tabs()));

    c.undoRegroup();
    EXPECT_EQ(g.layout(), "|");
    EXPECT_FALSE(c.canUndoRegroup());
    c.undoRegroup();
    EXPECT_EQ(g.layout(), "|");

    c.start(Pass::regroup, false);
    g.answer(R"({"clusters":[{"name":"Docs","tab_ids":[1,2]}],"unassigned":[]})");
    ASSERT_TRUE(c.canUndoRegroup());
    c.clearSavedGroups();
    EXPECT_FALSE(c.canUndoRegroup());
    c.undoRegroup();
    EXPECT_EQ(g.layout(), "|");
    EXPECT_EQ(testing::readFile(g.file()), tab_grouping_file::encode({}));
}

// An answer of another shape, or one that would leave every tab out of a group, keeps the groups
// there are and reads as a failure to try again.
TEST(TabGroupingCoordinator, AnAnswerThatWouldDropEveryGroupChangesNothing) {
    struct Case {
        Pass pass;
        const char* answer;
        const char* message;
    };
    const Case cases[] = {
        {Pass::regroup, R"({"destination":"project","project":"vesk","confidence":0.9})",
         "Tabs were not grouped. The answer was not a grouping of the tabs."},
        {Pass::regroup, R"({"clusters":[{"name":"Docs","tabs":[1,2]}],"unassigned":[]})",
         "Tabs were not grouped. The answer was not a grouping of the tabs."},
        {Pass::regroup, R"({"clusters":[],"unassigned":[1,2,3,4]})",
         "Tabs were not grouped. The answer put no tab in a group."},
        {Pass::regroup, R"({"clusters":[{"name":"Gone","tab_ids":[7,8]}],"unassigned":[]})",
         "Tabs were not grouped. The answer put no tab in a group."},
        {Pass::assign, R"({"clusters":[],"unassigned":[2,3]})",
         "Tabs were not grouped. The answer was not a grouping of the tabs."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Grouping g;
        auto& w = g.window("a b c d");
        seed(g, {group("Docs", {w.id("a"), w.id("b")})});
        auto& coordinator = g.make();
        coordinator.attach({w.model});
        auto before = coordinator.state();
        coordinator.start(c.pass, false);
        ASSERT_FALSE(coordinator.activity().isIdle());
        g.answer(c.answer);
        EXPECT_EQ(coordinator.state(), before);
        EXPECT_EQ(g.layout(), "Docs:a,b |");
        EXPECT_FALSE(coordinator.canUndoRegroup());
        ASSERT_TRUE(coordinator.failure());
        EXPECT_EQ(coordinator.failure()->message, c.message);
        EXPECT_EQ(coordinator.failure()->response, c.answer);
        EXPECT_EQ(coordinator.failure()->fullRegroup, c.pass == Pass::regroup);
        coordinator.shutdown();
        EXPECT_EQ(testing::readFile(g.file()), tab_grouping_file::encode(before));
    }
}

TEST(TabGroupingCoordinator, LateAnswersChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(TabGroupingCoordinator&)> action;
        Activity after;
    };
    const Case cases[] = {
        {"cancel", [](TabGroupingCoordinator& c) { c.cancel(); }, {}},
        {"clear", [](TabGroupingCoordinator& c) { c.clearSavedGroups(); }, {}},
        {"manual regroup", [](TabGroupingCoordinator& c) { c.start(Pass::regroup, false); }, regrouping(4)},
    };
    for (const auto& c : cases) {
        Grouping g;
        auto& w = g.window("a b c d");
        seed(g, {group("G", {w.id("a")})});
        auto& coordinator = g.make();
        coordinator.attach({w.model});
        coordinator.start(Pass::assign, true);
        ASSERT_EQ(coordinator.activity(), assigning(3)) << c.name;
        c.action(coordinator);
        EXPECT_TRUE(g.client.calls[0]->cancelled) << c.name;
        auto before = coordinator.state();
        g.answer(0, std::string(R"({"assignments":[{"tab_id":1,"group_id":1001}],"new_clusters":[],"unassigned":[2,3]})"));
        g.answer(0, std::make_exception_ptr(AgentRuntimeError("late failure")));
        EXPECT_EQ(coordinator.state(), before) << c.name;
        EXPECT_EQ(coordinator.activity(), c.after) << c.name;
        EXPECT_FALSE(coordinator.failure()) << c.name;
    }
}

TEST(TabGroupingCoordinator, FailuresPauseAutomaticPassesLongerEachTime) {
    Grouping g;
    auto& w = g.window("a b c");
    auto& c = g.make();
    c.attach({w.model});
    c.refresh(Reason::idle);
    ASSERT_EQ(g.client.calls.size(), 1u);
    g.answer(0, std::make_exception_ptr(AgentRuntimeError("  The agent stopped.\n")));
    ASSERT_TRUE(c.failure());
    EXPECT_EQ(c.failure()->message, "Tabs were not grouped. The agent stopped.");
    EXPECT_TRUE(c.failure()->fullRegroup);
    EXPECT_EQ(c.failure()->response, std::nullopt);
    std::vector<double> pauses;
    for (int round = 0; round < 5; ++round) {
        std::size_t calls = g.client.calls.size();
        double waited = 0;
        while (g.client.calls.size() == calls && waited < 1000) {
            g.advance(10);
            waited += 10;
            c.refresh(Reason::idle);
        }
        pauses.push_back(waited);
        g.answer(g.client.calls.size() - 1, std::make_exception_ptr(AgentRuntimeError("The agent stopped.")));
    }
    EXPECT_EQ(pauses, (std::vector<double>{60, 120, 240, 480, 600}));

    // A manual retry is not paused; success resets the pacing.
    c.retry();
    g.answer("{\"clusters\":[],\"unassigned\":[]}");
    EXPECT_FALSE(c.failure());
    c.refresh(Reason::idle);  // the same tabs already gave no groups
    auto calls = g.client.calls.size();
    c.start(Pass::regroup, false);
    g.answer("I could not decide.");
    ASSERT_TRUE(c.failure());
    EXPECT_EQ(c.failure()->message, "Tabs were not grouped. The answer was not valid JSON.");
    EXPECT_EQ(c.failure()->response, "I could not decide.");
    g.advance(59);
    Grouping::navigate(w, "a", "https://new.example/");
    c.bringUpToDate();
    c.refresh(Reason::idle);
    EXPECT_EQ(g.client.calls.size(), calls + 1);
    g.advance(1);
    c.refresh(Reason::idle);
    EXPECT_EQ(g.client.calls.size(), calls + 2);
}

TEST(TabGroupingCoordinator, RefreshNeedsThreeTabsAndAWaitingOne) {
    struct Case {
        const char* name;
        const char* tabs;
        bool grouped;
        bool loadingNew;
        bool sameSignature;
        std::optional<Activity> started;
    };
    const Case cases[] = {
        {"two groupable tabs", "a b", true, false, false, std::nullopt},
        {"three groupable tabs", "a b c", true, false, false, assigning(2)},
        {"only a loading new tab", "a b c", true, true, false, assigning(1)},
        {"no groups, tabs already regrouped", "a b c", false, false, true, std::nullopt},
        {"no groups, new tabs", "a b c", false, false, false, regrouping(3)},
    };
    for (const auto& c : cases) {
        Grouping g;
        auto& w = g.window(c.tabs);
        if (c.grouped) seed(g, {group("G", {w.id("a")})});
        if (c.sameSignature) {
            TabGroupingState state;
            state.signature = tab_clustering::signature(TabGroupingCoordinator::snapshot(*w.model));
            private_files::write(tab_grouping_file::encode(state), g.file());
        }
        if (c.loadingNew) {
            w.tab("b")->loading.set(true);
            w.tab("b")->urlChangedAt = g.clock - std::chrono::duration<double>(10);
        }
        auto& coordinator = g.make();
        coordinator.attach({w.model});
        coordinator.refresh(Reason::startPage);
        if (c.started) {
            EXPECT_EQ(coordinator.activity(), *c.started) << c.name;
        } else {
            EXPECT_TRUE(coordinator.activity().isIdle()) << c.name;
            EXPECT_TRUE(g.client.calls.empty()) << c.name;
        }
    }
}

TEST(TabGroupingCoordinator, AutomaticAssignmentsHoldBackLoadingTabsButRetriesSendThem) {
    Grouping g;
    auto& w = g.window("a b c d");
    seed(g, {group("G", {w.id("a"), w.id("b")})});
    w.tab("d")->loading.set(true);
    w.tab("d")->urlChangedAt = g.clock - std::chrono::duration<double>(10);
    auto& c = g.make();
    c.attach({w.model});
    c.start(Pass::assign, true);
    EXPECT_EQ(c.activity(), assigning(1));
    g.answer(0, std::make_exception_ptr(AgentRuntimeError("Down.")));
    ASSERT_TRUE(c.failure());
    EXPECT_FALSE(c.failure()->fullRegroup);
    c.retry();
    EXPECT_EQ(c.activity(), assigning(2));
}

TEST(TabGroupingCoordinator, PassesSendAtMostTheirLimit) {
    std::string many;
    for (int i = 0; i < 301; ++i) many += "t" + std::to_string(i) + " ";
    Grouping g;
    auto& w = g.window(many);
    auto& c = g.make();
    c.attach({w.model});
    c.start(Pass::regroup, false);
    EXPECT_TRUE(c.activity().isIdle());
    EXPECT_TRUE(g.client.calls.empty());
    ASSERT_TRUE(c.failure());
    EXPECT_EQ(*c.failure(), (TabGroupingCoordinator::Failure{
                                 "Grouping takes up to 300 pages at a time. Close some tabs, then group again.", std::nullopt, true}));
    EXPECT_FALSE(c.canUndoRegroup());
    g.advance(599);
    c.refresh(Reason::idle);
    EXPECT_TRUE(g.client.calls.empty());

    Grouping h;
    std::string sixtyTwo;
    for (int i = 0; i < 62; ++i) sixtyTwo += "t" + std::to_string(i) + " ";
    auto& x = h.window(sixtyTwo);
    seed(h, {group("G", {x.id("t0")})});
    auto& d = h.make();
    d.attach({x.model});
    d.start(Pass::assign, true);
    EXPECT_EQ(d.activity(), assigning(60));
    ASSERT_EQ(h.client.calls.size(), 1u);
    EXPECT_NE(h.client.calls[0]->prompt.find("\"title\":\"t60\""), std::string::npos);
    EXPECT_EQ(h.client.calls[0]->prompt.find("\"title\":\"t61\""), std::string::npos);
}

TEST(TabGroupingCoordinator, AnAssignmentPlacesOnlyTabsStillAsRequested) {
    Grouping g;
    auto& w = g.window("a b c d e f g");
    auto first = group("First", {w.id("a")});
    auto second = group("Second", {w.id("b")});
    seed(g, {first, second});
    auto& c = g.make();
    c.attach({w.model});
    c.start(Pass::assign, false);
    ASSERT_EQ(c.activity(), assigning(5));  // c d e f g as 1..5
    EXPECT_EQ(g.client.calls[0]->operation, IntelligenceOperation::tabAssignment);
    EXPECT_EQ(g.client.calls[0]->schema, tab_clustering::kAssignmentSchema);
    // Meanwhile: b closes (its group goes), f moves away, g only gains a fragment.
    w.model->close(w.tab("b"), false);
    Grouping::navigate(w, "f", "https://elsewhere.example/");
    Grouping::navigate(w, "g", "https://g.example/#part");
    c.bringUpToDate();
    g.clock += std::chrono::duration<double>(5);
    g.answer(R"({"assignments":[{"tab_id":3,"group_id":1001},{"tab_id":1,"group_id":1001},{"tab_id":2,"group_id":1002}],)"
             R"("new_clusters":[{"name":" FIRST\n","tab_ids":[5]},{"name":"New","tab_ids":[4]},{"name":"Empty","tab_ids":[]}],)"
             R"("unassigned":[]})");
    EXPECT_EQ(g.layout(), "First:a,c,e,g |");
    EXPECT_EQ(c.groupedAt(), g.clock);
    for (const auto& name : {"c", "e", "g"}) {
        EXPECT_EQ(c.state().placedURLs.at(w.id(name)), tab_clustering::normalizeURL(w.tab(name)->url.get()));
    }
    // d and f stay unplaced and wait for the next pass.
    EXPECT_EQ(c.sections().back().title, "Other tabs");
    EXPECT_EQ(c.sections().back().tabIDs, (std::vector<std::string>{w.id("d"), w.id("f")}));
}

TEST(TabGroupingCoordinator, NewClustersWithTheSameNameMakeOneGroup) {
    Grouping g;
    auto& w = g.window("a b c d");
    seed(g, {group("Old", {w.id("a")})});
    auto& c = g.make();
    c.attach({w.model});
    c.start(Pass::assign, false);
    g.answer(R"({"assignments":[],"new_clusters":[{"name":"Trip","intent":"Plan","tab_ids":[1]},{"name":"trip","tab_ids":[2,1]}],"unassigned":[3,1]})");
    EXPECT_EQ(g.layout(), "Old:a Trip:b,c | d");
    EXPECT_EQ(c.state().groups[1].intent, "Plan");
    EXPECT_TRUE(c.state().formerGroups.empty());
}

TEST(TabGroupingCoordinator, AMovedTabLeavesItsGroupAndIsSentWithIt) {
    Grouping g;
    auto& w = g.window("a b c d");
    auto& c = g.make();
    c.attach({w.model});
    c.start(Pass::regroup, false);
    g.answer(R"({"clusters":[{"name":"A","tab_ids":[1,2]},{"name":"B","tab_ids":[3,4]}],"unassigned":[]})");
    Grouping::navigate(w, "b", "https://other.example/");
    c.bringUpToDate();
    EXPECT_EQ(g.layout(), "A:a B:c,d |");
    EXPECT_EQ(c.state().formerGroups.at(w.id("b")), c.state().groups[0].id);
    c.start(Pass::assign, false);
    ASSERT_EQ(c.activity(), assigning(1));
    EXPECT_NE(g.client.calls.back()->prompt.find("\"openerGroupId\":null,\"previousGroupId\":1001}"), std::string::npos);
}

TEST(MatchGroups, PairsClustersWithTheGroupsTheyContinue) {
    auto groups = [](const std::vector<std::string>& members) {
        std::vector<TabGroup> made;
        for (const auto& list : members) {
            std::vector<std::string> ids;
            for (char m : list) ids.push_back(std::string(1, m));
            made.push_back(group(list, ids));
        }
        return made;
    };
    auto lists = [](const std::vector<std::string>& members) {
        std::vector<std::vector<std::string>> made;
        for (const auto& list : members) {
            made.emplace_back();
            for (char m : list) made.back().push_back(std::string(1, m));
        }
        return made;
    };
    struct Case {
        const char* name;
        std::vector<std::string> previous;
        std::vector<std::string> proposed;
        std::map<std::size_t, std::size_t> pairs;
    };
    const Case cases[] = {
        {"A/B and X/Y", {"1234", "56"}, {"125", "346"}, {{0, 0}}},
        {"exactly half of the larger side", {"1234"}, {"129"}, {{0, 0}}},
        {"less than half", {"12345"}, {"129"}, {}},
        {"larger overlap wins", {"1234"}, {"12", "123"}, {{1, 0}}},
        {"equal overlap: earlier cluster wins", {"1234"}, {"12", "34"}, {{0, 0}}},
        {"equal overlap: earlier group wins", {"12", "34"}, {"1234"}, {{0, 0}}},
        {"nothing shared", {"12"}, {"34"}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TabGroupingCoordinator::matchGroups(groups(c.previous), lists(c.proposed)), c.pairs) << c.name;
    }
}

TEST(TabGroupingCoordinator, ARegroupContinuesMatchingGroups) {
    Grouping g;
    auto& w = g.window("a b c d e f");
    auto named = group("Mine", {w.id("a"), w.id("b"), w.id("c"), w.id("d")});
    named.userNamed = true;
    named.collapsed = true;
    named.source = TabGroup::Source::manual;
    auto other = group("Other", {w.id("e"), w.id("f")});
    seed(g, {other, named});
    auto& c = g.make();
    c.attach({w.model});
    c.start(Pass::regroup, false);
    // The answer lists Y (3,4,6) first: X (1,2,5) and Y both share 2 with Mine; Y wins by order.
    g.answer(R"({"clusters":[{"name":"Gone","tab_ids":[]},{"name":"Y","intent":"New intent","tab_ids":[3,4,6]},)"
             R"({"name":"X","tab_ids":[1,2,5]}],"unassigned":[]})");
    EXPECT_EQ(g.layout(), "Mine:c,d,f X:a,b,e |");
    const TabGroup& continued = c.state().groups[0];
    EXPECT_EQ(continued.id, named.id);
    EXPECT_TRUE(continued.collapsed);
    EXPECT_EQ(continued.intent, "New intent");
    EXPECT_EQ(continued.source, TabGroup::Source::ai);
    EXPECT_FALSE(c.state().groups[1].collapsed);
    c.undoRegroup();
    EXPECT_EQ(g.layout(), "Other:e,f Mine:a,b,c,d |");
}

TEST(AssignmentRequest, NumbersGroupsAndEnrichesPayloads) {
    SensitivePageDetector detector;
    ModelInputFilter filter(detector);
    detector.flag(*SiteOrigin::fromURL("https://bank.localhost/"), SensitivePageDetector::Signal::password);
    auto tab = [](const std::string& id, const std::string& title, const std::string& url) {
        GroupableTab made;
        made.id = id;
        made.title = title;
        made.url = url;
        return made;
    };
    std::vector<GroupableTab> tabs = {tab("T5", "Five", "https://localhost/5"), tab("T1", "One", "https://localhost/1"),
                                      tab("T2", "Two", "https://localhost/2"), tab("T3", "Three", "https://localhost/3"),
                                      tab("T4", "Four", "https://localhost/4"), tab("O", std::string(310, 'o'), "https://localhost/o")};
    auto child = tab("N1", "", "https://bank.localhost/account?id=7#top");
    child.openerID = "O";
    auto moved = tab("N2", "Moved", "https://bank.localhost/plain");
    auto returning = tab("N3", "Back", "https://localhost/back");
    TabGroupingState state;
    state.groups = {group("First", {"T1", "T2", "T3", "T4", "T5"}), group("Second", {"O"}), group("Empty", {})};
    state.formerGroups = {{"N2", state.groups[2].id}, {"N3", "GONE"}};
    auto request = TabGroupingCoordinator::assignmentRequest({child, moved, returning}, tabs, state, filter);
    EXPECT_EQ(request.groupIDs, (std::map<std::int64_t, std::string>{
                                    {1001, state.groups[0].id}, {1002, state.groups[1].id}, {1003, state.groups[2].id}}));
    EXPECT_EQ(request.site, ModelInputSite::tabAssignment);
    EXPECT_NE(request.prompt.find(R"({"id":1001,"name":"First","intent":"General","tabs":["Five","One","Two"]})"),
              std::string::npos);
    EXPECT_NE(request.prompt.find(R"({"id":1003,"name":"Empty","intent":"General","tabs":[]})"), std::string::npos);
    ASSERT_EQ(request.payloads.size(), 3u);
    EXPECT_EQ(request.payloads[0].url, "https://bank.localhost/account");
    EXPECT_EQ(request.payloads[0].openerTabId, std::nullopt);
    EXPECT_EQ(request.payloads[0].openerTitle, std::string(300, 'o'));
    EXPECT_EQ(request.payloads[0].openerGroupId, 1002);
    EXPECT_EQ(request.payloads[1].url, "https://bank.localhost/plain");
    EXPECT_EQ(request.payloads[1].previousGroupId, 1003);
    EXPECT_EQ(request.payloads[2].previousGroupId, std::nullopt);
    EXPECT_EQ(request.ids.at(3), "N3");
    EXPECT_EQ(filter.counts(ModelInputSite::tabAssignment), (ModelInputFilter::Ledger{2, 1}));
}

TEST(GroupableTab, CountsARequestedAddressAsLoading) {
    testing::Window w("a b", {}, "b");
    w.tab("a")->requestedURL.set("https://next.example/");
    auto tabs = TabGroupingCoordinator::snapshot(*w.model);
    EXPECT_TRUE(tabs[0].isLoading);
    EXPECT_FALSE(tabs[0].isSelected);
    EXPECT_FALSE(tabs[1].isLoading);
    EXPECT_TRUE(tabs[1].isSelected);
}

}  // namespace
}  // namespace vesk
