#pragma once
// The installed claude (2.1.328) and codex (0.169.0) against the scripted model servers in
// tests/support/agent_mocks, each run in a folder of its own under the build tree (codex refuses its
// helper links under the temporary folder). codex reads its provider from /etc/codex/config.toml
// only, so it runs in a mount namespace with the run's folder bound there: it needs root and unshare.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/agents/agent_runtime.h"

namespace vesk::testing {

namespace fs = std::filesystem;

class RealAgent {
public:
    explicit RealAgent(AgentProvider provider);
    ~RealAgent();
    RealAgent(const RealAgent&) = delete;
    RealAgent& operator=(const RealAgent&) = delete;

    // Why the tool cannot run here, or nothing.
    const std::optional<std::string>& missing() const { return missing_; }
    // Starts the model server and signs the tool in to it; `script` holds the mock's replies, or
    // is empty for its default answer.
    bool serve(const std::string& script = {});
    // POSTs a control request (`/_control/script`, `/_control/error`) and waits for its answer.
    bool control(const std::string& path, const std::string& body) const;
    // The tool as a runtime sees it, and a runtime that knows only this tool (with `more` in the
    // browser's environment).
    CLIInstallation installation() const;
    std::unique_ptr<AgentRuntime> runtime(const AgentRuntime::Environment& more = {}) const;
    // What the tool runs with: the run's home folder, and the server it talks to.
    AgentRuntime::Environment environment() const;
    // Every request body the model server received, in order.
    std::vector<std::string> requests() const;

    AgentProvider provider;
    fs::path folder;
    fs::path home = folder / "home";
    // A node_modules folder holding @openai/codex to run instead of the global install, set before
    // serve(): the tool is then started from its .bin folder, as an install there would be.
    std::optional<fs::path> codexPackages;

private:
    fs::path executable() const;
    bool signInCodex();

    std::optional<std::string> missing_;
    pid_t server_ = -1;
    std::string port_;
};

}  // namespace vesk::testing
