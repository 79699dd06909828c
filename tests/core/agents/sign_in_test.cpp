#include <algorithm>
#include <map>
#include <sstream>

#include "core/agents/agent_command_line.h"
#include "core/agents/agent_runtime.h"
#include "fake_tools.h"
#include "support/testing.h"

namespace vesk {
namespace {

using fake_tools::Harness;

struct RecordedCase {
    std::string stdoutText;
    std::string stderrText;
    int exitCode = 0;
};

// The cases of the recorded probes, by name: "### name", "--- stdout", "--- stderr", "--- exit code: N".
std::map<std::string, RecordedCase> recordedProbes() {
    std::map<std::string, RecordedCase> cases;
    std::istringstream in(testing::readFile(testing::fixture("agents/auth-status.txt")));
    std::string line, name;
    std::string* target = nullptr;
    while (std::getline(in, line)) {
        if (line.rfind("### ", 0) == 0) {
            name = line.substr(4);
            target = nullptr;
        } else if (line == "--- stdout") {
            target = &cases[name].stdoutText;
        } else if (line == "--- stderr") {
            target = &cases[name].stderrText;
        } else if (line.rfind("--- exit code: ", 0) == 0) {
            cases[name].exitCode = std::stoi(line.substr(15));
            target = nullptr;
        } else if (target) {
            *target += line + "\n";
        }
    }
    return cases;
}

TEST(SignIn, RecordedProbesReadAsTheToolsMeantThem) {
    auto cases = recordedProbes();
    ASSERT_EQ(cases.size(), 11u);
    auto codex = [&](const char* name) {
        const auto& c = cases.at(name);
        return AgentAuthentication::codex(c.exitCode, c.stdoutText + "\n" + c.stderrText);
    };
    auto claude = [&](const char* name) {
        const auto& c = cases.at(name);
        return AgentAuthentication::claude(c.exitCode, c.stdoutText);
    };
    AgentAuthentication signedOut{false, "Sign in with codex login in a terminal", std::nullopt, std::nullopt, std::nullopt};
    for (const char* name : {"codex-status-no-key", "codex-status-OPENAI_API_KEY", "codex-status-CODEX_API_KEY",
                             "codex-status-mock-provider-config"}) {
        EXPECT_EQ(codex(name), signedOut) << name;
    }
    EXPECT_EQ(codex("codex-status-after-login-with-api-key"),
              (AgentAuthentication{true, "Signed in to Codex with an API key", "apikey", std::nullopt, std::nullopt}));
    EXPECT_EQ(claude("claude-status-no-key"),
              (AgentAuthentication{false, "Sign in with claude auth login in a terminal", std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(claude("claude-status-ANTHROPIC_API_KEY"),
              (AgentAuthentication{true, "Signed in to Claude Code", "api_key", std::nullopt, std::nullopt}));
    for (const char* name : {"claude-status-no-key-text", "claude-status-ANTHROPIC_API_KEY-text"}) {
        EXPECT_EQ(claude(name).signedIn, std::nullopt) << name;
        EXPECT_EQ(claude(name).message, "Run claude auth status in a terminal to check your sign-in") << name;
    }

    auto codexVersion = cli_installations::installationFromVersionOutput(AgentProvider::codex, "/x/codex",
                                                                          cases.at("codex-version").stdoutText);
    ASSERT_TRUE(codexVersion);
    EXPECT_EQ(codexVersion->versionText, "codex-cli 0.169.0");
    EXPECT_EQ(codexVersion->version, CLIVersion::parse("0.169.0"));
    auto claudeVersion = cli_installations::installationFromVersionOutput(AgentProvider::claude, "/x/claude",
                                                                           cases.at("claude-version").stdoutText);
    ASSERT_TRUE(claudeVersion);
    EXPECT_EQ(claudeVersion->version->description(), "2.1.328");
    EXPECT_FALSE(cli_installations::versionProblem(*claudeVersion));
}

TEST(SignIn, ClaudeAccountAndPlan) {
    auto full = AgentAuthentication::claude(
        0, "Welcome back\n{\"loggedIn\":true,\"authMethod\":\"claude.ai\",\"email\":\"a@b.c\",\"subscriptionType\":\"max\"}");
    EXPECT_EQ(full, (AgentAuthentication{true, "Signed in to Claude Code \u00B7 a@b.c \u00B7 max plan", "claude.ai", "a@b.c", "max"}));
    EXPECT_EQ(AgentAuthentication::claude(0, "{\"loggedIn\":true,\"subscriptionType\":\"pro\"}").message,
              "Signed in to Claude Code \u00B7 pro plan");
    EXPECT_EQ(AgentAuthentication::claude(0, "{\"loggedIn\":\"yes\"}").signedIn, std::nullopt);
    EXPECT_EQ(AgentAuthentication::claude(0, "{broken").signedIn, std::nullopt);
    EXPECT_EQ(AgentAuthentication::codex(0, "Logged in using ChatGPT").method, "chatgpt");
    EXPECT_EQ(AgentAuthentication::codex(1, "Logged in using ChatGPT").signedIn, false);
}

TEST(SignIn, StatusMessagesAndReadiness) {
    AgentProviderStatus codex{AgentProvider::codex};
    EXPECT_EQ(codex.message(), "Install Node.js 18 or later from https://nodejs.org first. Install Codex with npm install -g "
                               "@openai/codex in a terminal, then sign in with codex login.");
    AgentProviderStatus claude{AgentProvider::claude};
    EXPECT_EQ(claude.message(), "Install Node.js 18 or later from https://nodejs.org first. Install Claude Code with npm "
                                "install -g @anthropic-ai/claude-code in a terminal, then sign in with claude auth login.");
    codex.hasNode = true;
    EXPECT_EQ(codex.message(), "Install Codex with npm install -g @openai/codex in a terminal, then sign in with codex login.")
        << "no word of Node.js when it is there";
    for (auto [output, major] : {std::pair{"v20.20.2\n", std::optional<int>(20)}, std::pair{"v18.0.0", std::optional<int>(18)},
                                 std::pair{"20.1.0", std::optional<int>()}, std::pair{"v", std::optional<int>()},
                                 std::pair{"", std::optional<int>()}}) {
        EXPECT_EQ(cli_installations::nodeMajorVersion(output), major) << output;
    }
    claude.installation = CLIInstallation{AgentProvider::claude, "/c", CLIVersion::parse("2.1.328"), "2.1.328"};
    EXPECT_EQ(claude.message(), "Checking sign-in…");
    EXPECT_FALSE(claude.isReady());
    claude.authentication = AgentAuthentication{std::nullopt, "unknown"};
    EXPECT_FALSE(claude.isReady());
    claude.authentication->signedIn = true;
    EXPECT_TRUE(claude.isReady());
    claude.installation->version = CLIVersion::parse("2.1.0");
    EXPECT_FALSE(claude.isReady());
    EXPECT_EQ(claude.message().rfind("Update Claude Code", 0), 0u);
}

TEST(SignIn, DiscoveryFindsTheToolsThenAsksEachForItsSignIn) {
    Harness h;
    fs::path home = h.temp / "home";
    fs::create_directories(home / ".local/bin");
    fs::create_symlink(fs::canonical(fake_tools::script()), home / ".local/bin/claude");
    fs::create_directories(home / ".npm-global/bin");
    fs::create_symlink(fs::canonical(fake_tools::script()), home / ".npm-global/bin/codex");
    testing::writeFile(h.authFile.string() + ".codex", "@stderr API key configured - sk-fake-***-0000\n@exit 0\n");
    testing::writeFile(h.authFile.string() + ".claude",
                       "{\"loggedIn\":true,\"authMethod\":\"claude.ai\",\"email\":\"dev@example.com\",\"subscriptionType\":\"max\"}\n");
    testing::writeFile(home / ".codex/models_cache.json",
                       R"({"client_version":"0.170.0","models":[{"slug":"gpt-6-luna","visibility":"list"}]})");
    testing::writeFile(h.scenarioFile, "@input\n@replay claude-stream-json.jsonl\n");

    auto environment = h.environment();
    environment["ANTHROPIC_API_KEY"] = "sk-ant-test";
    AgentRuntime runtime(std::nullopt, std::nullopt, environment, home);
    EXPECT_TRUE(runtime.isCheckingInstallations());
    try {
        runtime.start(h.request(AgentProvider::claude));
        FAIL() << "started while finding the tools";
    } catch (const AgentRuntimeError& error) {
        EXPECT_EQ(error.message(), "Vesk is still finding Claude Code. Send again in a moment.");
    }
    bool checked = false;
    runtime.refreshAuthentication([&] { checked = true; });
    ASSERT_TRUE(testing::runUntil([&] { return checked; }, 20000));
    EXPECT_FALSE(runtime.isCheckingInstallations());

    const auto& codex = runtime.providers().at(AgentProvider::codex);
    ASSERT_TRUE(codex.installation);
    EXPECT_EQ(codex.installation->url, home / ".npm-global/bin/codex");
    EXPECT_EQ(codex.authentication->method, "apikey");
    const auto& claude = runtime.providers().at(AgentProvider::claude);
    ASSERT_TRUE(claude.installation);
    EXPECT_EQ(claude.installation->url, home / ".local/bin/claude");
    EXPECT_EQ(claude.message(), "Signed in to Claude Code \u00B7 dev@example.com \u00B7 max plan");
    EXPECT_EQ(runtime.readyProviders(), (std::set<AgentProvider>{AgentProvider::codex, AgentProvider::claude}));
    EXPECT_EQ(runtime.catalog().codex.front().id, "gpt-6-luna");
    EXPECT_EQ(runtime.codexUpdateNote(), "Update Codex with codex update in a terminal to use gpt-6-luna.");

    // Neither the sign-in probe nor a run under a subscription sign-in sees the key.
    EXPECT_EQ(testing::readFile(h.record / "claude.env").find("ANTHROPIC_API_KEY"), std::string::npos);
    auto run = h.run(runtime, h.request(AgentProvider::claude));
    EXPECT_EQ(run->status(), AgentRunStatus::completed);
    std::string runEnvironment = testing::readFile(h.record / "claude.env");
    EXPECT_EQ(runEnvironment.find("ANTHROPIC_API_KEY"), std::string::npos);
    EXPECT_NE(runEnvironment.find("NO_COLOR=1"), std::string::npos);
    EXPECT_NE(runEnvironment.find("PATH=" + (home / ".local/bin").string() + ":"), std::string::npos);

    // A tool removed between checks loses its installation and its sign-in. A codex installed on
    // this machine itself (a developer's, or the one the agent tests run) may be found instead,
    // never signed in under the test's home.
    fs::remove(home / ".npm-global/bin/codex");
    checked = false;
    runtime.refreshAuthentication([&] { checked = true; });
    ASSERT_TRUE(testing::runUntil([&] { return checked; }, 20000));
    const auto& after = runtime.providers().at(AgentProvider::codex);
    if (after.installation) {
        EXPECT_NE(after.installation->url, home / ".npm-global/bin/codex");
    } else {
        EXPECT_FALSE(after.authentication);
    }
    EXPECT_EQ(runtime.readyProviders(), std::set<AgentProvider>{AgentProvider::claude});
}

// The variables a fake tool recorded, without those its shell sets itself.
std::map<std::string, std::string> recordedEnvironment(const fs::path& file) {
    std::map<std::string, std::string> variables;
    std::istringstream in(testing::readFile(file));
    for (std::string line; std::getline(in, line);) {
        auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string name = line.substr(0, equals);
        if (name == "PWD" || name == "OLDPWD" || name == "SHLVL" || name == "_") continue;
        variables[name] = line.substr(equals + 1);
    }
    return variables;
}

bool containsInOrder(const std::vector<std::string>& arguments, const std::vector<std::string>& run) {
    return std::search(arguments.begin(), arguments.end(), run.begin(), run.end()) != arguments.end();
}

// Claude Code's answer depends on the key variables and on whether it reads the user's settings;
// the verdict shown must be what a task launched afterwards meets.
TEST(SignIn, ClaudeIsAskedInTheEnvironmentAndWithTheSettingsItsTasksGet) {
    struct Case {
        const char* name;
        bool keyInEnvironment;
        std::string probe;  // the fake's sign-in scenario
        AgentAuthentication expected;
    };
    const std::string signedOut = "@if-arg --setting-sources {\"loggedIn\":false,\"authMethod\":\"none\"}\n"
                                  "@if-arg --setting-sources @exit 1\n";
    std::vector<Case> cases{
        {"a key in the environment", true,
         "@if-env ANTHROPIC_API_KEY {\"loggedIn\":true,\"authMethod\":\"api_key\",\"apiKeySource\":\"ANTHROPIC_API_KEY\"}\n"
         "@unless-env ANTHROPIC_API_KEY {\"loggedIn\":false,\"authMethod\":\"none\"}\n"
         "@unless-env ANTHROPIC_API_KEY @exit 1\n",
         {true, "Signed in to Claude Code", "api_key", std::nullopt, std::nullopt}},
        {"a sign-in only the user's settings give", false,
         "@unless-arg --setting-sources {\"loggedIn\":true,\"authMethod\":\"api_key\",\"apiKeySource\":\"apiKeyHelper\"}\n" +
             signedOut,
         {false, "Sign in with claude auth login in a terminal", std::nullopt, std::nullopt, std::nullopt}},
        {"a subscription with a key in the environment", true,
         "@if-env ANTHROPIC_API_KEY {\"loggedIn\":true,\"authMethod\":\"api_key\"}\n"
         "@unless-env ANTHROPIC_API_KEY {\"loggedIn\":true,\"authMethod\":\"claude.ai\",\"subscriptionType\":\"max\"}\n",
         {true, "Signed in to Claude Code \u00B7 max plan", "claude.ai", std::nullopt, "max"}},
    };
    const auto& settingsFlags = agent_command_line::claudeSettingsArguments();
    for (const auto& c : cases) {
        Harness h;
        testing::writeFile(h.authFile.string() + ".claude", c.probe);
        testing::writeFile(h.scenarioFile, "@input\n@replay claude-stream-json.jsonl\n");
        auto environment = h.environment();
        if (c.keyInEnvironment) environment["ANTHROPIC_API_KEY"] = "sk-ant-test";
        AgentRuntime runtime(std::vector<CLIInstallation>{{AgentProvider::claude, h.bin / "claude", CLIVersion::parse("2.1.328"), "2.1.328"}},
                             std::nullopt, environment, h.temp / "home");
        bool checked = false;
        runtime.refreshAuthentication([&] { checked = true; });
        ASSERT_TRUE(testing::runUntil([&] { return checked; }, 20000)) << c.name;
        const auto& answer = runtime.providers().at(AgentProvider::claude).authentication;
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->message, c.expected.message) << c.name;
        EXPECT_EQ(*answer, c.expected) << c.name;
        EXPECT_EQ(runtime.readyProviders().contains(AgentProvider::claude), c.expected.signedIn == true) << c.name;

        auto probeArguments = h.recordedArguments("claude");
        auto probeEnvironment = recordedEnvironment(h.record / "claude.env");
        auto run = h.run(runtime, h.request(AgentProvider::claude));
        EXPECT_EQ(run->status(), AgentRunStatus::completed) << c.name;
        auto taskEnvironment = recordedEnvironment(h.record / "claude.env");
        // The run's own temporary folder is all the task has more.
        for (const char* own : {"TMPDIR", "CLAUDE_CODE_TMPDIR"}) EXPECT_EQ(taskEnvironment.erase(own), 1u) << c.name;
        EXPECT_EQ(probeEnvironment, taskEnvironment) << c.name;
        EXPECT_EQ(taskEnvironment.contains("ANTHROPIC_API_KEY"), c.keyInEnvironment && c.expected.method == "api_key") << c.name;
        std::vector<std::string> probeFlags = settingsFlags;
        probeFlags.insert(probeFlags.end(), {"auth", "status"});
        EXPECT_EQ(probeArguments, probeFlags) << c.name;
        EXPECT_TRUE(containsInOrder(h.recordedArguments("claude"), settingsFlags)) << c.name;
    }
}

}  // namespace
}  // namespace vesk
