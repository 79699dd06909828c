#pragma once
// Finding the user's copies of the agent tools, reading their versions and judging them.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records/agent_types.h"

namespace vesk {

namespace fs = std::filesystem;

// A version ordered like a semantic version; missing release components count as zero.
struct CLIVersion {
    std::vector<std::int64_t> release;
    std::vector<std::string> prerelease;

    // The first "1.2.3" or "1.2.3-rc.1" in the text; nothing without one.
    static std::optional<CLIVersion> parse(std::string_view text);
    std::string description() const;

    // -1, 0 or 1; 1.2 and 1.2.0 compare as the same release.
    static int compare(const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b);

    bool operator==(const CLIVersion&) const = default;
    bool operator<(const CLIVersion& other) const;
};

// One executable of an agent tool that answered "--version".
struct CLIInstallation {
    AgentProvider provider = AgentProvider::codex;
    fs::path url;  // as found among the candidates, links not resolved
    std::optional<CLIVersion> version;
    std::string versionText;

    const fs::path& id() const { return url; }
    bool operator==(const CLIInstallation&) const = default;
};

namespace cli_installations {

using Environment = std::map<std::string, std::string>;

const CLIVersion& minimumVersion(AgentProvider provider);

// The executables to probe for a tool, in order, each file once.
std::vector<fs::path> candidates(AgentProvider provider, const fs::path& home, const std::optional<std::string>& pathVariable,
                                 const std::optional<std::string>& loginPath);

// Folders where Node version managers and npm's global prefixes put executables.
std::vector<fs::path> packageManagerFolders(const fs::path& home);

// Runs "<executable> --version" under a time limit; blocks the calling thread.
std::optional<CLIInstallation> probe(const fs::path& executable, AgentProvider provider, const Environment& environment,
                                     double timeoutSeconds);

// Probes every candidate at once; the answers in candidate order. Blocks the calling thread.
std::vector<CLIInstallation> discover(AgentProvider provider, const std::vector<fs::path>& candidates,
                                      const Environment& environment, double timeoutSeconds);

// The highest version, any version beating none, the earlier on a tie.
std::optional<CLIInstallation> preferred(const std::vector<CLIInstallation>& installations);

// Whether a `node` of major version 18 or later is found where the tools are looked for
// (the same folders as `candidates`); blocks for at most `timeoutSeconds` per program asked.
bool hasNode18(const fs::path& home, const std::optional<std::string>& pathVariable, const std::optional<std::string>& loginPath,
               const Environment& environment, double timeoutSeconds);
// The major version of `node --version` output ("v20.20.2" gives 20).
std::optional<int> nodeMajorVersion(std::string_view output);

// A sentence when the installation is too old or its version unknown.
std::optional<std::string> versionProblem(const CLIInstallation& installation);

// The search path the user's login shell sets up; blocks the calling thread.
std::optional<std::string> loginShellPath(const Environment& environment, const fs::path& home, double timeoutSeconds);

// Reads the first non-empty line of "--version" output; nothing when it holds no version.
std::optional<CLIInstallation> installationFromVersionOutput(AgentProvider provider, const fs::path& executable,
                                                             std::string_view output);

// The text between the first two path markers of the login shell's output.
std::optional<std::string> pathBetweenMarkers(std::string_view output);

}  // namespace cli_installations
}  // namespace vesk
