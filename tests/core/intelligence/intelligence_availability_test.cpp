/*
 * Checks how the state of two command line tools is reduced to one availability value. Each case
 * builds a provider map through the status helper, sets it and the checking flag on a real
 * AgentRuntime, and compares the result. The runtime is shared by the cases, so each one replaces
 * both values before it asks.
 */
#include "core/intelligence/intelligence_availability.h"

#include "core/agents/agent_runtime.h"
#include "support/testing.h"

namespace vesk {
namespace {

enum class Tool { absent, unread, signedIn, signedOut, tooOld };

// Builds the status in stages and stops early: absent has no installation, unread has one but no
// authentication. A tool that is too old gets version 0.0.1 and still counts as signed in, so its
// unavailable result can come only from the version.
AgentProviderStatus status(AgentProvider provider, Tool tool) {
    AgentProviderStatus status;
    status.provider = provider;
    if (tool == Tool::absent) return status;
    status.installation = CLIInstallation{provider, "/usr/bin/tool",
                                          CLIVersion::parse(tool == Tool::tooOld ? "0.0.1" : "9.0.0"), ""};
    if (tool == Tool::unread) return status;
    status.authentication = AgentAuthentication{tool != Tool::signedOut, "", std::nullopt, std::nullopt, std::nullopt};
    return status;
}

TEST(IntelligenceAvailability, FollowsTheToolsAndTheirSignIn) {
    testing::TempFolder home;
    AgentRuntime runtime(std::vector<CLIInstallation>{}, std::nullopt, {}, home.path(), AgentRuntime::Discovery::whenBegun);
    struct Case {
        // An empty optional leaves the provider out of the map, which differs from absent, an
        // entry without an installation. With an empty map the checking flag decides between
        // checking and unavailable.
        std::optional<Tool> claude, codex;
        bool checking;
        IntelligenceAvailability expected;
    } cases[] = {
        {Tool::signedIn, Tool::absent, true, IntelligenceAvailability::ready},
        {Tool::absent, Tool::absent, false, IntelligenceAvailability::unavailable},
        {std::nullopt, std::nullopt, false, IntelligenceAvailability::unavailable},
        {std::nullopt, std::nullopt, true, IntelligenceAvailability::checking},
        {Tool::unread, Tool::absent, false, IntelligenceAvailability::checking},
        {Tool::signedOut, Tool::absent, false, IntelligenceAvailability::unavailable},
        {Tool::tooOld, std::nullopt, false, IntelligenceAvailability::unavailable},
        {Tool::tooOld, Tool::unread, false, IntelligenceAvailability::checking},
    };
    for (const auto& test : cases) {
        std::map<AgentProvider, AgentProviderStatus> providers;
        if (test.claude) providers[AgentProvider::claude] = status(AgentProvider::claude, *test.claude);
        if (test.codex) providers[AgentProvider::codex] = status(AgentProvider::codex, *test.codex);
        runtime.providers.set(providers);
        runtime.isCheckingInstallations.set(test.checking);
        EXPECT_EQ(intelligence_availability::of(runtime), test.expected)
            << int(test.claude.value_or(Tool::absent)) << " " << int(test.codex.value_or(Tool::absent)) << " "
            << test.checking;
    }
}

}  // namespace
}  // namespace vesk
