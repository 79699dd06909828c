#pragma once
// What onboarding and the Agents pane show for one agent tool: its state, the commands to run in a
// terminal, the installation line and a prerequisite. The browser never runs the commands.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/agents/agent_provider_status.h"

namespace vesk {

struct AgentSetup {
    struct State {
        enum class Kind { ready, needsUpdate, unknown, checking, notInstalled, signedOut };
        Kind kind = Kind::checking;
        std::string message;  // ready: the sign-in detail; needsUpdate: the version problem; unknown: the tool's words
        bool operator==(const State&) const = default;
    };

    static constexpr std::array<AgentProvider, 2> order{AgentProvider::claude, AgentProvider::codex};
    static constexpr const char* kNodeRequirement = "Install Node.js 18 or later from nodejs.org first.";

    AgentProvider provider = AgentProvider::codex;
    State state;
    std::optional<std::string> installation;
    std::vector<std::string> commands;
    std::optional<std::string> requirement;

    // `checking` while the runtime still looks for the installed tools.
    AgentSetup(const AgentProviderStatus& status, bool checking);

    static std::string installCommand(AgentProvider provider);
    static std::string signInCommand(AgentProvider provider);
    static std::string updateCommand(AgentProvider provider);
    // "2.1.3 · ~/.local/bin/claude".
    static std::string installationLine(const CLIInstallation& installation, const std::string& home);
    // One sentence per setup, in order: "Claude Code is ready. Codex is not installed."
    static std::string announcement(const std::vector<AgentSetup>& setups);

    bool operator==(const AgentSetup&) const = default;
};

}  // namespace vesk
