#include "core/transcripts/tool_descriptions.h"

#include <initializer_list>

#include "core/base/identifiers.h"
#include "core/transcripts/stored_json.h"
#include "core/transcripts/transcript_text.h"

namespace vesk {
namespace {

template <typename Names>
bool oneOf(std::string_view name, const Names& names) {
    for (auto candidate : names) {
        if (name == candidate) return true;
    }
    return false;
}

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return oneOf<std::initializer_list<std::string_view>>(name, names);
}

// The input's value under the first key that holds a non-empty string.
std::optional<std::string> firstText(const Json& input, std::initializer_list<std::string_view> keys) {
    for (auto key : keys) {
        const Json* value = json::member(input, key);
        if (value && value->is_string() && !value->get_ref<const std::string&>().empty()) {
            return value->get<std::string>();
        }
    }
    return std::nullopt;
}

// The member when it is a list whose elements are all objects; an empty list otherwise.
const Json& objectList(const Json& object, std::string_view key) {
    static const Json empty = Json::array();
    const Json& list = json::array(object, key);
    for (const Json& element : list) {
        if (!element.is_object()) return empty;
    }
    return list;
}

const std::string* stringMember(const Json& object, std::string_view key) {
    const Json* value = json::member(object, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

std::string countDone(std::size_t done, std::size_t total) {
    return std::to_string(done) + " of " + std::to_string(total) + " done";
}

void describeTodos(ToolCall& call, const Json& input) {
    const Json& todos = objectList(input, "todos");
    std::size_t done = 0, total = 0;
    std::string lines;
    for (const Json& todo : todos) {
        std::string status = json::string(todo, "status");
        if (status == "completed") ++done;
        if (total++) lines += '\n';
        lines += status == "completed" ? "[x]" : status == "in_progress" ? "[~]" : "[ ]";
        lines += ' ';
        lines += json::string(todo, "content");
    }
    call.summary = countDone(done, total);
    call.inputPreview = TranscriptText::clip(lines);
}

std::string mcpSummary(std::string_view name) {
    std::string_view rest = name.substr(5);
    std::size_t split = rest.find("__");
    if (split == std::string_view::npos) return std::string(rest);
    std::string summary(rest.substr(0, split));
    summary += " \u00b7 ";
    summary += rest.substr(split + 2);
    return summary;
}

ToolCall::Status codexStatus(const std::string* statusText, std::optional<std::int64_t> exitCode, bool completed) {
    if (statusText && (*statusText == "failed" || *statusText == "declined")) return ToolCall::Status::failed;
    if (exitCode && *exitCode != 0) return ToolCall::Status::failed;
    if (completed) return ToolCall::Status::done;
    if (statusText && *statusText == "completed") return ToolCall::Status::done;
    return ToolCall::Status::running;
}

std::optional<std::int64_t> integerMember(const Json& object, std::string_view key) {
    const Json* value = json::member(object, key);
    return value ? stored::wholeNumber(*value) : std::nullopt;
}

std::string codexCommand(const Json& item) {
    const Json* command = json::member(item, "command");
    if (!command) return {};
    if (command->is_string()) return command->get<std::string>();
    if (!command->is_array()) return {};
    std::vector<std::string> words;
    for (const Json& word : *command) {
        if (!word.is_string()) return {};
        words.push_back(word.get<std::string>());
    }
    return ShellCommand::display(words);
}

void describeCodexCommand(ToolCall& call, const Json& item, const std::string* statusText, bool completed) {
    std::string command = codexCommand(item);
    std::string output = json::string(item, "aggregated_output");
    call.kind = ToolCall::Kind::shell;
    call.summary = ShellCommand::display(std::string_view(command));
    call.inputPreview = TranscriptText::clip(command);
    call.exitCode = integerMember(item, "exit_code");
    call.status = codexStatus(statusText, call.exitCode, completed);
    if (completed || !output.empty()) call.resultPreview = TranscriptText::clip(output);
}

void describeCodexFileChange(ToolCall& call, const Json& item, const std::string* statusText, bool completed) {
    call.kind = ToolCall::Kind::fileChange;
    for (const Json& change : objectList(item, "changes")) {
        const std::string* path = stringMember(change, "path");
        if (!path) continue;
        call.files.push_back({*path, json::optionalString(change, "kind")});
    }
    call.summary = ToolDescriptions::fileSummary(call.files);
    call.status = codexStatus(statusText, std::nullopt, completed);
}

void describeCodexMcp(ToolCall& call, const Json& item, const std::string* statusText, bool completed) {
    std::string server = json::string(item, "server");
    std::string tool = json::string(item, "tool", "tool");
    call.kind = ToolCall::Kind::mcp;
    call.name = "mcp__" + server + "__" + tool;
    call.summary = server.empty() ? tool : server + " \u00b7 " + tool;
    call.inputPreview = TranscriptText::clip(TranscriptText::json(json::member(item, "arguments")));
    const Json* error = json::member(item, "error");
    bool failed = error && error->is_object();
    call.status = failed ? ToolCall::Status::failed : codexStatus(statusText, std::nullopt, completed);
    std::optional<std::string> result;
    if (failed && stringMember(*error, "message")) {
        result = *stringMember(*error, "message");
    } else if (const Json* content = json::member(json::object(item, "result"), "content")) {
        result = TranscriptText::toolResult(content);
    }
    if (result) call.resultPreview = TranscriptText::clip(*result);
}

void describeCodexTodos(ToolCall& call, const Json& item, bool completed) {
    call.kind = ToolCall::Kind::todo;
    std::size_t done = 0, total = 0;
    std::string lines;
    for (const Json& entry : objectList(item, "items")) {
        bool finished = json::boolean(entry, "completed");
        if (finished) ++done;
        if (total++) lines += '\n';
        lines += finished ? "[x] " : "[ ] ";
        lines += json::string(entry, "text");
    }
    call.summary = countDone(done, total);
    call.status = completed ? ToolCall::Status::done : ToolCall::Status::running;
    call.resultPreview = TranscriptText::clip(lines);
}

}  // namespace

ToolCall ToolDescriptions::claude(std::string id, std::string name, const Json& input) {
    ToolCall call;
    call.id = std::move(id);
    call.name = std::move(name);
    call.summary = call.name;
    // The question tool's input is read back for its questions, so it keeps its whole JSON.
    bool asks = call.name == "AskUserQuestion";
    call.inputPreview = TranscriptText::clip(TranscriptText::json(input),
                                             asks ? TranscriptText::questionLimit : TranscriptText::previewLimit);
    const std::string& tool = call.name;
    if (oneOf(tool, shellTools)) {
        call.kind = ToolCall::Kind::shell;
        auto command = firstText(input, {"command"});
        call.summary = command ? *command : firstText(input, {"description"}).value_or(tool);
        if (command) call.inputPreview = TranscriptText::clip(*command);
    } else if (oneOf(tool, fileTools)) {
        call.kind = ToolCall::Kind::fileChange;
        if (auto path = firstText(input, {"file_path", "notebook_path"})) {
            call.summary = *path;
            call.files.push_back({*path, tool == "Write" ? "write" : "update"});
        }
    } else if (oneOf(tool, {"Read", "LS"})) {
        call.kind = ToolCall::Kind::read;
        call.summary = firstText(input, {"file_path", "path"}).value_or(tool);
    } else if (oneOf(tool, {"Glob", "Grep"})) {
        call.kind = ToolCall::Kind::search;
        call.summary = firstText(input, {"pattern"}).value_or("");
        if (auto place = firstText(input, {"path", "glob"})) call.summary += " in " + *place;
    } else if (oneOf(tool, {"WebFetch", "WebSearch"})) {
        call.kind = ToolCall::Kind::web;
        call.summary = firstText(input, {"url", "query"}).value_or(tool);
    } else if (tool == "TodoWrite") {
        call.kind = ToolCall::Kind::todo;
        describeTodos(call, input);
    } else if (oneOf(tool, {"Task", "Agent"})) {
        call.kind = ToolCall::Kind::agent;
        call.summary = firstText(input, {"description", "subagent_type"}).value_or(tool);
    } else if (tool.starts_with("mcp__")) {
        call.kind = ToolCall::Kind::mcp;
        call.summary = mcpSummary(tool);
    }
    return call;
}

ToolCall ToolDescriptions::claudeResult(const Json& block, const Json* result) {
    ToolCall call;
    const std::string* id = stringMember(block, "tool_use_id");
    call.id = id ? *id : newUUID();
    const Json* isError = json::member(block, "is_error");
    call.status = isError && isError->is_boolean() && isError->get<bool>() ? ToolCall::Status::failed
                                                                            : ToolCall::Status::done;
    std::string output = TranscriptText::toolResult(json::member(block, "content"));
    if (call.status == ToolCall::Status::failed) output = TranscriptText::failureReason(output);
    call.resultPreview = TranscriptText::clip(output);
    if (result && result->is_object()) {
        const std::string* filePath = stringMember(*result, "filePath");
        const Json& hunks = objectList(*result, "structuredPatch");
        if (filePath) {
            if (auto patch = FilePatch::structured(*filePath, hunks)) call.patches.push_back(std::move(*patch));
        }
    }
    return call;
}

std::optional<ToolCall> ToolDescriptions::codex(const Json& item, bool completed) {
    const std::string* type = stringMember(item, "type");
    if (!type || oneOf(*type, {"agent_message", "reasoning", "error", "user_message"})) return std::nullopt;
    ToolCall call;
    const std::string* id = stringMember(item, "id");
    call.id = id ? *id : newUUID();
    call.name = *type;
    const std::string* statusText = stringMember(item, "status");
    if (*type == "command_execution") {
        describeCodexCommand(call, item, statusText, completed);
    } else if (*type == "file_change") {
        describeCodexFileChange(call, item, statusText, completed);
    } else if (*type == "mcp_tool_call") {
        describeCodexMcp(call, item, statusText, completed);
    } else if (*type == "web_search") {
        call.kind = ToolCall::Kind::web;
        call.summary = json::string(item, "query", "Web search");
        call.status = codexStatus(statusText, std::nullopt, completed);
    } else if (*type == "todo_list") {
        describeCodexTodos(call, item, completed);
    } else {
        call.kind = ToolCall::Kind::other;
        call.summary = *type;
        for (char& c : call.summary) {
            if (c == '_') c = ' ';
        }
        call.status = codexStatus(statusText, std::nullopt, completed);
    }
    return call;
}

std::string ToolDescriptions::fileSummary(const std::vector<ToolCall::FileTarget>& files) {
    if (files.empty()) return "File changes";
    if (files.size() == 1) return files.front().path;
    return files.front().path + " and " + std::to_string(files.size() - 1) + " more";
}

}  // namespace vesk
