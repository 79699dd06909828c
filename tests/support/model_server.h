#pragma once
// The scripted Anthropic model server of tests/support/agent_mocks as a child process of the test,
// on a free loopback port, for runs of the real claude; and where the installed tools are.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "core/process/child_process.h"
#include "support/testing.h"

namespace vesk::testing {

inline std::optional<std::filesystem::path> onPath(const std::string& name) {
    for (const char* folder : {"/usr/local/bin", "/usr/bin", "/bin"}) {
        std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

class ModelServer {
public:
    // `script`, when given, is the file of the replies the main loop plays.
    ModelServer(const std::filesystem::path& node, const std::filesystem::path& folder,
                const std::optional<std::filesystem::path>& script = std::nullopt) {
        std::filesystem::path mock =
            std::filesystem::path(VESK_TEST_FIXTURES) / "../support/agent_mocks/anthropic-messages.mjs";
        std::filesystem::path portFile = folder / "port";
        log_ = folder / "requests.jsonl";
        std::string command = "PORT=0 LOG='" + log_.string() + "' " +
                              (script ? "SCRIPT='" + script->string() + "' " : "") + "exec '" + node.string() + "' '" +
                              mock.string() + "' > '" + portFile.string() + "'";
        pid_ = fork();
        if (pid_ == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && port_.empty(); ++i) {
            std::string text = readFile(portFile);
            if (text.find('\n') != std::string::npos) port_ = text.substr(0, text.find('\n'));
            else std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    ~ModelServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    ModelServer(const ModelServer&) = delete;
    ModelServer& operator=(const ModelServer&) = delete;

    const std::string& port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + port_; }
    // Every request the server answered, one JSON line each, bodies in full.
    std::string requests() const { return readFile(log_); }

    // What claude needs to talk to this server only, with `home` as its home folder.
    ChildProcess::Environment claudeEnvironment(const std::filesystem::path& home) const {
        return {{"PATH", "/usr/bin:/bin"},
                {"HOME", home.string()},
                {"ANTHROPIC_BASE_URL", url()},
                {"ANTHROPIC_API_KEY", "test-key"},
                {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"},
                {"DISABLE_TELEMETRY", "1"},
                {"DISABLE_ERROR_REPORTING", "1"},
                {"DISABLE_AUTOUPDATER", "1"}};
    }

    // POSTs a control request and waits for its answer.
    bool control(const std::string& path, const std::string& body) const {
        auto result = ChildProcess::captureSync("/usr/bin/curl", {"-sf", "-XPOST", url() + path, "-d", body}, {},
                                                std::nullopt, 10);
        const auto* capture = std::get_if<ChildProcess::Capture>(&result);
        return capture && capture->exit.status == 0;
    }

private:
    pid_t pid_ = -1;
    std::string port_;
    std::filesystem::path log_;
};

}  // namespace vesk::testing
