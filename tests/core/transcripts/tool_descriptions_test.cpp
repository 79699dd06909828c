#include "core/transcripts/tool_descriptions.h"

#include "support/testing.h"

namespace vesk {
namespace {

using Kind = ToolCall::Kind;
using Status = ToolCall::Status;

TEST(ToolDescriptions, ClaudeToolsBySummaryAndKind) {
    struct Case {
        std::string name;
        const char* input;
        Kind kind;
        std::string summary;
    } cases[] = {
        {"Bash", R"({"command": "bash -lc 'ls'", "description": "List"})", Kind::shell, "bash -lc 'ls'"},
        {"Bash", R"({"description": "List files"})", Kind::shell, "List files"},
        {"KillShell", R"({"command": ""})", Kind::shell, "KillShell"},
        {"Write", R"({"file_path": "/p/a.txt"})", Kind::fileChange, "/p/a.txt"},
        {"NotebookEdit", R"({"file_path": 3, "notebook_path": "n.ipynb"})", Kind::fileChange, "n.ipynb"},
        {"Write", R"({})", Kind::fileChange, "Write"},
        {"Read", R"({"path": "src"})", Kind::read, "src"},
        {"Grep", R"({"pattern": "TODO", "path": "src", "glob": "*.h"})", Kind::search, "TODO in src"},
        {"Grep", R"({"pattern": "TODO", "glob": "*.h"})", Kind::search, "TODO in *.h"},
        {"Glob", R"({"pattern": "*.h"})", Kind::search, "*.h"},
        {"Grep", R"({})", Kind::search, ""},
        {"WebSearch", R"({"query": "weather"})", Kind::web, "weather"},
        {"WebFetch", R"({})", Kind::web, "WebFetch"},
        {"TodoWrite", R"({})", Kind::todo, "0 of 0 done"},
        {"TodoWrite", R"({"todos": [{"status": "completed"}, "not an object"]})", Kind::todo, "0 of 0 done"},
        {"Task", R"({"subagent_type": "Explore"})", Kind::agent, "Explore"},
        {"mcp__browser__open_tab", R"({})", Kind::mcp, "browser \u00b7 open_tab"},
        {"mcp__browser__tab__list", R"({})", Kind::mcp, "browser \u00b7 tab__list"},
        {"mcp__solo", R"({})", Kind::mcp, "solo"},
        {"Frobnicate", R"({"x": 1})", Kind::other, "Frobnicate"},
    };
    for (const auto& c : cases) {
        ToolCall call = ToolDescriptions::claude("id", c.name, Json::parse(c.input));
        EXPECT_EQ(call.kind, c.kind) << c.name << c.input;
        EXPECT_EQ(call.summary, c.summary) << c.name << c.input;
        EXPECT_EQ(call.name, c.name);
        EXPECT_EQ(call.status, Status::running);
        EXPECT_FALSE(call.startedAt);
    }
}

TEST(ToolDescriptions, ClaudeInputsPreviewsAndFiles) {
    auto bash = ToolDescriptions::claude("b", "Bash", Json::parse(R"({"command": "ls -la"})"));
    EXPECT_EQ(bash.inputPreview, "ls -la");
    auto described = ToolDescriptions::claude("b", "Bash", Json::parse(R"({"description": "x/y"})"));
    EXPECT_EQ(described.inputPreview, R"({"description":"x/y"})");
    auto write = ToolDescriptions::claude("w", "Write", Json::parse(R"({"file_path": "a"})"));
    EXPECT_EQ(write.files, (std::vector<ToolCall::FileTarget>{{"a", "write"}}));
    auto edit = ToolDescriptions::claude("e", "MultiEdit", Json::parse(R"({"file_path": "a"})"));
    EXPECT_EQ(edit.files, (std::vector<ToolCall::FileTarget>{{"a", "update"}}));
    auto todos = ToolDescriptions::claude("t", "TodoWrite", Json::parse(R"({"todos": [
        {"content": "plan", "status": "completed"}, {"content": "build", "status": "in_progress"},
        {"content": "ship", "status": "pending"}, {"status": "completed"}]})"));
    EXPECT_EQ(todos.summary, "2 of 4 done");
    EXPECT_EQ(todos.inputPreview, "[x] plan\n[~] build\n[ ] ship\n[x] ");
    auto empty = ToolDescriptions::claude("t", "TodoWrite", Json::object());
    EXPECT_EQ(empty.inputPreview, "");
}

TEST(ToolDescriptions, TheQuestionToolKeepsItsWholeInput) {
    Json input = {{"questions", Json::array()}};
    for (int i = 0; i < 4; ++i)
        input["questions"].push_back({{"question", std::string(900, 'q')}, {"options", {std::string(300, 'o'), "No"}}});
    auto asked = ToolDescriptions::claude("q", "AskUserQuestion", input);
    EXPECT_EQ(Json::parse(asked.inputPreview), input) << "a question's input is read back whole";
    auto other = ToolDescriptions::claude("o", "SomeTool", input);
    EXPECT_LT(other.inputPreview.size(), 2100u) << "other tools keep a preview";
}

TEST(ToolDescriptions, ClaudeResults) {
    auto block = Json::parse(R"({"tool_use_id": "toolu_1", "is_error": true, "content": [{"type": "text", "text": "denied"}]})");
    auto failed = ToolDescriptions::claudeResult(block, nullptr);
    EXPECT_EQ(failed.id, "toolu_1");
    EXPECT_EQ(failed.status, Status::failed);
    EXPECT_EQ(failed.resultPreview, "denied");
    EXPECT_EQ(failed.name, "");
    EXPECT_EQ(failed.kind, Kind::other);

    auto refused = Json::parse(R"({"tool_use_id": "t2", "is_error": true,
        "content": "<tool_use_error>Error: No such tool available: Write</tool_use_error>"})");
    EXPECT_EQ(ToolDescriptions::claudeResult(refused, nullptr).resultPreview, "Error: No such tool available: Write")
        << "the reason without its markup";
    auto output = Json::parse(R"({"tool_use_id": "t3", "content": "<tool_use_error>kept</tool_use_error>"})");
    EXPECT_EQ(ToolDescriptions::claudeResult(output, nullptr).resultPreview, "<tool_use_error>kept</tool_use_error>")
        << "a successful tool's output is its own";

    auto edit = Json::parse(R"({"filePath": "/p/a.txt", "structuredPatch": [
        {"oldStart": 1, "oldLines": 1, "newStart": 1, "newLines": 1, "lines": ["-a", "+b"]}]})");
    auto done = ToolDescriptions::claudeResult(Json::parse(R"({"tool_use_id": "t", "is_error": "yes"})"), &edit);
    EXPECT_EQ(done.status, Status::done);
    EXPECT_EQ(done.resultPreview, "");
    ASSERT_EQ(done.patches.size(), 1u);
    EXPECT_EQ(done.patches[0].filePath, "/p/a.txt");
    EXPECT_EQ(done.patches[0].additions, 1);

    auto noPatch = Json::parse(R"({"filePath": "/p/a.txt"})");
    EXPECT_TRUE(ToolDescriptions::claudeResult(block, &noPatch).patches.empty());
    auto anonymous = ToolDescriptions::claudeResult(Json::object(), nullptr);
    EXPECT_EQ(anonymous.id.size(), 36u);
}

TEST(ToolDescriptions, CodexItems) {
    struct Case {
        const char* item;
        bool completed;
        Kind kind;
        std::string name;
        std::string summary;
        Status status;
        std::optional<std::string> result;
    } cases[] = {
        {R"({"type": "command_execution", "command": "/bin/bash -lc 'false'", "exit_code": 1, "status": "completed"})",
         true, Kind::shell, "command_execution", "false", Status::failed, ""},
        {R"({"type": "command_execution", "command": "ls", "status": "declined"})", true, Kind::shell,
         "command_execution", "ls", Status::failed, ""},
        {R"({"type": "command_execution", "command": ["/bin/zsh", "-lc", "ls"]})", false, Kind::shell,
         "command_execution", "ls", Status::running, std::nullopt},
        {R"({"type": "command_execution", "command": "ls", "aggregated_output": "a\n"})", false, Kind::shell,
         "command_execution", "ls", Status::running, "a\n"},
        {R"({"type": "command_execution", "command": "ls"})", true, Kind::shell, "command_execution", "ls",
         Status::done, ""},
        {R"({"type": "file_change", "changes": [{"path": "a", "kind": "add"}, {"kind": "delete"}, {"path": "b"}], "status": "completed"})",
         false, Kind::fileChange, "file_change", "a and 1 more", Status::done, std::nullopt},
        {R"({"type": "mcp_tool_call", "server": "browser", "tool": "open", "error": {}, "result": {"content": [{"text": "partial"}]}})",
         true, Kind::mcp, "mcp__browser__open", "browser \u00b7 open", Status::failed, "partial"},
        {R"({"type": "mcp_tool_call", "error": {"message": "boom"}})", false, Kind::mcp, "mcp____tool", "tool",
         Status::failed, "boom"},
        {R"({"type": "web_search", "query": "weather"})", false, Kind::web, "web_search", "weather", Status::running,
         std::nullopt},
        {R"({"type": "web_search"})", true, Kind::web, "web_search", "Web search", Status::done, std::nullopt},
        {R"({"type": "todo_list", "items": [{"text": "a", "completed": true}], "status": "completed"})", false,
         Kind::todo, "todo_list", "1 of 1 done", Status::running, "[x] a"},
        {R"({"type": "todo_list", "items": [{"text": "a", "completed": true}, {"completed": "yes"}]})", true,
         Kind::todo, "todo_list", "1 of 2 done", Status::done, "[x] a\n[ ] "},
        {R"({"type": "image_generation_call", "status": "failed"})", false, Kind::other, "image_generation_call",
         "image generation call", Status::failed, std::nullopt},
    };
    for (const auto& c : cases) {
        auto call = ToolDescriptions::codex(Json::parse(c.item), c.completed);
        ASSERT_TRUE(call) << c.item;
        EXPECT_EQ(call->kind, c.kind) << c.item;
        EXPECT_EQ(call->name, c.name) << c.item;
        EXPECT_EQ(call->summary, c.summary) << c.item;
        EXPECT_EQ(call->status, c.status) << c.item;
        EXPECT_EQ(call->resultPreview, c.result) << c.item;
    }
    auto command = ToolDescriptions::codex(Json::parse(R"({"id": "item_2", "type": "command_execution", "command": "ls", "exit_code": 0})"), true);
    EXPECT_EQ(command->id, "item_2");
    EXPECT_EQ(command->exitCode, 0);
    auto files = ToolDescriptions::codex(Json::parse(R"({"type": "file_change", "changes": [{"path": "a", "kind": "add"}, {"path": "b"}]})"), false);
    EXPECT_EQ(files->files, (std::vector<ToolCall::FileTarget>{{"a", "add"}, {"b", std::nullopt}}));
    for (const char* notACall : {R"({"type": "agent_message"})", R"({"type": "reasoning"})", R"({"type": "error"})",
                                 R"({"type": "user_message"})", R"({"id": "x"})", R"({"type": 3})", "[]"}) {
        EXPECT_FALSE(ToolDescriptions::codex(Json::parse(notACall), true)) << notACall;
    }
}

}  // namespace
}  // namespace vesk
