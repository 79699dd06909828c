/*
 * Runs the real claude or codex command against a scripted model server on loopback, inside a
 * folder made for this one agent. The constructor only notes which tools are missing; serve() then
 * starts the server and learns its port, which control() and claude's environment need. For codex,
 * serve() also writes a configuration and a launcher and signs in. Afterwards runtime() gives an
 * agent runtime set to this installation, and requests() reads back what the server was sent.
 */
#include "real_agents.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "core/base/json.h"
#include "core/process/child_process.h"
#include "support/folders.h"
#include "support/testing.h"

namespace vesk::testing {
namespace {

bool executable(const fs::path& path) { return access(path.c_str(), X_OK) == 0; }

fs::path mocks() { return fixturesFolder() / "../support/agent_mocks"; }

// Returns nothing when the tool's output contains the version: "2.1.328 (Claude Code)" passes for
// "2.1.328". A tool that could not be run gets the same message as one of another version.
std::optional<std::string> versionProblem(const fs::path& tool, const std::string& version) {
    auto result = ChildProcess::captureSync(tool, {"--version"}, {{"PATH", "/usr/bin:/bin"}}, std::nullopt, 30);
    const auto* capture = std::get_if<ChildProcess::Capture>(&result);
    if (capture && capture->output.find(version) != std::string::npos) return std::nullopt;
    return tool.filename().string() + " is not " + version;
}

std::optional<std::string> claudeProblem() {
    if (!executable("/usr/bin/claude") || !executable("/usr/bin/node") || !executable("/usr/bin/curl"))
        return "needs claude, node and curl";
    return versionProblem("/usr/bin/claude", "2.1.328");
}

std::optional<std::string> codexProblem() {
    // Root is needed because the launcher signInCodex() writes makes a mount namespace and a bind
    // mount.
    if (getuid() != 0 || !executable("/usr/bin/unshare") || !executable("/usr/bin/node") ||
        !executable("/usr/bin/codex"))
        return "needs root, unshare, node and codex";
    if (auto problem = versionProblem("/usr/bin/codex", "0.169.0")) return problem;
    std::error_code error;
    // A bind mount needs a folder to cover. The result is checked rather than the error, since the
    // folder may already be there.
    fs::create_directories("/etc/codex", error);
    if (!fs::is_directory("/etc/codex")) return "no /etc/codex to bind over";
    return std::nullopt;
}

}  // namespace

RealAgent::RealAgent(AgentProvider provider)
    : provider(provider),
      folder(buildFolder() / ("real-agent-" + std::to_string(getpid()) + "-" +
                              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
    // A missing tool does not stop the construction; the folders below are made either way.
    missing_ = provider == AgentProvider::claude ? claudeProblem() : codexProblem();
    fs::create_directories(home);
    for (const char* sub : {"bodies", "codex"}) fs::create_directories(folder / sub);
}

RealAgent::~RealAgent() {
    // Covers an agent that never served and a failed fork: kill() with -1 would signal every
    // process it may. The wait comes before the folder is removed, as the server writes its log
    // there.
    if (server_ > 0) {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
    std::error_code error;
    fs::remove_all(folder, error);
}

bool RealAgent::serve(const std::string& script) {
    bool claude = provider == AgentProvider::claude;
    std::string scripted;
    if (!script.empty()) {
        writeFile(folder / "script.json", script);
        scripted = "SCRIPT='" + (folder / "script.json").string() + "' ";
    }
    fs::path portFile = folder / "port";
    // With exec the shell becomes node, so server_ is the server's own pid and the SIGTERM reaches
    // it. Paths stand in single quotes and so must not contain one.
    std::string command = "PORT=0 " + scripted + "LOG='" + (folder / "log.jsonl").string() + "' BODY_DIR='" +
                          (folder / "bodies").string() + "' exec /usr/bin/node '" +
                          (mocks() / (claude ? "anthropic-messages.mjs" : "openai-responses.mjs")).string() + "' > '" +
                          portFile.string() + "'";
    server_ = fork();
    if (server_ == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Leaves the child without running the test program's exit handlers or flushing its
        // buffers a second time.
        _exit(127);
    }
    // Waits up to 200 times 25 ms, about 5 seconds. The newline shows that the port is complete:
    // "43" is not taken while "4312" is still being written.
    for (int i = 0; i < 200 && port_.empty(); ++i) {
        std::string text = readFile(portFile);
        if (text.find('\n') != std::string::npos) port_ = text.substr(0, text.find('\n'));
        else std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (port_.empty()) return false;
    return claude || signInCodex();
}

// Needs port_ already set, as the address is written into the configuration. The sign-in runs
// codex directly, not through the launcher, with the same CODEX_HOME that later runs get, so they
// find its credentials.
bool RealAgent::signInCodex() {
    fs::path etc = folder / "etc";
    writeFile(etc / "config.toml",
              "model_provider = \"mock\"\nmodel = \"gpt-5.5\"\n"
              "[model_providers.mock]\nname = \"mock\"\nbase_url = \"http://127.0.0.1:" +
                  port_ +
                  "/v1\"\nwire_api = \"responses\"\nrequires_openai_auth = true\n"
                  "[analytics]\nenabled = false\n[features]\nplugins = false\n");
    std::string codex = codexPackages ? (*codexPackages / "@openai/codex/bin/codex.js").string() : "/usr/bin/codex";
    // The inner shell receives the configuration folder as $0 and the caller's arguments as $@.
    // Started with "exec hi", it binds that folder over /etc/codex and then runs codex with "exec
    // hi". The mount namespace from unshare keeps the bind from showing outside this run.
    writeFile(executable(),
              "#!/bin/sh\nexec /usr/bin/unshare -m /bin/sh -c 'mount --bind \"$0\" /etc/codex && exec " + codex +
                  " \"$@\"' '" + etc.string() + "' \"$@\"\n",
              fs::perms::owner_all);
    ChildProcess::CaptureOptions options;
    // The key goes in on standard input, where --with-api-key reads it.
    options.input = "sk-test\n";
    auto login =
        ChildProcess::captureSync(codex, {"login", "--with-api-key"}, environment(), std::nullopt, 30, options);
    const auto* capture = std::get_if<ChildProcess::Capture>(&login);
    return capture && capture->exit.status == 0;
}

bool RealAgent::control(const std::string& path, const std::string& body) const {
    auto result = ChildProcess::captureSync(
        "/usr/bin/curl", {"-sf", "-XPOST", "http://127.0.0.1:" + port_ + path, "-d", body}, {}, std::nullopt, 10);
    const auto* capture = std::get_if<ChildProcess::Capture>(&result);
    return capture && capture->exit.status == 0;
}

// For codex this is the launcher, not codex itself, and signInCodex() writes it to this very path.
// Inside the class this name hides the file's own check of the same name.
fs::path RealAgent::executable() const {
    if (provider == AgentProvider::claude) return "/usr/bin/claude";
    return codexPackages ? *codexPackages / ".bin/codex-under-test" : folder / "bin/codex";
}

AgentRuntime::Environment RealAgent::environment() const {
    // Holds no server address: codex takes that from the configuration bound over /etc/codex.
    if (provider == AgentProvider::codex) {
        return {{"PATH", "/usr/bin:/bin"},
                {"HOME", home.string()},
                {"CODEX_HOME", (folder / "codex").string()},
                {"TMPDIR", folder.string()}};
    }
    return {{"PATH", "/usr/bin:/bin"},
            {"HOME", home.string()},
            {"ANTHROPIC_BASE_URL", "http://127.0.0.1:" + port_},
            {"ANTHROPIC_API_KEY", "test-key"},
            {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"},
            {"DISABLE_TELEMETRY", "1"},
            {"DISABLE_ERROR_REPORTING", "1"},
            {"DISABLE_AUTOUPDATER", "1"}};
}

CLIInstallation RealAgent::installation() const {
    bool claude = provider == AgentProvider::claude;
    // The versions are stated, not asked for, and repeat those the checks at the top look for;
    // they have to change together.
    return {provider, executable(), CLIVersion::parse(claude ? "2.1.328" : "0.169.0"),
            claude ? "2.1.328 (Claude Code)" : "codex-cli 0.169.0"};
}

std::unique_ptr<AgentRuntime> RealAgent::runtime(const AgentRuntime::Environment& more) const {
    auto environment = this->environment();
    // Inserting into a map keeps the entries it has, so `more` can add variables but not replace
    // HOME or PATH.
    environment.insert(more.begin(), more.end());
    auto runtime =
        std::make_unique<AgentRuntime>(std::vector<CLIInstallation>{installation()}, std::nullopt, environment, home);
    runtime->claudeSandbox = claude_sandbox::bubblewrap;
    return runtime;
}

std::vector<std::string> RealAgent::requests() const {
    std::vector<std::string> bodies;
    if (provider == AgentProvider::claude) {
        std::string log = readFile(folder / "log.jsonl");
        // Takes only lines that end in a newline, so an entry still being written is left out:
        // from "a\nb" only "a" is read. Entries that are not objects or have no body are skipped.
        for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
            auto entry = json::parse(log.substr(start, end - start));
            if (entry && entry->is_object() && entry->contains("body")) bodies.push_back(json::string(*entry, "body"));
        }
        return bodies;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder / "bodies")) files.push_back(entry.path());
    // Directory iteration has no set order, so the bodies come back in the text order of their
    // file names.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) bodies.push_back(readFile(file));
    return bodies;
}

}  // namespace vesk::testing
