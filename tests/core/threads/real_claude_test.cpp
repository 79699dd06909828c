// The installed claude (2.1.328) against the scripted model server in tests/support/agent_mocks,
// through the hub: a follow-up that may edit changes the file, one that is read only has its edit
// refused by the tool, and that turn does not read as done. Skipped when claude or node is missing.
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

class RealClaudeThread : public ::testing::Test {
protected:
    testing::TempFolder temp;
    fs::path home = temp / "home";
    fs::path project = temp / "project";
    pid_t server = -1;
    std::string port;

    void SetUp() override {
        if (!executable("/usr/bin/claude") || !executable("/usr/bin/node") || !executable("/usr/bin/curl") ||
            !GitTool::shared())
            GTEST_SKIP() << "needs claude, node, curl and git";
        auto version =
            ChildProcess::captureSync("/usr/bin/claude", {"--version"}, {{"PATH", "/usr/bin:/bin"}}, std::nullopt, 30);
        const auto* capture = std::get_if<ChildProcess::Capture>(&version);
        if (!capture || capture->output.find("2.1.328") == std::string::npos) GTEST_SKIP() << "claude is not 2.1.328";
        fs::create_directories(home);
        fs::create_directories(project);
        testing::writeFile(project / "greeting.txt", "hello\n");
        std::string init = "cd '" + project.string() +
                           "' && git init -q -b main && git add . && "
                           "git -c user.name=t -c user.email=t@t commit -qm start";
        ASSERT_EQ(std::system(init.c_str()), 0);
        fs::path portFile = temp / "port";
        std::string command =
            "PORT=0 LOG='" + (temp / "requests.jsonl").string() + "' exec /usr/bin/node '" +
            (fs::path(VESK_TEST_FIXTURES) / "../support/agent_mocks/anthropic-messages.mjs").string() + "' > '" +
            portFile.string() + "'";
        server = fork();
        if (server == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && port.empty(); ++i) {
            std::string text = testing::readFile(portFile);
            if (text.find('\n') != std::string::npos) port = text.substr(0, text.find('\n'));
            else std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ASSERT_FALSE(port.empty());
    }

    void TearDown() override {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

    // The model's next replies.
    void script(const std::string& replies) const {
        auto result = ChildProcess::captureSync(
            "/usr/bin/curl", {"-sf", "-XPOST", "http://127.0.0.1:" + port + "/_control/script", "-d", replies}, {},
            std::nullopt, 10);
        const auto* capture = std::get_if<ChildProcess::Capture>(&result);
        ASSERT_TRUE(capture && capture->exit.status == 0);
    }

    AgentRuntime::Environment environment() const {
        return {{"PATH", "/usr/bin:/bin"},
                {"HOME", home.string()},
                {"ANTHROPIC_BASE_URL", "http://127.0.0.1:" + port},
                {"ANTHROPIC_API_KEY", "test-key"},
                {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"},
                {"DISABLE_TELEMETRY", "1"},
                {"DISABLE_ERROR_REPORTING", "1"},
                {"DISABLE_AUTOUPDATER", "1"}};
    }
};

TEST_F(RealClaudeThread, AReadOnlyFollowUpsRefusedEditIsNotDone) {
    const std::string edit =
        R"([[{"type":"tool_use","name":"Edit","input":{"file_path":"__DIR__/greeting.txt",)"
        R"("old_string":"hello","new_string":"%s"}}],[{"type":"text","text":"Updated the greeting."}]])";
    auto replies = [&](const std::string& word) {
        std::string text = edit;
        return text.replace(text.find("%s"), 2, word);
    };
    std::vector<CLIInstallation> installations{
        {AgentProvider::claude, "/usr/bin/claude", CLIVersion::parse("2.1.328"), "2.1.328 (Claude Code)"}};
    AgentRuntime runtime(installations, std::nullopt, environment(), home);
    RuntimeLauncher launcher(runtime);
    WorkspaceChanges changes{GitTool::shared()->executable};
    AgentThreadStore store(temp / "Threads");
    AgentHub hub(launcher, store, changes, temp / "AgentAnalysis");
    hub.load();
    ASSERT_TRUE(runUntil([&] { return hub.isLoaded.get(); }));

    struct Case {
        const char* what;
        AgentAccess access;
        std::string word;
        std::string file;
        bool done;
    };
    const std::vector<Case> cases{
        {"may edit", AgentAccess::projectWrite, "hi", "hi\n", true},
        {"read only", AgentAccess::readOnly, "howdy", "hi\n", false},
    };
    std::optional<std::string> id;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script(replies(c.word));
        AgentTurnOptions options;
        options.access = c.access;
        if (!id) {
            id = hub.startThread(AgentHub::Destination::inProject(project), AgentProvider::claude,
                                 "Change the greeting", options);
        } else {
            hub.send("Change it again", *id, options);
        }
        ASSERT_TRUE(runUntil([&] { return !hub.busyThreadIDs.get().empty(); }, 20000));
        ASSERT_TRUE(runUntil([&] { return hub.busyThreadIDs.get().empty(); }, 120000));
        const AgentThread& thread = *hub.thread(*id);
        const AgentTurn& turn = thread.turns.back();
        ASSERT_EQ(turn.status, AgentTurn::Status::completed) << turn.error().value_or("");
        EXPECT_EQ(turn.access, c.access);
        EXPECT_EQ(testing::readFile(project / "greeting.txt"), c.file);
        ThreadStatus status = ThreadStatus::of(thread, false, std::nullopt);
        EXPECT_EQ(status.kind == ThreadStatus::Kind::done, c.done) << "the model still says it updated the greeting";
        if (!c.done) {
            EXPECT_EQ(turn.refusedEdits(), "No file changed: the task was Read only. Follow up with Can edit files.");
            EXPECT_EQ(status.kind, ThreadStatus::Kind::failed);
        }
    }
}

}  // namespace
}  // namespace vesk
