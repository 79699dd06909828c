#pragma once
// A hub whose tasks run the installed tool of `agent`, its threads kept under `folder`.
#include <filesystem>
#include <memory>

#include "core/agents/agent_runtime.h"
#include "core/gittool/git_tool.h"
#include "core/threads/agent_hub.h"
#include "support/real_agents.h"
#include "support/testing.h"

namespace vesk::testing {

struct RealHub {
    RealHub(const RealAgent& agent, const std::filesystem::path& folder)
        : runtime(agent.runtime()),
          launcher(*runtime),
          store(folder / "Threads"),
          hub(launcher, store, changes, folder / "AgentAnalysis") {
        hub.load();
    }
    // Whether the hub read its threads in time.
    bool loaded() {
        return runUntil([&] { return hub.isLoaded.get(); });
    }

    std::unique_ptr<AgentRuntime> runtime;
    RuntimeLauncher launcher;
    WorkspaceChanges changes{GitTool::shared()->executable};
    AgentThreadStore store;
    AgentHub hub;
};

}  // namespace vesk::testing
