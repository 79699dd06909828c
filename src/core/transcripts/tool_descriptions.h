#pragma once
// Turns either tool's report of a tool call into a ToolCall.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"
#include "core/transcripts/transcript_item.h"

namespace vesk {

struct ToolDescriptions {
    // claude tools shown as shell commands and as file changes.
    static constexpr std::array<std::string_view, 5> shellTools{"Bash", "BashOutput", "KillShell", "KillBash", "PowerShell"};
    static constexpr std::array<std::string_view, 4> fileTools{"Edit", "MultiEdit", "Write", "NotebookEdit"};

    // The call a claude "tool_use" block starts.
    static ToolCall claude(std::string id, std::string name, const Json& input);
    // The later sighting a claude "tool_result" block gives; `result` is the line's tool-use
    // result when the line holds exactly one tool result, else nullptr.
    static ToolCall claudeResult(const Json& block, const Json* result);
    // The call a codex item describes; nothing for messages, reasoning, errors and user messages.
    static std::optional<ToolCall> codex(const Json& item, bool completed);

    // "File changes", the one path, or the first path and " and N more".
    static std::string fileSummary(const std::vector<ToolCall::FileTarget>& files);
};

}  // namespace vesk
