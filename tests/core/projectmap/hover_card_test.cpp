#include "core/projectmap/hover_card.h"

#include <gtest/gtest.h>

#include "core/projectmap/project_card.h"
#include "core/projectmap/project_map_model.h"
#include "support/testing.h"

namespace vesk {
namespace {

using Event = HoverCardState::Event;
using Kind = Event::Kind;
using Source = HoverCardState::Source;
using Card = HoverCardState::Card;

Event pointer(std::optional<std::string> id) { return {Kind::pointer, std::move(id)}; }
Event fired(Kind kind, int ticket) { return {kind, std::nullopt, false, ticket}; }

TEST(HoverCardState, DwellGraceKeyboardAndBlocks) {
    HoverCardState s;
    EXPECT_TRUE(s.handle(pointer("a")));
    ASSERT_TRUE(s.dwell);
    int first = s.dwell->ticket;
    s.handle(pointer("b"));
    EXPECT_FALSE(s.handle(fired(Kind::dwellFired, first))) << "moving on restarts the wait";
    EXPECT_TRUE(s.handle(fired(Kind::dwellFired, s.dwell->ticket)));
    EXPECT_EQ(s.card, (Card{"b", Source::hover}));

    s.handle(pointer(std::nullopt));
    ASSERT_TRUE(s.grace);
    s.handle({Kind::cardHover, "b", true});
    EXPECT_FALSE(s.grace) << "reaching the card keeps it";
    s.handle({Kind::cardHover, "b", false});
    ASSERT_TRUE(s.grace);
    EXPECT_TRUE(s.handle(fired(Kind::graceFired, s.grace->ticket)));
    EXPECT_FALSE(s.card);

    EXPECT_TRUE(s.handle({Kind::toggle, "c"}));
    EXPECT_EQ(s.card, (Card{"c", Source::keyboard}));
    s.handle(pointer("d"));
    EXPECT_FALSE(s.dwell) << "no dwell while a keyboard card is open";
    EXPECT_FALSE(s.handle({Kind::focus, "c"}));
    EXPECT_TRUE(s.handle({Kind::focus, "e"}));
    EXPECT_FALSE(s.card);

    s.handle({Kind::toggle, "c"});
    EXPECT_TRUE(s.handle({Kind::escape}));
    EXPECT_EQ(s.spent, "d") << "the project under the pointer is spent";

    EXPECT_TRUE(s.handle({Kind::block, std::nullopt, true, 0, HoverCardState::Block::drag}));
    EXPECT_FALSE(s.handle(pointer("a")));
    EXPECT_FALSE(s.handle({Kind::toggle, "a"}));
    EXPECT_TRUE(s.handle({Kind::block, std::nullopt, false, 0, HoverCardState::Block::drag}));
    EXPECT_TRUE(s.handle({Kind::toggle, "a"}));
    EXPECT_FALSE(s.handle({Kind::dismissed, "z"}));
    EXPECT_TRUE(s.handle({Kind::dismissed, "a"}));
    EXPECT_EQ(s.spent, "a");
}

TEST(HoverCardController, OpensAfterTheDwellClosesAfterTheGraceAndSwallowsTheClosingKey) {
    HoverCardController controller;
    std::map<std::string, Rect> nodes{{"a", {0, 0, 100, 30}}, {"b", {200, 0, 100, 30}}};
    controller.projectAt = [&](Point p) -> std::optional<std::string> {
        for (auto& [id, r] : nodes)
            if (r.contains(p)) return id;
        return std::nullopt;
    };
    controller.pointerMoved(Point{10, 10});
    testing::spin(450);
    EXPECT_FALSE(controller.card.get());
    ASSERT_TRUE(testing::runUntil([&] { return controller.card.get().has_value(); }, 1000));
    EXPECT_EQ(controller.card.get()->id, "a");
    controller.pointerMoved(Point{150, 10});
    testing::spin(150);
    EXPECT_TRUE(controller.card.get()) << "still within the grace";
    ASSERT_TRUE(testing::runUntil([&] { return !controller.card.get(); }, 1000));

    // Space opens, a dismissal by Space is not toggled again by that same press.
    HoverCardController::KeyPress space{1234, 32};
    std::optional<HoverCardController::KeyPress> current;
    controller.currentEvent = [&] { return current; };
    controller.send({Kind::toggle, "b"});
    current = space;
    EXPECT_TRUE(controller.send({Kind::dismissed, "b"}));
    EXPECT_TRUE(controller.send({Kind::toggle, "b"}));
    EXPECT_FALSE(controller.card.get()) << "the press that closed the card does not reopen it";
    current = HoverCardController::KeyPress{1300, 32};
    controller.send({Kind::toggle, "b"});
    EXPECT_TRUE(controller.card.get());
}

TEST(ProjectCard, RecentWorkFromTheFirstThreeThreadsAndOtherSessions) {
    Date base = dateFromUnixSeconds(1'800'000'000);
    auto at = [&](int minutes) { return base - std::chrono::minutes(minutes); };
    auto thread = [&](std::string title, int minutes, AgentTurn::Status status, std::optional<std::string> session = {}) {
        AgentThread t;
        t.title = std::move(title);
        t.updatedAt = at(minutes);
        t.provider = AgentProvider::claude;
        t.cliSessionID = std::move(session);
        AgentTurn turn;
        turn.status = status;
        t.turns = {turn};
        return t;
    };
    std::vector<AgentThread> threads{thread("t1", 50, AgentTurn::Status::failed, "ABC"),
                                     thread("t2", 40, AgentTurn::Status::completed),
                                     thread("t3", 30, AgentTurn::Status::running), thread("t4", 1, AgentTurn::Status::completed)};
    AgentProject project;
    AgentSession own{AgentProvider::claude, "abc", "own session"};
    own.modifiedAt = at(2);
    AgentSession other{AgentProvider::codex, "abc", "codex session"};
    other.modifiedAt = at(45);
    project.sessions = {own, other};
    using Tone = ProjectCard::Item::Tone;
    auto items = ProjectCard::recentItems(threads, project, base);
    std::vector<ProjectCard::Item> expected{{"t3", "30 min", Tone::working}, {"t2", "40 min", Tone::ok},
                                            {"codex session", "45 min", Tone::quiet}};
    EXPECT_EQ(items, expected) << "t4 is not among the first three; the claude session is t1's own";
}

TEST(ProjectCard, AgentsLineNamesEachAgentThatWorkedThereCodexFirst) {
    auto thread = [](AgentProvider provider) {
        AgentThread t;
        t.provider = provider;
        return t;
    };
    auto withSessions = [](std::vector<AgentProvider> providers) {
        AgentProject project;
        for (auto provider : providers) project.sessions.push_back(AgentSession{provider, "s", "session"});
        return project;
    };
    struct Case {
        std::vector<AgentThread> threads;
        AgentProject project;
        std::string line;
    };
    const std::vector<Case> cases{
        {{}, {}, ""},
        {{thread(AgentProvider::claude)}, {}, "Claude Code"},
        {{}, withSessions({AgentProvider::codex}), "Codex"},
        {{thread(AgentProvider::claude)}, withSessions({AgentProvider::codex}), "Codex \u00B7 Claude Code"},
        {{thread(AgentProvider::claude), thread(AgentProvider::codex)}, {}, "Codex \u00B7 Claude Code"},
    };
    for (const auto& each : cases) EXPECT_EQ(ProjectCard::agentsLine(each.threads, each.project), each.line) << each.line;
}

}  // namespace
}  // namespace vesk
