#pragma once
// How one tool call reads as a step: its verb, target, the command it ran and its output lines.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/agent_types.h"
#include "core/transcripts/transcript_item.h"

namespace vesk {

struct ToolStep {
    // Calls of the browser's own tool server.
    static bool isBrowserCall(const ToolCall& call);
    static std::string verb(const ToolCall& call);
    static std::string target(const ToolCall& call, const std::optional<std::string>& folder);
    static std::string shortTarget(const ToolCall& call);
    // "a command", the first word, or two words for package managers and the like.
    static std::string commandName(std::string_view command);
    // The string argument `key` of the call's JSON input.
    static std::optional<std::string> argument(std::string_view key, const ToolCall& call);
    // The path relative to the folder, else with "~" for the home folder.
    static std::string relative(const std::string& path, const std::optional<std::string>& folder);
    // The first or last `lines` non-blank lines.
    static std::vector<std::string> head(const std::optional<std::string>& text, std::size_t lines);
    static std::vector<std::string> tail(const std::optional<std::string>& text, std::size_t lines);
    // The symbol name of a step.
    static std::string symbol(const ToolCall& call);
    // Why a failed step found no file it named outside the task's `folder` but in `home`: the
    // task's confinement hides the rest of the home folder. None for any other step.
    static std::optional<std::string> hiddenRead(const ToolCall& call, const std::string& folder,
                                                 const std::string& home, AgentAccess access);
};

// The host of an address, when it parses and names one.
std::optional<std::string> urlHost(const std::string& address);

}  // namespace vesk
