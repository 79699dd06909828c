#include "core/timeline/thread_timeline.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

using Status = ToolCall::Status;

Date at(double seconds) { return dateFromSecondsSince2001(800000000 + seconds); }

ToolCall call(std::string id, Status status = Status::done, ToolCall::Kind kind = ToolCall::Kind::shell) {
    ToolCall made;
    made.id = std::move(id);
    made.name = "Bash";
    made.kind = kind;
    made.status = status;
    return made;
}

ToolCall question(std::string id, std::string input) {
    ToolCall made = call(std::move(id));
    made.name = "AskUserQuestion";
    made.inputPreview = std::move(input);
    return made;
}

TranscriptItem text(std::string id, std::string body) { return AssistantMessage{std::move(id), std::move(body), false}; }
TranscriptItem thinking() { return ThinkingNote{"t", "hmm"}; }
TranscriptItem error(std::string id, std::string body) { return TranscriptItem::error({std::move(id), std::move(body)}); }
TranscriptItem notice(std::string id, std::string body) { return TranscriptItem::notice({std::move(id), std::move(body)}); }

std::vector<std::string> ids(const std::vector<ThreadBlock>& blocks) {
    std::vector<std::string> out;
    for (const auto& block : blocks) out.push_back(block.id());
    return out;
}

TEST(ThreadTimeline, FoldsItemsIntoBlocks) {
    struct Case {
        const char* name;
        std::vector<TranscriptItem> items;
        bool live;
        std::vector<std::string> expected;
    };
    ChangeSet changes;
    changes.id = "0f2c1e9a-1111-2222-3333-444455556666";
    std::vector<Case> cases = {
        {"thinking and blank messages", {thinking(), text("a", " \n\t")}, false, {}},
        {"split by a message", {call("c1"), thinking(), call("c2"), text("m", "Hi"), call("c3")}, true,
         {"tools:c1", "text:m", "tools:c3"}},
        {"question calls neither show nor split", {call("c1"), question("q", "{}"), call("c2")}, false, {"tools:c1"}},
        {"the last error is left to the end row", {error("e1", "first"), error("e2", "second")}, false, {"problem:e1"}},
        {"a lone error", {error("e1", "boom")}, false, {}},
        {"an empty notice is skipped, a blank one shown", {notice("n0", ""), notice("n1", " ")}, false, {"notice:n1"}},
        {"change sets split and read upper-case", {call("c1"), TranscriptItem(changes), call("c2")}, false,
         {"tools:c1", "changes:0F2C1E9A-1111-2222-3333-444455556666", "tools:c2"}},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(ids(ThreadTimeline::blocks(each.items, each.live, {})), each.expected) << each.name;
    }

    auto live = ThreadTimeline::blocks({call("c1"), thinking(), call("c2"), text("m", "Hi"), call("c3")}, true, {});
    ASSERT_EQ(live.size(), 3u);
    EXPECT_EQ(live[0].tools()->calls.size(), 2u);
    EXPECT_FALSE(live[0].tools()->isLive);
    EXPECT_TRUE(live[2].tools()->isLive);
    EXPECT_EQ(live[1].message()->text, "Hi");
}

TEST(ThreadTimeline, GroupStatusTimesAndSteps) {
    ToolCall refused = call("r", Status::failed);
    ToolGroup group{{call("a"), refused}, false, {"r"}};
    EXPECT_EQ(group.status(), ToolGroup::Status::refused) << "a refused call is no failure, and the group not done";
    EXPECT_EQ((ToolGroup{{refused, call("s", Status::stopped)}, false, {"r"}}).status(), ToolGroup::Status::refused)
        << "the worst of its steps";
    EXPECT_EQ((ToolGroup{{refused}, true, {"r"}}).status(), ToolGroup::Status::running);
    group.denied.clear();
    EXPECT_EQ(group.status(), ToolGroup::Status::failed);
    group.isLive = true;
    EXPECT_EQ(group.status(), ToolGroup::Status::failed) << "failure beats live";

    EXPECT_EQ((ToolGroup{{call("a")}, true, {}}).status(), ToolGroup::Status::running);
    EXPECT_EQ((ToolGroup{{}, true, {}}).status(), ToolGroup::Status::running);
    EXPECT_EQ((ToolGroup{{}, false, {}}).status(), ToolGroup::Status::done);
    EXPECT_EQ((ToolGroup{{call("a"), call("s", Status::stopped)}, false, {}}).status(), ToolGroup::Status::stopped)
        << "a step ended by Stop is not done";
    EXPECT_EQ((ToolGroup{{call("f", Status::failed), call("s", Status::stopped)}, false, {}}).status(),
              ToolGroup::Status::failed);

    ToolCall quick = call("q");
    quick.startedAt = at(0);
    quick.finishedAt = at(0.04);
    EXPECT_FALSE((ToolGroup{{quick}, false, {}}).duration());
    ToolCall slow = call("s");
    slow.startedAt = at(1);
    slow.finishedAt = at(3.5);
    EXPECT_DOUBLE_EQ(*(ToolGroup{{quick, slow}, false, {}}).duration(), 3.5);
    ToolCall running = call("x", Status::running);
    running.startedAt = at(2);
    ToolGroup busy{{quick, running, slow}, false, {}};
    EXPECT_FALSE(busy.finishedAt());
    EXPECT_EQ(busy.stepIndex(), 2);
    EXPECT_EQ((ToolGroup{{quick, slow, quick}, false, {}}).stepIndex(), 3);
    EXPECT_EQ(busy.runningCall()->id, "x");
}

TEST(AgentQuestion, ReadsTheQuestionToolsInput) {
    auto asked = AgentQuestion::questions(question("c7", R"({"questions": [
        {"question": "  \n "},
        {"question": " Which? ", "options": ["a", {"label": "b"}, {"value": "x"}, 3, "c", "d", "e", "f"]}]})"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].id, "c7:1") << "a skipped question still counts for positions";
    EXPECT_EQ(asked[0].text, "Which?");
    EXPECT_EQ(asked[0].options, (std::vector<std::string>{"a", "b", "c", "d"}));

    EXPECT_TRUE(AgentQuestion::questions(question("c", R"({"questions": [{"question": "x"}, 1]})")).empty());
    EXPECT_TRUE(AgentQuestion::questions(question("c", "not json")).empty());
    ToolCall other = call("c");
    other.inputPreview = R"({"questions": [{"question": "x"}]})";
    EXPECT_TRUE(AgentQuestion::questions(other).empty()) << "only the question tool asks";
}

TEST(TurnRequest, PendingOfTheLastFinishedTurn) {
    AgentTurn turn;
    turn.status = AgentTurn::Status::completed;
    AgentUsage usage;
    usage.permissionDenials = 3;
    usage.denials = std::vector<PermissionDenial>{{"Bash", "c1", "run ls", "ls"}};
    turn.usage = usage;

    auto request = TurnRequest::pending(turn, true);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->denials.size(), 1u);
    EXPECT_EQ(request->unnamedDenials, 2);

    turn.usage->permissionDenials = 1;
    turn.usage->denials->push_back({"Read", std::nullopt, "read a", "a"});
    EXPECT_EQ(TurnRequest::pending(turn, true)->unnamedDenials, 0);

    turn.items = {TranscriptItem(question("q", "broken"))};
    request = TurnRequest::pending(turn, true);
    ASSERT_TRUE(request) << "an unreadable question still asks";
    EXPECT_EQ(*request, TurnRequest{}) << "denials are ignored once the turn asked";

    EXPECT_FALSE(TurnRequest::pending(turn, false));
    for (auto status : {AgentTurn::Status::running, AgentTurn::Status::failed, AgentTurn::Status::cancelled,
                        AgentTurn::Status::interrupted}) {
        AgentTurn other = turn;
        other.status = status;
        EXPECT_FALSE(TurnRequest::pending(other, true));
    }
    turn.answeredAt = at(0);
    EXPECT_FALSE(TurnRequest::pending(turn, true));

    AgentTurn quiet;
    quiet.status = AgentTurn::Status::completed;
    EXPECT_FALSE(TurnRequest::pending(quiet, true));
}

TEST(ThreadTimeline, TokensAndMilestones) {
    AgentThread thread;
    AgentTurn first;
    first.startedAt = at(0);
    first.finishedAt = at(50);
    first.usage = AgentUsage{.inputTokens = 1000, .cachedInputTokens = 900, .outputTokens = 200, .reasoningTokens = 70};
    ToolCall edit = call("e", Status::done, ToolCall::Kind::fileChange);
    edit.files = {{"/p/a.c", "update"}};
    first.items = {TranscriptItem(edit), text("m", "ok"), TranscriptItem(call("r", Status::running))};
    AgentTurn second;
    second.startedAt = at(100);
    ToolCall ran = call("s");
    ran.summary = "npm test";
    second.items = {TranscriptItem(ran)};
    thread.turns = {first, second};

    EXPECT_EQ(ThreadTimeline::tokens(thread), 1200);
    auto milestones = ThreadTimeline::milestones(thread);
    ASSERT_EQ(milestones.size(), 2u) << "a group with a running call is skipped";
    EXPECT_EQ(milestones[0].title, "Edited a.c");
    EXPECT_EQ(milestones[0].at, at(50)) << "no call times: the turn's finish";
    EXPECT_EQ(milestones[1].title, "Ran npm test");
    EXPECT_EQ(milestones[1].at, at(100)) << "no finish: the turn's start";
}

}  // namespace
}  // namespace vesk
