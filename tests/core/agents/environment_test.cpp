#include "core/agents/agent_environment.h"
#include "support/testing.h"

namespace vesk {
namespace {

using agent_environment::Environment;
namespace env = agent_environment;

TEST(AgentEnvironment, DropsEnclosingSessionVariables) {
    Environment parent{{"CLAUDECODE", "1"},         {"CLAUDE_CODE_ENTRYPOINT", "cli"}, {"CLAUDE_CONFIG_DIR", "/c"},
                       {"ANTHROPIC_BASE_URL", "u"},  {"CODEX_THREAD_ID", "t"},         {"CODEX_HOME", "/h"},
                       {"CODEX_SANDBOX", "seatbelt"}, {"HOME", "/home/u"},              {"NO_COLOR", "0"}};
    Environment child = env::child(parent, "/home/u", std::nullopt, std::nullopt, std::nullopt);
    for (const char* gone : {"CLAUDECODE", "CLAUDE_CODE_ENTRYPOINT", "ANTHROPIC_BASE_URL", "CODEX_THREAD_ID", "CODEX_SANDBOX"}) {
        EXPECT_FALSE(child.count(gone)) << gone;
    }
    EXPECT_EQ(child["CLAUDE_CONFIG_DIR"], "/c");
    EXPECT_EQ(child["CODEX_HOME"], "/h");
    EXPECT_EQ(child["HOME"], "/home/u");
    EXPECT_EQ(child["NO_COLOR"], "1");

    // Without a session marker the endpoint stays.
    Environment plain = env::child({{"ANTHROPIC_BASE_URL", "u"}}, "/home/u", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(plain["ANTHROPIC_BASE_URL"], "u");
}

TEST(AgentEnvironment, SubscriptionSignInHidesKeyVariables) {
    Environment parent{{"ANTHROPIC_API_KEY", "k"}, {"ANTHROPIC_AUTH_TOKEN", "t"}, {"ANTHROPIC_BASE_URL", "u"}};
    Environment subscription = env::child(parent, "/home/u", std::string("claude.ai"), std::nullopt, std::nullopt);
    EXPECT_FALSE(subscription.count("ANTHROPIC_API_KEY") || subscription.count("ANTHROPIC_AUTH_TOKEN") ||
                 subscription.count("ANTHROPIC_BASE_URL"));
    Environment key = env::child(parent, "/home/u", std::string("api_key"), std::nullopt, std::nullopt);
    EXPECT_EQ(key["ANTHROPIC_API_KEY"], "k");
    Environment none = env::child(parent, "/home/u", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(none["ANTHROPIC_API_KEY"], "k");
}

TEST(AgentEnvironment, SearchPathOrder) {
    Environment parent{{"PATH", "/usr/local/bin:/usr/bin:/bin"}};
    EXPECT_EQ(env::child(parent, "/home/u", std::nullopt, std::nullopt, std::nullopt)["PATH"],
              "/home/u/.local/bin:/home/linuxbrew/.linuxbrew/bin:/usr/local/bin:/usr/bin:/bin");
    EXPECT_EQ(env::child(parent, "/home/u", std::nullopt, std::filesystem::path("/home/linuxbrew/.linuxbrew/bin/claude"),
                         std::string("/opt/node/bin::/usr/bin"))["PATH"],
              "/home/linuxbrew/.linuxbrew/bin:/home/u/.local/bin:/usr/local/bin:/opt/node/bin:/usr/bin:/bin");
    EXPECT_EQ(env::child({}, "/home/u", std::nullopt, std::nullopt, std::nullopt)["PATH"],
              "/home/u/.local/bin:/home/linuxbrew/.linuxbrew/bin:/usr/local/bin:/usr/bin:/bin");
    EXPECT_EQ(env::forExecutable("/opt/x/codex", {})["PATH"], "/opt/x:/usr/bin:/bin");
    EXPECT_EQ(env::joinedPath({}), "");
    EXPECT_EQ(env::joinedPath({std::string(""), std::nullopt, std::string("::")}), "");
}

}  // namespace
}  // namespace vesk
