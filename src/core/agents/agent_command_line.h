#pragma once
// The exact argument list and standard input of every agent invocation. Pure functions of the
// request; the prompt always travels on standard input, never in the arguments.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/agents/agent_request.h"

namespace vesk {

namespace fs = std::filesystem;

// Checks on texts that become command-line values; a value that fails is left off, never reported.
namespace cli_value {
bool isModel(std::string_view text);
bool isEffort(std::string_view text);
}  // namespace cli_value

// The codex permission profile of explore runs and tasks: the commands codex runs read the working
// folder, its own install (the native binary of its platform package included) and the system's minimal
// set, nothing else, and write only the run's own temporary folder and, when edits are allowed, the
// working folder; no network.
namespace codex_sandbox {
std::vector<std::string> arguments(const fs::path& workingDirectory, const std::optional<fs::path>& executable,
                                   const fs::path& home, AgentAccess access,
                                   const std::optional<fs::path>& temporaryFolder = std::nullopt);
std::vector<std::string> installRoots(const std::optional<fs::path>& executable, const fs::path& home);
// The folder of the native binary an npm launcher of codex runs, when it finds one.
std::optional<fs::path> nativeRoot(const fs::path& launcher);
bool isGrantable(const fs::path& folder, const fs::path& home, bool allowBinInHome);
// A text as a quoted TOML (JSON) string, slashes not escaped.
std::string tomlString(std::string_view text);
}  // namespace codex_sandbox

namespace agent_command_line {

// The arguments after the executable. May write the codex output-schema file (a private 0600 file)
// and add it to `temporaryFiles`; throws FileError when that fails.
std::vector<std::string> arguments(const AgentRequest& request, const std::optional<fs::path>& executable,
                                   std::vector<fs::path>& temporaryFiles, const fs::path& home);

bool isPageConversation(const AgentRequest& request);
std::string hostInstructions(const AgentRequest& request, bool pageConversation);
std::vector<std::string> codexArguments(const AgentRequest& request, const std::string& instructions, bool pageConversation,
                                        const std::optional<fs::path>& executable, std::vector<fs::path>& temporaryFiles,
                                        const fs::path& home);
std::vector<std::string> claudeArguments(const AgentRequest& request, const std::string& instructions, bool pageConversation);

// The claude flags that keep the user's settings files out and hooks off, on every claude launch.
const std::vector<std::string>& claudeSettingsArguments();

// The bytes written to the tool's standard input.
std::string standardInput(const AgentRequest& request);

}  // namespace agent_command_line
}  // namespace vesk
