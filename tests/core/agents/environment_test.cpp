/*
 * Checks which variables of the browser's environment reach a claude or codex process. child()
 * works from a list: a variable passes if it is general, belongs to that provider or was named by
 * the user. Session variables are dropped even when named, and a subscription sign-in hides the
 * key variables. PATH is put together anew from several sources, and NO_COLOR is set to 1. All of
 * this is pure data in and out, so no process is started.
 */
#include "core/agents/agent_environment.h"

#include <algorithm>
#include "support/testing.h"

namespace vesk {
namespace {

using agent_environment::Environment;
namespace env = agent_environment;

TEST(AgentEnvironment, DropsEnclosingSessionVariables) {
    // Looks as if the browser had been started from within both a Claude Code and a Codex session.
    // The two folder settings, CLAUDE_CONFIG_DIR and CODEX_HOME, belong to the user and not to the
    // session, so they have to survive.
    Environment parent{{"CLAUDECODE", "1"},         {"CLAUDE_CODE_ENTRYPOINT", "cli"}, {"CLAUDE_CONFIG_DIR", "/c"},
                       {"ANTHROPIC_BASE_URL", "u"},  {"CODEX_THREAD_ID", "t"},         {"CODEX_HOME", "/h"},
                       {"CODEX_SANDBOX", "seatbelt"}, {"HOME", "/home/u"},              {"NO_COLOR", "0"}};
    for (AgentProvider provider : allAgentProviders) {
        // Named by the user or not, an enclosing session's variables never pass.
        Environment child = env::child(provider, parent, "/home/u", std::nullopt, std::nullopt, std::nullopt,
                                       {"CLAUDECODE", "CLAUDE_CODE_ENTRYPOINT", "CODEX_THREAD_ID", "CODEX_SANDBOX"});
        // ANTHROPIC_BASE_URL is not among the named variables. It goes for codex because it
        // belongs to claude, and for claude because an enclosing session may have set it.
        for (const char* gone :
             {"CLAUDECODE", "CLAUDE_CODE_ENTRYPOINT", "ANTHROPIC_BASE_URL", "CODEX_THREAD_ID", "CODEX_SANDBOX"}) {
            EXPECT_FALSE(child.count(gone)) << gone;
        }
        EXPECT_EQ(child["HOME"], "/home/u");
        // Overrides the parent's "0" and does not copy it.
        EXPECT_EQ(child["NO_COLOR"], "1");
    }
    EXPECT_EQ(env::child(AgentProvider::claude, parent, "/home/u", std::nullopt, std::nullopt,
                         std::nullopt)["CLAUDE_CONFIG_DIR"],
              "/c");
    EXPECT_EQ(
        env::child(AgentProvider::codex, parent, "/home/u", std::nullopt, std::nullopt, std::nullopt)["CODEX_HOME"],
        "/h");

    // Without a session marker the endpoint stays.
    Environment plain = env::child(AgentProvider::claude, {{"ANTHROPIC_BASE_URL", "u"}}, "/home/u", std::nullopt,
                                   std::nullopt, std::nullopt);
    // The same variable as above, now kept, because nothing in this parent points to an enclosing
    // session.
    EXPECT_EQ(plain["ANTHROPIC_BASE_URL"], "u");
}

TEST(AgentEnvironment, SubscriptionSignInHidesKeyVariables) {
    // No session variables here, so the sign-in method alone decides what is removed.
    Environment parent{{"ANTHROPIC_API_KEY", "k"}, {"ANTHROPIC_AUTH_TOKEN", "t"}, {"ANTHROPIC_BASE_URL", "u"}};
    Environment subscription =
        env::child(AgentProvider::claude, parent, "/home/u", std::string("claude.ai"), std::nullopt, std::nullopt);
    // The endpoint goes together with the keys, since all three would steer the tool away from the
    // subscription.
    EXPECT_FALSE(subscription.count("ANTHROPIC_API_KEY") || subscription.count("ANTHROPIC_AUTH_TOKEN") ||
                 subscription.count("ANTHROPIC_BASE_URL"));
    Environment key =
        env::child(AgentProvider::claude, parent, "/home/u", std::string("api_key"), std::nullopt, std::nullopt);
    // Signed in with a key, the tool needs the variable, so it stays.
    EXPECT_EQ(key["ANTHROPIC_API_KEY"], "k");
    Environment none = env::child(AgentProvider::claude, parent, "/home/u", std::nullopt, std::nullopt, std::nullopt);
    // An unknown sign-in method hides nothing.
    EXPECT_EQ(none["ANTHROPIC_API_KEY"], "k");
}

TEST(AgentEnvironment, SearchPathOrder) {
    // The order is the executable's own folder, ~/.local/bin, Homebrew's folder, /usr/local/bin,
    // the login shell's path and then the parent's path. The first occurrence of a folder wins and
    // later ones are dropped.
    Environment parent{{"PATH", "/usr/local/bin:/usr/bin:/bin"}};
    EXPECT_EQ(env::child(AgentProvider::codex, parent, "/home/u", std::nullopt, std::nullopt, std::nullopt)["PATH"],
              "/home/u/.local/bin:/home/linuxbrew/.linuxbrew/bin:/usr/local/bin:/usr/bin:/bin");
    // The tool lives in Homebrew's folder, which therefore moves to the front and is not repeated
    // in its usual place. The login path "/opt/node/bin::/usr/bin" adds /opt/node/bin; its empty
    // middle entry is skipped, because a shell would read that as the current folder.
    EXPECT_EQ(env::child(AgentProvider::codex, parent, "/home/u", std::nullopt,
                         std::filesystem::path("/home/linuxbrew/.linuxbrew/bin/claude"),
                         std::string("/opt/node/bin::/usr/bin"))["PATH"],
              "/home/linuxbrew/.linuxbrew/bin:/home/u/.local/bin:/usr/local/bin:/opt/node/bin:/usr/bin:/bin");
    // With no PATH in the parent the system folders are still there.
    EXPECT_EQ(env::child(AgentProvider::codex, {}, "/home/u", std::nullopt, std::nullopt, std::nullopt)["PATH"],
              "/home/u/.local/bin:/home/linuxbrew/.linuxbrew/bin:/usr/local/bin:/usr/bin:/bin");
    // The shorter form, for running one executable: its folder and the system folders, without
    // those in home.
    EXPECT_EQ(env::forExecutable("/opt/x/codex", {})["PATH"], "/opt/x:/usr/bin:/bin");
    EXPECT_EQ(env::joinedPath({}), "");
    // Empty parts, missing parts and parts made of nothing but colons all vanish, leaving no stray
    // colon.
    EXPECT_EQ(env::joinedPath({std::string(""), std::nullopt, std::string("::")}), "");
}

// A browser environment as a developer's machine has it: sign-ins of other tools, cloud keys,
// database passwords, and the variables the tools and the system need.
const Environment& developerEnvironment() {
    // Built once and shared by the tests as const, so they read it with at() and cannot change it
    // for one another. It holds no session variables, which would remove ANTHROPIC_BASE_URL and
    // upset the table below.
    static const Environment environment{{"PATH", "/usr/bin:/bin"},
                                         {"HOME", "/home/u"},
                                         {"USER", "u"},
                                         {"LOGNAME", "u"},
                                         {"SHELL", "/bin/bash"},
                                         {"LANG", "de_DE.UTF-8"},
                                         {"LC_ALL", "de_DE.UTF-8"},
                                         {"LC_TIME", "C"},
                                         {"TERM", "xterm-256color"},
                                         {"TZ", "Europe/Berlin"},
                                         {"HTTPS_PROXY", "http://proxy:3128"},
                                         {"https_proxy", "http://proxy:3128"},
                                         {"NO_PROXY", "localhost"},
                                         {"XDG_CONFIG_HOME", "/home/u/.config"},
                                         {"XDG_CACHE_HOME", "/home/u/.cache"},
                                         {"ANTHROPIC_API_KEY", "sk-ant"},
                                         {"ANTHROPIC_BASE_URL", "http://127.0.0.1:9"},
                                         {"ANTHROPIC_MODEL", "opus"},
                                         {"CLAUDE_CONFIG_DIR", "/home/u/.claude"},
                                         {"DISABLE_TELEMETRY", "1"},
                                         {"OPENAI_API_KEY", "sk-openai"},
                                         {"OPENAI_BASE_URL", "http://127.0.0.1:8/v1"},
                                         {"CODEX_HOME", "/home/u/.codex"},
                                         {"CODEX_API_KEY", "sk-codex"},
                                         {"GITHUB_TOKEN", "ghp_secret"},
                                         {"GH_TOKEN", "ghp_secret"},
                                         {"AWS_ACCESS_KEY_ID", "AKIA"},
                                         {"AWS_SECRET_ACCESS_KEY", "aws-secret"},
                                         {"AWS_SESSION_TOKEN", "aws-session"},
                                         {"PGPASSWORD", "pg-secret"},
                                         {"DATABASE_URL", "postgres://u:pw@db/app"},
                                         {"NPM_TOKEN", "npm-secret"},
                                         {"SSH_AUTH_SOCK", "/run/user/1000/ssh"},
                                         {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
                                         {"XDG_RUNTIME_DIR", "/run/user/1000"},
                                         {"DISPLAY", ":0"},
                                         {"WAYLAND_DISPLAY", "wayland-0"},
                                         {"TMPDIR", "/tmp"},
                                         {"LD_PRELOAD", "/tmp/x.so"},
                                         {"MY_PLUGIN_TOKEN", "mine"}};
    return environment;
}

// Compares the whole environment with a table, for each provider in turn. An empty list means that
// the variable reaches neither tool unless the user names it. A variable added to the developer
// environment needs a row here too.
TEST(AgentEnvironment, OnlyListedVariablesPass) {
    struct Case {
        const char* name;
        std::vector<AgentProvider> reaches;  // the tools the variable reaches without being named
    };
    const std::vector<AgentProvider> both{AgentProvider::codex, AgentProvider::claude};
    const std::vector<Case> cases{
        {"HOME", both},
        {"USER", both},
        {"LOGNAME", both},
        {"SHELL", both},
        {"LANG", both},
        {"LC_ALL", both},
        {"LC_TIME", both},
        {"TERM", both},
        {"TZ", both},
        {"HTTPS_PROXY", both},
        {"https_proxy", both},
        {"NO_PROXY", both},
        {"XDG_CONFIG_HOME", both},
        {"XDG_CACHE_HOME", both},
        {"ANTHROPIC_API_KEY", {AgentProvider::claude}},
        {"ANTHROPIC_BASE_URL", {AgentProvider::claude}},
        {"ANTHROPIC_MODEL", {AgentProvider::claude}},
        {"CLAUDE_CONFIG_DIR", {AgentProvider::claude}},
        {"DISABLE_TELEMETRY", {AgentProvider::claude}},
        {"OPENAI_API_KEY", {AgentProvider::codex}},
        {"OPENAI_BASE_URL", {AgentProvider::codex}},
        {"CODEX_HOME", {AgentProvider::codex}},
        {"CODEX_API_KEY", {AgentProvider::codex}},
        {"GITHUB_TOKEN", {}},
        {"GH_TOKEN", {}},
        {"AWS_ACCESS_KEY_ID", {}},
        {"AWS_SECRET_ACCESS_KEY", {}},
        {"AWS_SESSION_TOKEN", {}},
        {"PGPASSWORD", {}},
        {"DATABASE_URL", {}},
        {"NPM_TOKEN", {}},
        {"SSH_AUTH_SOCK", {}},
        {"DBUS_SESSION_BUS_ADDRESS", {}},
        {"XDG_RUNTIME_DIR", {}},
        {"DISPLAY", {}},
        {"WAYLAND_DISPLAY", {}},
        {"TMPDIR", {}},
        {"LD_PRELOAD", {}},
        {"MY_PLUGIN_TOKEN", {}},
    };
    // Keeps the table complete: 39 rows and PATH make up the 40 variables. It is an ASSERT because
    // the later checks mean little if a row is missing.
    ASSERT_EQ(cases.size() + 1, developerEnvironment().size());  // PATH is rebuilt, not passed
    for (AgentProvider provider : allAgentProviders) {
        Environment child =
            env::child(provider, developerEnvironment(), "/home/u", std::nullopt, std::nullopt, std::nullopt);
        for (const auto& c : cases) {
            bool reaches = std::find(c.reaches.begin(), c.reaches.end(), provider) != c.reaches.end();
            EXPECT_EQ(child.count(c.name), reaches ? 1u : 0u) << c.name << " for " << rawValue(provider);
            if (reaches) {
                // Indexing a missing name would insert it and spoil the size check below, so this
                // happens only after the variable was expected and checked.
                EXPECT_EQ(child[c.name], developerEnvironment().at(c.name)) << c.name;
            }
        }
        // Catches variables that no row mentions. For claude that is 14 shared and 5 of its own,
        // plus 2, so 21; codex has 4 of its own and ends at 20.
        EXPECT_EQ(child.size(), std::count_if(cases.begin(), cases.end(),
                                              [&](const Case& c) {
                                                  return std::find(c.reaches.begin(), c.reaches.end(), provider) !=
                                                         c.reaches.end();
                                              }) +
                                    2u)  // PATH and NO_COLOR
            << rawValue(provider);
    }
}

TEST(AgentEnvironment, NamedVariablesPassForTheirToolOnly) {
    // NOT_SET is named but absent from the parent, and must not turn up as an empty variable.
    Environment codex = env::child(AgentProvider::codex, developerEnvironment(), "/home/u", std::nullopt, std::nullopt,
                                   std::nullopt, {"MY_PLUGIN_TOKEN", "AWS_SESSION_TOKEN", "NOT_SET"});
    // The same parent with nothing named, to show that names given for one tool do not carry over
    // to the other.
    Environment claude = env::child(AgentProvider::claude, developerEnvironment(), "/home/u", std::nullopt,
                                    std::nullopt, std::nullopt, {});
    EXPECT_EQ(codex["MY_PLUGIN_TOKEN"], "mine");
    EXPECT_EQ(codex["AWS_SESSION_TOKEN"], "aws-session");
    // These checks use count() because operator[] would create the entry it looks for.
    EXPECT_FALSE(codex.count("NOT_SET"));
    EXPECT_FALSE(codex.count("AWS_SECRET_ACCESS_KEY"));  // a name, not a prefix
    EXPECT_FALSE(claude.count("MY_PLUGIN_TOKEN") || claude.count("AWS_SESSION_TOKEN"));
    // Naming a variable lets it cross to the other provider's tool, but the name has to match in
    // full. "ANTHROPIC_" does not let ANTHROPIC_API_KEY through.
    EXPECT_TRUE(env::passes("ANTHROPIC_API_KEY", AgentProvider::codex, {"ANTHROPIC_API_KEY"}));
    EXPECT_FALSE(env::passes("ANTHROPIC_API_KEY", AgentProvider::codex, {"ANTHROPIC_"}));
    // A named key still gives way to a subscription sign-in.
    Environment subscription = env::child(AgentProvider::claude, developerEnvironment(), "/home/u",
                                          std::string("claude.ai"), std::nullopt, std::nullopt, {"ANTHROPIC_API_KEY"});
    // The sign-in rule wins over the user's list, so naming a key cannot bring it back.
    EXPECT_FALSE(subscription.count("ANTHROPIC_API_KEY"));
}

}  // namespace
}  // namespace vesk
