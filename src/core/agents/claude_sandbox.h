#pragma once
// The bubblewrap sandbox every claude run starts in: the system folders and claude's own install
// read-only, its config folder and file writable, the working folder and granted folders with the
// task's access, and nothing else of the machine; the network is shared, claude talks to its endpoint.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/agents/agent_request.h"

namespace vesk::claude_sandbox {

namespace fs = std::filesystem;

inline const fs::path bubblewrap = "/usr/bin/bwrap";

struct Folders {
    fs::path workingDirectory;
    bool writable = false;
    std::vector<fs::path> granted;            // folders approval cards added, with the task's access
    bool grantedWritable = false;             // a card granted edits in them
    std::vector<fs::path> readable;           // the install of claude, the helpers it starts and their sockets
    std::vector<fs::path> configFiles;        // claude's own state, writable
    std::optional<fs::path> temporaryFolder;  // the run's own, writable
};

// What a run of claude shares: its working folder, what `request` granted and shares, and claude's
// own install and state under `home` (or CLAUDE_CONFIG_DIR).
Folders folders(const AgentRequest& request, const fs::path& executable, const fs::path& home,
                const std::optional<std::string>& configDirectory);

// bubblewrap's arguments before the command it runs.
std::vector<std::string> arguments(const Folders& folders);

}  // namespace vesk::claude_sandbox
