#pragma once
// A runtime whose claude and codex are the fake tool script, playing scenarios written by the test.

#include <memory>
#include <string>

#include "core/agents/agent_runtime.h"
#include "core/base/json.h"
#include "support/folders.h"
#include "support/testing.h"

namespace vesk::fake_tools {

namespace fs = std::filesystem;

inline fs::path script() { return testing::fixturesFolder() / "../core/agents/fake/agent.sh"; }

// A codex run, in the recorded exec format, that reads its prompt and answers `message`.
inline std::string codexAnswer(const std::string& message) {
    Json item = {{"type", "item.completed"}, {"item", {{"id", "item_0"}, {"type", "agent_message"}, {"text", message}}}};
    return "@input\n"
           R"({"type":"thread.started","thread_id":"t"})" "\n" +
           json::dump(item) + "\n" +
           R"({"type":"turn.completed","usage":{"input_tokens":12,"cached_input_tokens":2,"output_tokens":3}})" "\n";
}

class Harness {
public:
    testing::TempFolder temp;
    fs::path bin = temp / "bin";
    fs::path project = temp / "project";
    fs::path record = temp / "record";
    fs::path scenarioFile = temp / "scenario";
    fs::path authFile = temp / "auth";

    // The fake finds its scenario, sign-in scenario, record folder and fixtures in a file of its
    // home folder, since an agent's environment passes no variables of the fake's own.
    Harness() {
        fs::create_directories(bin);
        fs::create_directories(project);
        link(bin);
        testing::writeFile(temp / "home/.fake-env", "FAKE_SCENARIO='" + scenarioFile.string() +
                                                        "'\nFAKE_AUTH_SCENARIO='" + authFile.string() +
                                                        "'\nFAKE_RECORD='" + record.string() + "'\nFAKE_FIXTURES='" +
                                                        (testing::fixturesFolder() / "agents").string() + "'\n");
    }

    // Links the fake under both names into a folder.
    void link(const fs::path& folder) {
        fs::create_directories(folder);
        for (const char* name : {"claude", "codex"}) fs::create_symlink(fs::canonical(script()), folder / name);
    }

    AgentRuntime::Environment environment() const {
        return {{"PATH", "/usr/bin:/bin"}, {"HOME", (temp / "home").string()}};
    }

    std::unique_ptr<AgentRuntime> runtime(const std::string& scenario, const char* claudeVersion = "2.1.328") {
        testing::writeFile(scenarioFile, scenario);
        std::vector<CLIInstallation> installations{
            {AgentProvider::codex, bin / "codex", CLIVersion::parse("0.169.0"), "codex-cli 0.169.0"},
            {AgentProvider::claude, bin / "claude", CLIVersion::parse(claudeVersion), claudeVersion},
        };
        return std::make_unique<AgentRuntime>(installations, std::nullopt, environment(), temp / "home");
    }

    AgentRequest request(AgentProvider provider, AgentProfile profile = AgentProfile::task) const {
        AgentRequest r;
        r.provider = provider;
        r.profile = profile;
        r.prompt = "Create hello.txt";
        r.workingDirectory = project;
        r.access = AgentAccess::projectWrite;
        return r;
    }

    // Starts the request and waits for the run's last callback.
    std::shared_ptr<AgentRun> run(AgentRuntime& runtime, AgentRequest r, int timeoutMs = 10000) {
        auto completed = std::make_shared<bool>(false);
        r.onComplete = [completed](const std::shared_ptr<AgentRun>&) { *completed = true; };
        auto started = runtime.start(std::move(r));
        testing::runUntil([&] { return *completed; }, timeoutMs);
        return started;
    }

    std::vector<std::string> recordedArguments(const char* tool) const {
        std::string raw = testing::readFile(record / (std::string(tool) + ".args"));
        std::vector<std::string> arguments;
        std::size_t start = 0;
        for (std::size_t end; (end = raw.find('\0', start)) != std::string::npos; start = end + 1) {
            arguments.push_back(raw.substr(start, end - start));
        }
        return arguments;
    }
};

}  // namespace vesk::fake_tools
