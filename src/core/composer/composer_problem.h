#pragma once
// Why a task cannot go as it is: the agent is missing or not ready, none is connected, the router
// or the network is out of reach, or the folder cannot be a project; with the sentence the note
// shows and the title of its button.

#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/agents/agent_provider_status.h"
#include "core/agents/agent_runtime.h"
#include "core/records/agent_types.h"

namespace vesk {

struct ComposerProblem {
    // projectRefused: the destination's folder cannot be a project; `statusMessage` says why.
    enum class Kind {
        agentMissing,
        agentNotReady,
        noAgents,
        routerUnreachable,
        offline,
        offlineConversation,
        projectRefused
    };
    Kind kind = Kind::noAgents;
    AgentProvider provider = AgentProvider::codex;
    std::optional<AgentProvider> use;
    std::string statusMessage;
    // Why the agent is not ready, a sentence ("Claude Code is not signed in."); empty when unknown.
    std::string reason;
    std::string message() const;
    std::optional<std::string> actionTitle() const;
    bool operator==(const ComposerProblem&) const = default;

    static std::optional<ComposerProblem> agentProblem(AgentProvider provider, const std::set<AgentProvider>& installed,
                                                       const std::set<AgentProvider>& ready, bool checking,
                                                       const std::string& message, const std::string& reason = "");
    // The same for a send to `provider` as the runtime finds the tools now; `message` in place of the
    // tool's own status sentence when given.
    static std::optional<ComposerProblem> agentProblem(AgentRuntime& runtime, AgentProvider provider,
                                                       const std::optional<std::string>& message = std::nullopt);
    // While the agent is picked automatically and none is ready: the sign-in of every installed
    // tool that is signed out, "Sign in with claude auth login or codex login in a terminal"; none
    // when a tool's sign-in is unknown or nothing is installed.
    static std::optional<std::string> automaticSignInHint(const std::map<AgentProvider, AgentProviderStatus>& statuses);
};

}  // namespace vesk
