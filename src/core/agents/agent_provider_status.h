#pragma once
// Each agent tool's installation and sign-in state, and what the user is told about it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/agents/cli_installations.h"

namespace vesk {

// The sign-in state as the tool reported it.
struct AgentAuthentication {
    std::optional<bool> signedIn;  // absent: unknown
    std::string message;
    std::optional<std::string> method;
    std::optional<std::string> account;
    std::optional<std::string> plan;

    // Reads "codex login status": its exit status, and standard output plus error tail.
    static AgentAuthentication codex(int status, const std::string& output);
    // Reads "claude auth status": the JSON object in its standard output.
    static AgentAuthentication claude(int status, const std::string& output);

    bool operator==(const AgentAuthentication&) const = default;
};

struct AgentProviderStatus {
    AgentProvider provider = AgentProvider::codex;
    std::optional<CLIInstallation> installation;
    std::vector<CLIInstallation> candidates;
    std::optional<AgentAuthentication> authentication;
    // Node.js 18 or later was found (both tools come from npm).
    bool hasNode = false;

    bool isReady() const;
    // The one-line instruction shown for the tool.
    std::string message() const;

    bool operator==(const AgentProviderStatus&) const = default;
};

// The command that signs the tool in: "claude auth login", "codex login".
std::string signInCommand(AgentProvider provider);
// What a task says when the tool is signed out or its model service refused the sign-in (HTTP 401
// or 403, when known): Vesk's own sentence and how to sign in, instead of the tool's words.
std::string signInRefused(AgentProvider provider, std::optional<std::int64_t> httpStatus = std::nullopt);

}  // namespace vesk
