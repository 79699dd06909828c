#include "core/threads/session_replay.h"

#include "core/sessions/records.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::fixture;
using testing::TempFolder;
using testing::writeFile;

std::vector<AgentTurn> replay(AgentProvider provider, const std::vector<std::string>& lines) {
    SessionTranscriptReader::Builder builder(provider);
    for (const auto& line : lines) builder.consume(line);
    return builder.finish();
}

std::string codex(const std::string& payload, const std::string& time = "2026-12-17T10:00:00Z") {
    return R"({"timestamp":")" + time + R"(","type":"event_msg","payload":)" + payload + "}";
}

std::vector<std::string> kinds(const AgentTurn& turn) {
    std::vector<std::string> result;
    for (const auto& item : turn.items) result.push_back(item.id());
    return result;
}

TEST(SessionReplay, RebuildsTheRecordedCodexSession) {
    auto transcript = SessionTranscriptReader::read(fixture("agents/codex-session-log.jsonl"), AgentProvider::codex);
    ASSERT_TRUE(transcript);
    EXPECT_FALSE(transcript->omitsEarlierTurns);
    ASSERT_EQ(transcript->turns.size(), 1u);
    const AgentTurn& turn = transcript->turns[0];
    EXPECT_EQ(turn.prompt, "Do the task.");
    EXPECT_EQ(turn.origin, AgentTurn::Origin::log);
    EXPECT_EQ(turn.status, AgentTurn::Status::completed);
    EXPECT_EQ(turn.startedAt, *parseISO8601("2026-12-17T07:24:01.799Z"));
    EXPECT_EQ(kinds(turn), (std::vector<std::string>{"thinking:rs_mxr8gykf22g24tk", "text:msg_mxr8gykg3fk5x7p",
                                                     "tool:call_mxr8gykg5wyimh9", "tool:call_mxr8gyze9as77m4",
                                                     "tool:call_mxr8gzb3dh4ncmu", "text:msg_mxr8gzmegjx4618"}));
    const ToolCall& shell = *turn.items[2].toolCall();
    EXPECT_EQ(shell.summary, "ls -la");
    const ToolCall& write = *turn.items[3].toolCall();
    EXPECT_EQ(write.kind, ToolCall::Kind::fileChange);
    ASSERT_EQ(write.patches.size(), 1u);
    EXPECT_EQ(write.patches[0].additions, 1);
    const ToolCall& timed = *turn.items[4].toolCall();
    ASSERT_TRUE(timed.startedAt && timed.finishedAt);
    EXPECT_NEAR((*timed.finishedAt - *timed.startedAt).count(), 0.03233695, 1e-6);
    ASSERT_TRUE(turn.usage);
    EXPECT_EQ(turn.usage->inputTokens, 400);
    EXPECT_EQ(turn.usage->outputTokens, 80);
}

TEST(SessionReplay, RebuildsTheRecordedClaudeSession) {
    auto transcript = SessionTranscriptReader::read(fixture("agents/claude-session-log.jsonl"), AgentProvider::claude);
    ASSERT_TRUE(transcript);
    ASSERT_EQ(transcript->turns.size(), 1u);
    const AgentTurn& turn = transcript->turns[0];
    EXPECT_EQ(turn.prompt, "Do the task.");
    ASSERT_TRUE(turn.model);
    std::vector<std::string> shown;
    for (const auto& item : turn.items) {
        if (auto* text = item.assistantText()) shown.push_back(text->text);
        if (auto* call = item.toolCall()) {
            shown.push_back(call->name);
            EXPECT_EQ(call->status, ToolCall::Status::done) << call->name;
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"I will create the file.", "Write", "Bash", "Done: created hello.txt."}));
    ASSERT_TRUE(turn.usage);
    EXPECT_GT(turn.usage->outputTokens, 0);
}

TEST(SessionReplay, CodexTurnsOpenCloseAndCountTokens) {
    auto turns = replay(AgentProvider::codex,
                        {codex(R"({"type":"token_count","info":{"total_token_usage":{"input_tokens":1000,"output_tokens":200}}})"),
                         codex(R"({"type":"task_started"})", "2026-12-17T10:00:01Z"),
                         codex(R"({"type":"user_message","message":"hello"})"),
                         codex(R"({"type":"user_message","message":"and more"})"),
                         codex(R"({"type":"agent_message","message":"hi"})"),
                         codex(R"({"type":"token_count","info":{"total_token_usage":{"input_tokens":1500,"output_tokens":260}}})"),
                         codex(R"({"type":"task_complete"})", "2026-12-17T10:00:09Z"),
                         codex(R"({"type":"task_started"})"), codex(R"({"type":"task_complete"})"),
                         codex(R"({"type":"user_message","message":"again"})"),
                         codex(R"({"type":"exec_command_end","command":["bash","-lc","make"],"call_id":"c1"})"),
                         codex(R"({"type":"user_message","message":"third"})"),
                         codex(R"({"type":"item_completed","item":{"type":"FileChange","id":"f","changes":{"b.txt":{"type":"update"},"a.txt":{"type":"add","content":"x\n"}}}})"),
                         codex(R"({"type":"turn_aborted"})"),
                         R"({"type":"event_msg","payload":{"type":"user_message","message":"no time"}})"});
    ASSERT_EQ(turns.size(), 4u) << "an empty task leaves no turn";
    EXPECT_EQ(turns[0].prompt, "hello");
    EXPECT_EQ(kinds(turns[0]), (std::vector<std::string>{"notice:n0", "text:legacy1"}));
    EXPECT_EQ(turns[0].items[0].notice()->text, "You added: and more");
    EXPECT_EQ(turns[0].startedAt, *parseISO8601("2026-12-17T10:00:01Z"));
    EXPECT_EQ(turns[0].finishedAt, parseISO8601("2026-12-17T10:00:09Z"));
    ASSERT_TRUE(turns[0].usage);
    EXPECT_EQ(turns[0].usage->inputTokens, 500);
    EXPECT_EQ(turns[0].usage->outputTokens, 60);
    EXPECT_FALSE(turns[1].usage) << "unchanged totals give no usage";
    EXPECT_EQ(turns[1].items[0].toolCall()->status, ToolCall::Status::failed) << "no exit code is a failure";
    EXPECT_EQ(turns[1].items[0].toolCall()->summary, "make");
    EXPECT_EQ(turns[2].status, AgentTurn::Status::cancelled);
    EXPECT_EQ(turns[2].items[0].toolCall()->files[0].path, "a.txt");
    EXPECT_EQ(turns[3].startedAt, distantPast());
}

TEST(SessionReplay, ClaudeLinesThatChangeNothingAndInterruptions) {
    auto user = [](const std::string& text) {
        return R"({"type":"user","timestamp":"2026-12-17T10:00:00Z","message":{"content":)" + Json(text).dump() + "}}";
    };
    auto assistant = [](const std::string& id, const std::string& model) {
        return R"({"type":"assistant","message":{"id":")" + id + R"(","model":")" + model +
               R"(","content":[{"type":"text","text":"ok"}],"usage":{"input_tokens":10,"cache_read_input_tokens":5,"output_tokens":3}}})";
    };
    auto turns = replay(AgentProvider::claude,
                        {user("first"), assistant("m1", "opus"), assistant("m1", "opus"), assistant("m1", "<synthetic>"),
                         assistant("m2", "opus"),
                         R"({"type":"user","isSidechain":true,"message":{"content":"side"}})",
                         R"({"type":"file-history-snapshot","message":{"content":"snap"}})",
                         R"({"type":"user","isMeta":true,"message":{"content":"meta"}})",
                         user("[Request interrupted by user]"), user("second"), "not json", "[1]"});
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(turns[0].prompt, "first");
    EXPECT_EQ(turns[0].status, AgentTurn::Status::cancelled);
    EXPECT_EQ(turns[0].model, "opus");
    ASSERT_TRUE(turns[0].usage);
    EXPECT_EQ(turns[0].usage->turns, 2);
    EXPECT_EQ(turns[0].usage->inputTokens, 30);
    EXPECT_EQ(turns[0].usage->cachedInputTokens, 10);
    EXPECT_EQ(turns[1].prompt, "second");
}

TEST(SessionReplay, ReadsOnlyTheTailWithinTheLimits) {
    TempFolder temp;
    std::string content;
    for (int i = 1; i <= 61; ++i)
        content += codex(R"({"type":"user_message","message":"turn )" + std::to_string(i) + R"("})") + "\n" +
                   codex(R"({"type":"agent_message","message":"ok"})") + "\n";
    writeFile(temp / "log.jsonl", content);
    auto size = static_cast<std::int64_t>(content.size());

    auto whole = SessionTranscriptReader::read((temp / "log.jsonl").string(), AgentProvider::codex, size, 61);
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->omitsEarlierTurns);
    EXPECT_EQ(whole->turns.front().prompt, "turn 1") << "a log of exactly the byte limit is read from its first byte";

    auto limited = SessionTranscriptReader::read((temp / "log.jsonl").string(), AgentProvider::codex, size, 60);
    EXPECT_TRUE(limited->omitsEarlierTurns);
    ASSERT_EQ(limited->turns.size(), 60u);
    EXPECT_EQ(limited->turns.front().prompt, "turn 2");

    auto cut = SessionTranscriptReader::read((temp / "log.jsonl").string(), AgentProvider::codex, size - 1, 100);
    EXPECT_TRUE(cut->omitsEarlierTurns);
    for (const auto& turn : cut->turns) EXPECT_NE(turn.prompt, "turn 1") << "the cut first line is dropped";
    EXPECT_EQ(cut->size, size);

    std::filesystem::create_symlink(temp / "log.jsonl", temp / "link.jsonl");
    EXPECT_FALSE(SessionTranscriptReader::read((temp / "link.jsonl").string(), AgentProvider::codex));
    EXPECT_FALSE(SessionTranscriptReader::read((temp / "missing.jsonl").string(), AgentProvider::codex));
}

}  // namespace
}  // namespace vesk
