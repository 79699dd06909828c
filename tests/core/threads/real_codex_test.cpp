// The installed codex (0.169.0) against the scripted model server in tests/support/agent_mocks,
// in a read-only sandbox: the command it blocks and the patch it refuses reach the turn from its
// session log. codex reads its provider from /etc/codex/config.toml only (Vesk ignores the user's
// configuration), so the tool runs in a mount namespace with a folder of the test bound there;
// skipped without root, unshare, node or that codex.
#include "core/gittool/git_tool.h"
#include "core/threads/agent_hub.h"
#include "core/timeline/thread_status.h"
#include "core/timeline/thread_timeline.h"
#include "real_hub.h"
#include "support/real_agents.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;

class RealCodex : public ::testing::Test {
protected:
    testing::TempFolder temp;
    testing::RealAgent codex{AgentProvider::codex};
    fs::path project = temp / "project";

    void SetUp() override {
        if (codex.missing()) GTEST_SKIP() << *codex.missing();
        if (!GitTool::shared()) GTEST_SKIP() << "needs git";
        fs::create_directories(project);
        std::string init = "cd '" + project.string() + "' && git init -q -b main";
        ASSERT_EQ(std::system(init.c_str()), 0);
    }
};

TEST_F(RealCodex, ABlockedCommandAndARefusedPatchReachTheTurnFromTheSessionLog) {
    ASSERT_TRUE(codex.serve(R"([[{"type":"function_call","name":"exec_command","arguments":{"cmd":"touch hello.txt"}}],
        [{"type":"custom_tool_call","name":"apply_patch","input":"*** Begin Patch\n*** Add File: hello.txt\n+hello\n*** End Patch"}],
        [{"type":"text","text":"Done: created hello.txt."}]])"));
    testing::RealHub real(codex, temp.path());
    ASSERT_TRUE(real.loaded());
    AgentHub& hub = real.hub;
    AgentTurnOptions options;
    options.access = AgentAccess::readOnly;
    std::string id = hub.startThread(AgentHub::Destination::inProject(project), AgentProvider::codex, "Create hello.txt", options);
    ASSERT_TRUE(runUntil([&] { return !hub.runs.get().empty(); }, 20000));
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }, 120000));
    const AgentTurn& turn = hub.thread(id)->turns.back();
    ASSERT_EQ(turn.status, AgentTurn::Status::completed) << turn.error().value_or("");
    EXPECT_FALSE(fs::exists(project / "hello.txt"));
    std::vector<const ToolCall*> calls;
    for (const auto& item : turn.items)
        if (item.toolCall()) calls.push_back(item.toolCall());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]->summary, "touch hello.txt");
    EXPECT_EQ(calls[0]->status, ToolCall::Status::failed);
    EXPECT_EQ(calls[1]->kind, ToolCall::Kind::fileChange);
    EXPECT_EQ(calls[1]->status, ToolCall::Status::failed);
    EXPECT_EQ(turn.failedSteps(), 2);
    EXPECT_EQ(turn.refusedEdits(), "No file changed: the task was Read only. Follow up with Can edit files.");
    EXPECT_EQ(ThreadStatus::of(*hub.thread(id), false, std::nullopt).kind, ThreadStatus::Kind::failed)
        << "the refused patch is not done, whatever the answer says";
    ASSERT_TRUE(turn.items.back().assistantText());
    EXPECT_EQ(turn.items.back().assistantText()->text, "Done: created hello.txt.");
}

// A command the user stops reads as stopped everywhere: its step, its group of steps, the turn.
TEST_F(RealCodex, ACommandEndedByStopReadsAsStopped) {
    ASSERT_TRUE(codex.serve(R"([[{"type":"function_call","name":"exec_command","arguments":{"cmd":"sleep 30"}}],
        [{"type":"text","text":"Slept."}]])"));
    testing::RealHub real(codex, temp.path());
    ASSERT_TRUE(real.loaded());
    AgentHub& hub = real.hub;
    AgentTurnOptions options;
    options.access = AgentAccess::projectWrite;
    std::string id =
        hub.startThread(AgentHub::Destination::inProject(project), AgentProvider::codex, "Wait a while", options);
    auto runningCommand = [&] {
        for (const auto& [key, run] : hub.runs.get())
            for (const auto& item : run->items.get())
                if (const auto* call = item.toolCall();
                    call && call->kind == ToolCall::Kind::shell && call->status == ToolCall::Status::running)
                    return true;
        return false;
    };
    ASSERT_TRUE(runUntil(runningCommand, 60000)) << "the command starts";
    hub.stop(id);
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }, 60000));
    const AgentTurn& turn = hub.thread(id)->turns.back();
    EXPECT_EQ(turn.status, AgentTurn::Status::cancelled);
    const ToolCall* command = nullptr;
    for (const auto& item : turn.items)
        if (item.toolCall() && item.toolCall()->kind == ToolCall::Kind::shell) command = item.toolCall();
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->status, ToolCall::Status::stopped) << "not done: it was killed";
    EXPECT_EQ((ToolGroup{{*command}, false, {}}).status(), ToolGroup::Status::stopped) << "no checkmark on its group";
    EXPECT_EQ(AtWorkModel::endedState(turn)->tone(), TaskTone::stopped);
    EXPECT_EQ(ThreadStatus::of(*hub.thread(id), false, std::nullopt).kind, ThreadStatus::Kind::stopped);
}

// codex 0.169 reconnects after a failed response up to five times, each time with a
// "Reconnecting... n/5" line; the notice the task shows follows the count and is kept with the turn.
// Answered 500, it retries each request four times unreported before a line: eight failures give
// one line, and the notice names what it counts.
TEST_F(RealCodex, TheRetryNoticeFollowsEachReconnection) {
    ASSERT_TRUE(codex.serve(
        R"([[{"type":"failed","message":"upstream hiccup"}], [{"type":"failed","message":"upstream hiccup"}],
        [{"type":"failed","message":"upstream hiccup"}], [{"type":"failed","message":"upstream hiccup"}],
        [{"type":"text","text":"Hi there."}]])"));
    testing::RealHub real(codex, temp.path());
    ASSERT_TRUE(real.loaded());
    AgentHub& hub = real.hub;
    AgentTurnOptions options;
    options.access = AgentAccess::readOnly;
    std::string id =
        hub.startThread(AgentHub::Destination::inProject(project), AgentProvider::codex, "Say hi", options);
    ASSERT_TRUE(runUntil([&] { return !hub.runs.get().empty(); }, 20000));
    // Every retry notice the running task showed, in order, each once.
    std::vector<std::string> shown;
    auto run = hub.runs.get().begin()->second;
    auto watched = run->items.observe([&] {
        for (const auto& item : run->items.get())
            if (item.notice() && item.notice()->isRetry() && (shown.empty() || shown.back() != item.notice()->text))
                shown.push_back(item.notice()->text);
    });
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }, 120000));
    watched.disconnect();
    const std::string reason = "Retrying: stream disconnected before completion: upstream hiccup, reconnection ";
    EXPECT_EQ(shown,
              (std::vector<std::string>{reason + "1 of 5", reason + "2 of 5", reason + "3 of 5", reason + "4 of 5"}));
    const AgentTurn& turn = hub.thread(id)->turns.back();
    EXPECT_EQ(turn.status, AgentTurn::Status::completed) << turn.error().value_or("");
    std::vector<std::string> kept;
    for (const auto& item : turn.items)
        if (item.notice() && item.notice()->isRetry()) kept.push_back(item.notice()->text);
    EXPECT_EQ(kept, std::vector<std::string>{reason + "4 of 5"});

    // The retry notices a new task keeps when the server answers with `replies`.
    auto keptFor = [&](const std::string& replies) {
        testing::writeFile(temp / "again.json", replies);
        std::vector<std::string> notices;
        EXPECT_TRUE(codex.control("/_control/script", R"({"file":")" + (temp / "again.json").string() + "\"}"));
        std::string again =
            hub.startThread(AgentHub::Destination::inProject(project), AgentProvider::codex, "Say hi", options);
        EXPECT_TRUE(runUntil(
            [&] {
                return hub.busyThreadIDs.get().empty() && hub.thread(again) &&
                       hub.thread(again)->turns.back().status != AgentTurn::Status::running;
            },
            120000));
        for (const auto& item : hub.thread(again)->turns.back().items)
            if (item.notice() && item.notice()->isRetry()) notices.push_back(item.notice()->text);
        return notices;
    };
    std::string error = R"([{"type":"http_error","status":500,"message":"server exploded"}])";
    std::string script = "[";
    for (int i = 0; i < 8; ++i) script += error + ",";
    EXPECT_EQ(keptFor(script + R"([{"type":"text","text":"Hi again."}]])"),
              std::vector<std::string>{"Retrying: We\u2019re currently experiencing high demand, which may cause "
                                       "temporary errors, reconnection 1 of 5"});

    // A failure before each model call of a task: codex says 1/5 each time, the notices count on.
    std::string failed = R"([{"type":"failed","message":"upstream hiccup"}])";
    std::string command = R"([{"type":"function_call","name":"exec_command","arguments":{"cmd":"ls"}}])";
    EXPECT_EQ(keptFor("[" + failed + "," + command + "," + failed + "," + command + "," + failed +
                      R"(,[{"type":"text","text":"Hi."}]])"),
              (std::vector<std::string>{reason + "1 of 5", reason + "2", reason + "3"}));
}

}  // namespace
}  // namespace vesk
