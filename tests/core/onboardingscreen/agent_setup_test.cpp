#include <glib.h>
#include <gtest/gtest.h>

#include "core/agents/cli_installations.h"
#include "core/onboardingscreen/agent_setup.h"

namespace vesk {
namespace {

using P = AgentProvider;
using K = AgentSetup::State::Kind;

CLIInstallation installed(P provider, const char* version) {
    return {provider, std::string(g_get_home_dir()) + "/.local/bin/" + std::string(rawValue(provider)),
            CLIVersion::parse(version), version};
}

TEST(AgentSetup, EachStatusGivesItsStateAndCommands) {
    struct Case {
        const char* name;
        AgentProviderStatus status;
        bool checking;
        K kind;
        std::vector<std::string> commands;
        bool requirement;
    };
    AgentAuthentication in{true, "Signed in to Codex with ChatGPT"};
    AgentAuthentication out{false, "Sign in with codex login in a terminal"};
    AgentAuthentication unsure{std::nullopt, "Run claude auth status in a terminal to check your sign-in"};
    for (const Case& each : std::vector<Case>{
             {"codex absent",
              {P::codex},
              false,
              K::notInstalled,
              {"npm install -g @openai/codex", "codex login"},
              true},
             {"claude absent",
              {P::claude},
              false,
              K::notInstalled,
              {"npm install -g @anthropic-ai/claude-code", "claude auth login"},
              true},
             {"absent while checking", {P::claude}, true, K::checking, {}, false},
             {"too old though signed in",
              {P::codex, installed(P::codex, "0.1.0"), {}, in},
              false,
              K::needsUpdate,
              {"codex update"},
              false},
             {"signed in", {P::codex, installed(P::codex, "0.200.0"), {}, in}, false, K::ready, {}, false},
             {"signed out",
              {P::codex, installed(P::codex, "0.200.0"), {}, out},
              false,
              K::signedOut,
              {"codex login"},
              false},
             {"cannot tell",
              {P::claude, installed(P::claude, "2.5.0"), {}, unsure},
              false,
              K::unknown,
              {"claude auth login"},
              false},
             {"not probed yet",
              {P::claude, installed(P::claude, "2.5.0"), {}, std::nullopt},
              true,
              K::checking,
              {},
              false},
         }) {
        AgentSetup setup(each.status, each.checking);
        EXPECT_EQ(setup.state.kind, each.kind) << each.name;
        EXPECT_EQ(setup.commands, each.commands) << each.name;
        EXPECT_EQ(setup.requirement.has_value(), each.requirement) << each.name;
        EXPECT_EQ(setup.installation.has_value(), each.status.installation.has_value()) << each.name;
    }
}

TEST(AgentSetup, TheInstallationLineShortensTheHomeAndTheAnnouncementFollowsTheOrder) {
    AgentSetup ready(
        {P::claude, installed(P::claude, "2.5.0"), {}, AgentAuthentication{true, "Signed in to Claude Code"}}, false);
    EXPECT_EQ(ready.installation, "2.5.0 \u00B7 ~/.local/bin/claude");
    EXPECT_EQ(ready.state.message, "Signed in to Claude Code");
    AgentSetup absent({P::codex}, false);
    EXPECT_EQ(AgentSetup::announcement({ready, absent}), "Claude Code is ready. Codex is not installed.");
}

}  // namespace
}  // namespace vesk
