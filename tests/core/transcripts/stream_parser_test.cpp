#include "core/transcripts/stream_parser.h"

#include "support/testing.h"

namespace vesk {
namespace {

using Event = AgentStreamEvent;

std::vector<Event> feed(AgentStreamParser& parser, std::initializer_list<const char*> lines) {
    std::vector<Event> out;
    for (const char* line : lines) {
        for (auto& event : parser.events(Json::parse(line))) out.push_back(std::move(event));
    }
    return out;
}

// The block ids of the text and thinking events, in order.
std::vector<std::string> blockIDs(const std::vector<Event>& events) {
    std::vector<std::string> ids;
    for (const auto& event : events) {
        if (auto* text = std::get_if<Event::Text>(&event.value)) ids.push_back("text " + text->id);
        if (auto* thinking = std::get_if<Event::Thinking>(&event.value)) ids.push_back("thinking " + thinking->id);
    }
    return ids;
}

constexpr const char* kStart = R"({"type": "stream_event", "event": {"type": "message_start", "message": {"id": "msg_1"}}})";

TEST(ClaudeStream, CompletedBlocksTakeTheIdsOfTheirStreamedForms) {
    AgentStreamParser parser(AgentProvider::claude);
    auto events = feed(parser, {
        kStart,
        R"({"type": "stream_event", "event": {"type": "content_block_start", "index": 0, "content_block": {"type": "thinking"}}})",
        R"({"type": "stream_event", "event": {"type": "content_block_delta", "index": 0, "delta": {"type": "thinking_delta", "thinking": "Hm"}}})",
        R"({"type": "stream_event", "event": {"type": "content_block_start", "index": 1, "content_block": {"type": "text"}}})",
        R"({"type": "stream_event", "event": {"type": "content_block_delta", "index": 1, "delta": {"type": "text_delta", "text": "Hel"}}})",
        R"({"type": "stream_event", "event": {"type": "content_block_delta", "index": 1, "delta": {"type": "text_delta", "text": ""}}})",
        R"({"type": "assistant", "message": {"id": "msg_1", "content": [{"type": "thinking", "thinking": "Hmm"}, {"type": "text", "text": "Hello"}]}})",
    });
    EXPECT_EQ(blockIDs(events), (std::vector<std::string>{"thinking msg_1:0", "text msg_1:1", "text msg_1:1",
                                                          "thinking msg_1:0", "text msg_1:1"}));
    EXPECT_EQ(events[1], Event::text("msg_1:1", "Hel", true));
    EXPECT_EQ(events.back(), Event::text("msg_1:1", "Hello", false));
}

TEST(ClaudeStream, BlockIdsBeyondTheStreamedOnes) {
    struct Case {
        const char* what;
        std::vector<const char*> lines;
        std::vector<std::string> ids;
    } cases[] = {
        {"never streamed",
         {R"({"type": "assistant", "message": {"id": "msg_2", "content": [{"type": "text", "text": "a"}, {"type": "text", "text": "b"}]}})"},
         {"text msg_2:text0", "text msg_2:text1"}},
        {"streamed at 1 and 3, completed with three",
         {kStart,
          R"({"type": "stream_event", "event": {"type": "content_block_delta", "index": 1, "delta": {"type": "text_delta", "text": "a"}}})",
          R"({"type": "stream_event", "event": {"type": "content_block_delta", "index": 3, "delta": {"type": "text_delta", "text": "b"}}})",
          R"({"type": "assistant", "message": {"id": "msg_1", "content": [{"type": "text", "text": "a"}, {"type": "text", "text": "b"}, {"type": "text", "text": "c"}]}})"},
         {"text msg_1:1", "text msg_1:3", "text msg_1:1", "text msg_1:3", "text msg_1:text2"}},
        {"an empty thinking block uses up an id",
         {kStart,
          R"({"type": "stream_event", "event": {"type": "content_block_start", "index": 0, "content_block": {"type": "thinking"}}})",
          R"({"type": "stream_event", "event": {"type": "content_block_start", "index": 2, "content_block": {"type": "thinking"}}})",
          R"({"type": "assistant", "message": {"content": [{"type": "thinking", "thinking": ""}, {"type": "thinking", "thinking": "b"}]}})"},
         {"thinking msg_1:2"}},
        {"made-up message ids are not kept",
         {R"({"type": "assistant", "message": {"content": [{"type": "text", "text": "a"}]}})",
          R"({"type": "assistant", "message": {"content": [{"type": "text", "text": "b"}]}})"},
         {"text m1:text0", "text m2:text0"}},
        {"a delta without a start registers its block; other deltas nothing",
         {R"({"type": "stream_event", "event": {"type": "content_block_delta", "index": "x", "delta": {"type": "text_delta", "text": "a"}}})",
          R"({"type": "stream_event", "event": {"type": "content_block_delta", "index": 4, "delta": {"type": "input_json_delta", "partial_json": "{"}}})",
          R"({"type": "assistant", "message": {"content": [{"type": "text", "text": "a"}, {"type": "text", "text": "b"}]}})"},
         {"text m1:0", "text m1:0", "text m1:text1"}},
        {"a start without a message id",
         {R"({"type": "stream_event", "event": {"type": "message_start", "message": {}}})",
          R"({"type": "stream_event", "event": {"type": "content_block_delta", "index": 0, "delta": {"type": "text_delta", "text": "a"}}})"},
         {"text m1:0"}},
    };
    for (const auto& c : cases) {
        AgentStreamParser parser(AgentProvider::claude);
        std::vector<Event> events;
        for (const char* line : c.lines) {
            for (auto& event : parser.events(Json::parse(line))) events.push_back(std::move(event));
        }
        EXPECT_EQ(blockIDs(events), c.ids) << c.what;
    }
}

TEST(ClaudeStream, ToolUsesResultsAndFinalText) {
    AgentStreamParser parser(AgentProvider::claude);
    auto events = feed(parser, {
        R"({"type": "assistant", "message": {"id": "m", "content": [{"type": "tool_use", "id": "t1", "name": "Write", "input": {"file_path": "a"}}, {"type": "tool_use"}]}})",
        R"({"type": "user", "message": {"content": [{"type": "tool_result", "tool_use_id": "t1", "content": "ok"}]},
            "tool_use_result": {"filePath": "a", "structuredPatch": [{"lines": ["+x"]}]}, "toolUseResult": {"filePath": "b", "structuredPatch": [{"lines": ["+y"]}]}})",
        R"({"type": "user", "message": {"content": [{"type": "tool_result", "tool_use_id": "t2"}, {"type": "tool_result", "tool_use_id": "t3"}]},
            "tool_use_result": {"filePath": "a", "structuredPatch": [{"lines": ["+x"]}]}})",
        R"({"type": "user", "message": {"content": "a plain prompt"}})",
        R"({"type": "result", "is_error": true, "result": "failed"})",
        R"({"type": "result", "result": "Done."})",
    });
    ASSERT_EQ(events.size(), 6u);
    auto call = [&](std::size_t i) { return std::get<Event::Tool>(events[i].value).call; };
    EXPECT_EQ(call(0).name, "Write");
    EXPECT_EQ(call(1).name, "tool");
    EXPECT_EQ(call(1).id.size(), 36u);
    EXPECT_EQ(call(2).id, "t1");
    ASSERT_EQ(call(2).patches.size(), 1u);
    EXPECT_EQ(call(2).patches[0].filePath, "a");
    EXPECT_TRUE(call(3).patches.empty());
    EXPECT_TRUE(call(4).patches.empty());
    EXPECT_EQ(events[5], Event::finalText("Done."));
}

TEST(ClaudeStream, AnUnknownRetryReasonIsOneCleanLineOfBoundedLength) {
    auto notice = [](const std::string& error) {
        AgentStreamParser parser(AgentProvider::claude);
        Json line{{"type", "system"}, {"subtype", "api_retry"}, {"attempt", 1}, {"max_retries", 3}, {"error", error}};
        auto events = parser.events(line);
        auto* note = events.size() == 1 ? std::get_if<Event::Notice>(&events[0].value) : nullptr;
        return note ? note->text : std::string("no notice");
    };
    EXPECT_EQ(notice(std::string("bad\0gate\x1b[31m\r\nway_\xC3", 20)),
              "Retrying: bad gate [31m way \uFFFD, attempt 1 of 3");
    const std::string shown = notice(std::string(5000, 'x'));
    EXPECT_EQ(shown, "Retrying: " + std::string(159, 'x') + "\u2026, attempt 1 of 3");
}

TEST(AgentStream, OddLinesGiveNoEventsAndNeverThrow) {
    const char* lines[] = {
        "{}", "[]", "3", "null", R"({"type": 3})", R"({"type": "system", "subtype": "init"})",
        R"({"type": "stream_event", "event": []})", R"({"type": "stream_event", "event": {"type": "content_block_delta"}})",
        R"({"type": "stream_event", "event": {"type": "content_block_delta", "delta": {"type": "text_delta", "text": 5}}})",
        R"({"type": "stream_event", "event": {"type": "message_start", "message": "x"}})",
        R"({"type": "assistant"})", R"({"type": "assistant", "message": {"content": [1, {"type": "text"}]}})",
        R"({"type": "assistant", "message": {"content": {"type": "text", "text": "a"}}})",
        R"({"type": "user", "message": {"content": [{"type": "tool_result", "content": {"deep": [1, 2]}}, null]}})",
        R"({"type": "result", "result": ["a"]})",
        R"({"type": "item.completed", "item": []})", R"({"type": "item.completed", "item": {"id": "x"}})",
        R"({"type": "item.started", "item": {"type": "agent_message", "text": 3}})",
        R"({"type": "item.completed", "item": {"type": "agent_message", "text": ""}})",
        R"({"type": "turn.completed", "usage": {}})", R"({"type": "thread.started", "thread_id": "t"})",
    };
    for (AgentProvider provider : allAgentProviders) {
        AgentStreamParser parser(provider);
        for (const char* line : lines) {
            std::vector<Event> events;
            EXPECT_NO_THROW(events = parser.events(Json::parse(line))) << line;
            EXPECT_TRUE(events.empty()) << rawValue(provider) << ": " << line;
        }
    }
}

// codex counts the reconnections of one model call and starts again at 1 for the next; while it
// waits for the network it gives no count. The notice counts the run's reconnections.
TEST(CodexStream, TheRetryNoticeCountsTheRunsReconnections) {
    const std::string hiccup = "Retrying: stream disconnected before completion: upstream hiccup, reconnection ";
    const std::string network = "Retrying: Connection failed: error sending request, reconnection ";
    const std::pair<const char*, std::string> lines[] = {
        {"Reconnecting... 1/5 (stream disconnected before completion: upstream hiccup)", hiccup + "1 of 5"},
        {"Reconnecting... 2/5 (stream disconnected before completion: upstream hiccup)", hiccup + "2 of 5"},
        {"Reconnecting... 1/5 (stream disconnected before completion: upstream hiccup)", hiccup + "3"},
        {"Reconnecting... waiting for network (Connection failed: error sending request)", network + "4"},
        {"Reconnecting... waiting for network (Connection failed: error sending request)", network + "5"},
    };
    AgentStreamParser parser(AgentProvider::codex);
    for (const auto& [message, notice] : lines) {
        auto events = parser.events(Json{{"type", "error"}, {"message", message}});
        ASSERT_EQ(events.size(), 1u) << message;
        EXPECT_EQ(events[0], Event::retrying(notice)) << message;
    }
    EXPECT_TRUE(parser.events(Json{{"type", "error"}, {"message", "stream disconnected"}}).empty()) << "not a retry";
    EXPECT_EQ(AgentStreamParser(AgentProvider::codex).events(Json{{"type", "error"}, {"message", lines[2].first}}),
              std::vector<Event>{Event::retrying(hiccup + "1 of 5")})
        << "each run counts its own";
}

TEST(CodexStream, ItemsMapToTextThinkingAndTools) {
    struct Case {
        const char* line;
        std::optional<Event> event;
    } cases[] = {
        {R"({"type": "item.started", "item": {"id": "i1", "type": "agent_message", "text": "Hi"}})", Event::text("i1", "Hi", false)},
        {R"({"type": "item.completed", "item": {"type": "agent_message", "text": "Hi"}})", Event::text("item", "Hi", false)},
        {R"({"type": "item.updated", "item": {"id": 7, "type": "reasoning", "text": "Think"}})", Event::thinking("item", "Think", false)},
        {R"({"type": "turn.started", "item": {"type": "agent_message", "text": "Hi"}})", std::nullopt},
    };
    for (const auto& c : cases) {
        auto events = AgentStreamParser::codexEvents(Json::parse(c.line), json::string(Json::parse(c.line), "type"));
        if (!c.event) {
            EXPECT_TRUE(events.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(events.size(), 1u) << c.line;
        EXPECT_EQ(events[0], *c.event) << c.line;
    }
    AgentStreamParser parser(AgentProvider::codex);
    auto started = parser.events(Json::parse(R"({"type": "item.started", "item": {"id": "c", "type": "command_execution", "command": "ls"}})"));
    auto completed = parser.events(Json::parse(R"({"type": "item.completed", "item": {"id": "c", "type": "command_execution", "command": "ls"}})"));
    ASSERT_EQ(started.size(), 1u);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(std::get<Event::Tool>(started[0].value).call.status, ToolCall::Status::running);
    EXPECT_EQ(std::get<Event::Tool>(completed[0].value).call.status, ToolCall::Status::done);
    EXPECT_EQ(std::get<Event::Tool>(completed[0].value).call.id, "c");
}

}  // namespace
}  // namespace vesk
