#pragma once
// The environment every agent child process receives: the browser's own, without the variables of
// an enclosing agent session, without Claude Code's key variables under a subscription sign-in,
// with a search path that finds the tools and with coloured output off.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vesk::agent_environment {

using Environment = std::map<std::string, std::string>;

// What Claude Code reports as its sign-in method for a Claude subscription account.
inline constexpr const char* subscriptionMethod = "claude.ai";

// Homebrew's folder on Linux, searched like the other fixed folders.
inline constexpr const char* linuxbrewBin = "/home/linuxbrew/.linuxbrew/bin";

Environment child(const Environment& parent, const std::string& home, const std::optional<std::string>& claudeAuthMethod,
                  const std::optional<std::filesystem::path>& executable, const std::optional<std::string>& loginPath);

// The environment with the executable's folder first on the search path.
Environment forExecutable(const std::filesystem::path& executable, Environment environment);

// Joins search paths, dropping empty entries and later repeats.
std::string joinedPath(const std::vector<std::optional<std::string>>& parts);

}  // namespace vesk::agent_environment
