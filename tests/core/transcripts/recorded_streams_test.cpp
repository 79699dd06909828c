// Real output of both tools, line by line, through parser and reducer.
#include <functional>
#include <sstream>

#include "core/transcripts/stream_parser.h"
#include "core/transcripts/transcript_reducer.h"

#include "support/testing.h"

namespace vesk {
namespace {

using Items = std::vector<TranscriptItem>;

// Folds a recording the way a run does: undecodable lines are skipped.
Items replay(AgentProvider provider, const std::string& text) {
    AgentStreamParser parser(provider);
    Items items;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        auto line = json::parse(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (!line || !line->is_object()) continue;
        for (auto& event : parser.events(*line)) TranscriptReducer::apply(std::move(event), items, dateFromSecondsSince2001(1));
    }
    TranscriptReducer::apply(AgentStreamEvent::ended(true), items, dateFromSecondsSince2001(2));
    return items;
}

std::string recording(const std::string& name) { return testing::readFile(testing::fixture("agents/" + name)); }

TEST(RecordedStreams, ClaudeRunFoldsIntoMessagesAndMergedSteps) {
    Items items = replay(AgentProvider::claude, recording("claude-stream-json.jsonl"));
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"text:msg_fxla6st7tf:text0", "tool:toolu_1_1", "tool:toolu_0_2",
                                             "text:msg_rat0r9lx2kk:text0"}));
    EXPECT_EQ(items[0].assistantText()->text, "I will create the file.");
    const ToolCall& write = *items[1].toolCall();
    EXPECT_EQ(write.kind, ToolCall::Kind::fileChange);
    EXPECT_EQ(write.summary, "/home/dev/src/notes/hello.txt");
    EXPECT_EQ(write.files, (std::vector<ToolCall::FileTarget>{{"/home/dev/src/notes/hello.txt", "write"}}));
    EXPECT_EQ(write.status, ToolCall::Status::done);
    EXPECT_TRUE(write.resultPreview->starts_with("File created successfully"));
    EXPECT_TRUE(write.patches.empty());  // a created file reports no hunks
    const ToolCall& bash = *items[2].toolCall();
    EXPECT_EQ(bash.name, "Bash");
    EXPECT_EQ(bash.summary, "ls -la");
    EXPECT_TRUE(bash.resultPreview->ends_with("hello.txt"));
    EXPECT_EQ(bash.finishedAt, dateFromSecondsSince2001(1));
    EXPECT_EQ(items[3].assistantText()->text, "Done: created hello.txt.");
}

TEST(RecordedStreams, CodexRunFoldsIntoThinkingMessagesAndMergedSteps) {
    Items items = replay(AgentProvider::codex, recording("codex-exec-json.jsonl"));
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"thinking:item_0", "text:item_1", "tool:item_2", "tool:item_3",
                                             "tool:item_4", "text:item_5"}));
    const ToolCall& list = *items[2].toolCall();
    EXPECT_EQ(list.summary, "ls -la");
    EXPECT_EQ(list.inputPreview, "/bin/bash -lc 'ls -la'");
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.status, ToolCall::Status::done);
    EXPECT_TRUE(list.resultPreview->find(".codex") != std::string::npos);
    EXPECT_EQ(items[3].toolCall()->summary, "/home/dev/src/shop/hello.txt");
    EXPECT_EQ(items[3].toolCall()->files[0].change, "add");
    EXPECT_EQ(items[4].toolCall()->summary, "cat hello.txt && echo shell-write > shell.txt");
    EXPECT_EQ(items[4].toolCall()->resultPreview, "hello from the agent\n");
}

TEST(RecordedStreams, DamagedLinesAreSkippedWithoutLosingTheRest) {
    for (auto [provider, name] : {std::pair{AgentProvider::claude, "claude-stream-json.jsonl"},
                                  std::pair{AgentProvider::codex, "codex-exec-json.jsonl"}}) {
        std::string clean = recording(name);
        std::string damaged = "{\"type\": \"assistant\", \"message\": {\"content\": [\n[1, 2]\n\"text\"\n" + clean +
                              "{\"type\": \"item.completed\", \"item\": {\"type\": \"agent_mess";
        EXPECT_EQ(replay(provider, damaged), replay(provider, clean)) << name;
    }
}

// Calls `each` with a pointer to every value inside `value`, the value itself included.
void forEachValue(Json& value, const std::function<void(Json&)>& each) {
    each(value);
    if (value.is_object() || value.is_array()) {
        for (auto& child : value) forEachValue(child, each);
    }
}

TEST(RecordedStreams, ValuesOfTheWrongTypeNeverThrow) {
    const Json wrong[] = {nullptr, 0, 1.5, -1, "", "x", Json::array(), Json::array({1}), Json::object(), true};
    for (auto [provider, name] : {std::pair{AgentProvider::claude, "claude-stream-json.jsonl"},
                                  std::pair{AgentProvider::codex, "codex-exec-json.jsonl"}}) {
        std::istringstream lines(recording(name));
        std::string text;
        while (std::getline(lines, text)) {
            Json line = Json::parse(text);
            std::size_t count = 0;
            forEachValue(line, [&](Json&) { ++count; });
            for (std::size_t target = 1; target < count; ++target) {
                for (const Json& replacement : wrong) {
                    Json mutated = line;
                    std::size_t at = 0;
                    forEachValue(mutated, [&](Json& value) {
                        if (at++ == target) value = replacement;
                    });
                    AgentStreamParser parser(provider);
                    Items items{AssistantMessage{"msg_fxla6st7tf:text0", "x", true}};
                    EXPECT_NO_THROW({
                        for (auto& event : parser.events(mutated)) TranscriptReducer::apply(std::move(event), items);
                    }) << mutated.dump();
                }
            }
        }
    }
}

TEST(RecordedStreams, SessionLogsFoldThroughTheSameParsers) {
    Items claude = replay(AgentProvider::claude, recording("claude-session-log.jsonl"));
    ASSERT_EQ(claude.size(), 4u);
    EXPECT_EQ(claude[1].toolCall()->status, ToolCall::Status::done);
    EXPECT_EQ(claude[2].toolCall()->summary, "ls -la");
}

// A failed model call the tool retries shows as one notice, updated with each retry; what
// comes after it (the answer, or the end by error) follows it.
TEST(RecordedStreams, RetriedModelCallsShowAsOneNoticeThatFollowsTheRetries) {
    struct Case {
        AgentProvider provider;
        const char* name;
        std::vector<std::string> ids;
        std::string notice;
    };
    const Case cases[] = {
        // A refused sign-in is no retry: a live run ends at the first one.
        {AgentProvider::claude,
         "claude-api-retry-stream-json.jsonl",
         {"text:8c93e8fe-0ac0-4cc0-9696-8228b11341c4:text0"},
         ""},
        {AgentProvider::claude,
         "claude-offline-stream-json.jsonl",
         {"notice:retry0", "text:300fd6ae-6b2f-480c-ada2-eac0b1af2916:text0"},
         "Retrying: couldn’t reach the model service, attempt 10 of 10"},
        {AgentProvider::codex,
         "codex-reconnect-exec-json.jsonl",
         {"notice:retry0", "text:item_0"},
         "Retrying: stream disconnected before completion: upstream hiccup, reconnection 2 of 5"},
        {AgentProvider::codex, "codex-http400-exec-json.jsonl", {}, ""},
    };
    for (const auto& c : cases) {
        Items items = replay(c.provider, recording(c.name));
        std::vector<std::string> ids;
        for (const auto& item : items) ids.push_back(item.id());
        EXPECT_EQ(ids, c.ids) << c.name;
        if (!c.notice.empty() && !items.empty() && items[0].notice()) {
            EXPECT_EQ(items[0].notice()->text, c.notice) << c.name;
            EXPECT_TRUE(items[0].notice()->isRetry());
        }
    }
}

}  // namespace
}  // namespace vesk
