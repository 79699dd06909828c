#pragma once
// The request that starts one invocation of an agent tool.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/agents/agent_usage.h"
#include "core/records/agent_types.h"

namespace vesk {

class AgentRun;

struct AgentRequest {
    AgentProvider provider = AgentProvider::codex;
    std::string prompt;
    std::filesystem::path workingDirectory;
    std::optional<std::string> sessionID;  // the tool's own session to resume; a UUID
    AgentAccess access = AgentAccess::readOnly;
    std::optional<std::string> outputSchema;  // JSON schema the final answer must follow
    bool ephemeral = false;
    std::vector<std::string> additionalArguments;
    std::string additionalInstructions;
    std::function<void()> onFinish;  // once, whatever the outcome, also when starting fails
    AgentProfile profile = AgentProfile::task;
    std::optional<std::string> model;
    std::optional<std::string> effort;
    std::optional<std::string> notice;
    std::optional<bool> pageConversation;  // absent: decided from the folder
    bool anywhere = false;                 // runs in the catch-all folder
    std::function<void(const std::shared_ptr<AgentRun>&)> onComplete;  // once, last
    std::function<void(std::int32_t pid)> onLaunch;
    std::vector<std::filesystem::path> images;  // PNG pictures sent with the prompt
    // What the resumed session had used before this run: codex reports the session's running total.
    AgentUsage priorSessionUsage;
    // Read-only inside claude's sandbox besides the working folder: the helpers it starts and their sockets.
    std::vector<std::filesystem::path> sandboxShared;
    // The run's own temporary folder, writable in either sandbox; the runtime makes it at the start.
    std::optional<std::filesystem::path> temporaryFolder;
};

}  // namespace vesk
