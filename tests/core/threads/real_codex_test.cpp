// The installed codex (0.169.0) against the scripted model server in tests/support/agent_mocks,
// in a read-only sandbox: the command it blocks and the patch it refuses reach the turn from its
// session log. codex reads its provider from /etc/codex/config.toml only (Vesk ignores the user's
// configuration), so the tool runs in a mount namespace with a folder of the test bound there;
// skipped without root, unshare, node or that codex.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "core/agents/agent_runtime.h"
#include "core/gittool/git_tool.h"
#include "core/process/child_process.h"
#include "core/threads/agent_hub.h"
#include "core/timeline/thread_status.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;

bool executable(const fs::path& path) { return access(path.c_str(), X_OK) == 0; }

class RealCodex : public ::testing::Test {
protected:
    testing::TempFolder temp;
    // codex refuses its helper links under the temporary folder, and its sandbox then cannot start.
    fs::path own = fs::path(VESK_BUILD_DIR) / ("real-codex-" + std::to_string(getpid()));
    fs::path home = own / "home";
    fs::path codexHome = own / "codex";
    fs::path etc = own / "etc";
    fs::path bin = own / "bin";
    fs::path project = temp / "project";
    pid_t server = -1;

    void SetUp() override {
        if (getuid() != 0 || !executable("/usr/bin/unshare") || !executable("/usr/bin/node") || !executable("/usr/bin/codex") ||
            !GitTool::shared())
            GTEST_SKIP() << "needs root, unshare, node, git and codex";
        auto version = ChildProcess::captureSync("/usr/bin/codex", {"--version"}, {{"PATH", "/usr/bin:/bin"}}, std::nullopt, 30);
        const auto* capture = std::get_if<ChildProcess::Capture>(&version);
        if (!capture || capture->output.find("0.169.0") == std::string::npos) GTEST_SKIP() << "codex is not 0.169.0";
        std::error_code error;
        fs::create_directories("/etc/codex", error);
        if (!fs::is_directory("/etc/codex")) GTEST_SKIP() << "no /etc/codex to bind over";
        for (const auto& folder : {home, codexHome, etc, bin, project}) fs::create_directories(folder);
        std::string init = "cd '" + project.string() + "' && git init -q -b main";
        ASSERT_EQ(std::system(init.c_str()), 0);
    }

    void TearDown() override {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        std::error_code error;
        fs::remove_all(own, error);
    }

    // Starts the mock with `script` and points codex at it; false when it did not come up.
    bool serve(const std::string& script) {
        testing::writeFile(own / "script.json", script);
        fs::path portFile = own / "port";
        std::string command = "PORT=0 SCRIPT='" + (own / "script.json").string() + "' exec /usr/bin/node '" +
                              (fs::path(VESK_TEST_FIXTURES) / "../support/agent_mocks/openai-responses.mjs").string() + "' > '" +
                              portFile.string() + "'";
        server = fork();
        if (server == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string port;
        for (int i = 0; i < 200 && port.empty(); ++i) {
            std::string text = testing::readFile(portFile);
            if (text.find('\n') != std::string::npos) port = text.substr(0, text.find('\n'));
            else std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (port.empty()) return false;
        testing::writeFile(etc / "config.toml", "model_provider = \"mock\"\nmodel = \"gpt-5.5\"\n"
                                                "[model_providers.mock]\nname = \"mock\"\nbase_url = \"http://127.0.0.1:" +
                                                    port +
                                                    "/v1\"\nwire_api = \"responses\"\nrequires_openai_auth = true\n"
                                                    "[analytics]\nenabled = false\n[features]\nplugins = false\n");
        testing::writeFile(bin / "codex", "#!/bin/sh\nexec /usr/bin/unshare -m /bin/sh -c 'mount --bind \"$0\" /etc/codex && "
                                          "exec /usr/bin/codex \"$@\"' '" + etc.string() + "' \"$@\"\n");
        fs::permissions(bin / "codex", fs::perms::owner_all);
        ChildProcess::CaptureOptions options;
        options.input = "sk-test\n";
        auto login = ChildProcess::captureSync("/usr/bin/codex", {"login", "--with-api-key"}, environment(), std::nullopt, 30, options);
        const auto* capture = std::get_if<ChildProcess::Capture>(&login);
        return capture && capture->exit.status == 0;
    }

    AgentRuntime::Environment environment() const {
        return {{"PATH", "/usr/bin:/bin"}, {"HOME", home.string()}, {"CODEX_HOME", codexHome.string()}, {"TMPDIR", own.string()}};
    }
};

TEST_F(RealCodex, ABlockedCommandAndARefusedPatchReachTheTurnFromTheSessionLog) {
    ASSERT_TRUE(serve(R"([[{"type":"function_call","name":"exec_command","arguments":{"cmd":"touch hello.txt"}}],
        [{"type":"custom_tool_call","name":"apply_patch","input":"*** Begin Patch\n*** Add File: hello.txt\n+hello\n*** End Patch"}],
        [{"type":"text","text":"Done: created hello.txt."}]])"));
    std::vector<CLIInstallation> installations{
        {AgentProvider::codex, bin / "codex", CLIVersion::parse("0.169.0"), "codex-cli 0.169.0"}};
    AgentRuntime runtime(installations, std::nullopt, environment(), home);
    RuntimeLauncher launcher(runtime);
    WorkspaceChanges changes{GitTool::shared()->executable};
    AgentThreadStore store(temp / "Threads");
    AgentHub hub(launcher, store, changes, temp / "AgentAnalysis");
    hub.load();
    ASSERT_TRUE(runUntil([&] { return hub.isLoaded.get(); }));
    AgentTurnOptions options;
    options.access = AgentAccess::readOnly;
    std::string id = hub.startThread(AgentHub::Destination::inProject(project), AgentProvider::codex, "Create hello.txt", options);
    ASSERT_TRUE(runUntil([&] { return !hub.runs.get().empty(); }, 20000));
    ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }, 120000));
    const AgentTurn& turn = hub.thread(id)->turns.back();
    ASSERT_EQ(turn.status, AgentTurn::Status::completed) << turn.error().value_or("");
    EXPECT_FALSE(fs::exists(project / "hello.txt"));
    std::vector<const ToolCall*> calls;
    for (const auto& item : turn.items)
        if (item.toolCall()) calls.push_back(item.toolCall());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0]->summary, "touch hello.txt");
    EXPECT_EQ(calls[0]->status, ToolCall::Status::failed);
    EXPECT_EQ(calls[1]->kind, ToolCall::Kind::fileChange);
    EXPECT_EQ(calls[1]->status, ToolCall::Status::failed);
    EXPECT_EQ(turn.failedSteps(), 2);
    EXPECT_EQ(turn.refusedEdits(), "No file changed: the task was Read only. Follow up with Can edit files.");
    EXPECT_EQ(ThreadStatus::of(*hub.thread(id), false, std::nullopt).kind, ThreadStatus::Kind::failed)
        << "the refused patch is not done, whatever the answer says";
    ASSERT_TRUE(turn.items.back().assistantText());
    EXPECT_EQ(turn.items.back().assistantText()->text, "Done: created hello.txt.");
}

}  // namespace
}  // namespace vesk
