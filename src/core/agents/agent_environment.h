#pragma once
// The environment every agent child process receives: of the browser's own only the variables on
// a short list (the system's, the locale's, the proxy's and those the tool reads for its sign-in
// and endpoint) and those the user named for that tool; without the variables of an enclosing
// agent session, without Claude Code's key variables under a subscription sign-in, with a search
// path that finds the tools and with coloured output off.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/records/agent_types.h"

namespace vesk::agent_environment {

using Environment = std::map<std::string, std::string>;

// What Claude Code reports as its sign-in method for a Claude subscription account.
inline constexpr const char* subscriptionMethod = "claude.ai";

// Homebrew's folder on Linux, searched like the other fixed folders.
inline constexpr const char* linuxbrewBin = "/home/linuxbrew/.linuxbrew/bin";

// Whether the browser's variable `name` reaches the tool: on the list for every tool, read by this
// tool, or named by the user for it.
bool passes(const std::string& name, AgentProvider provider, const std::vector<std::string>& named);

Environment child(AgentProvider provider, const Environment& parent, const std::string& home,
                  const std::optional<std::string>& claudeAuthMethod,
                  const std::optional<std::filesystem::path>& executable, const std::optional<std::string>& loginPath,
                  const std::vector<std::string>& named = {});

// The environment with the executable's folder first on the search path.
Environment forExecutable(const std::filesystem::path& executable, Environment environment);

// Joins search paths, dropping empty entries and later repeats.
std::string joinedPath(const std::vector<std::optional<std::string>>& parts);

}  // namespace vesk::agent_environment
