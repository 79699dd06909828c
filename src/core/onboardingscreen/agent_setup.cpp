/*
 * Maps the status of one agent tool to a state, the commands that lead on from it and a line about
 * its installation. The constructor looks at the installation, then its version, then the sign-in,
 * and the first unsettled one decides the state. The announcement is put together from setups
 * built this way.
 */
#include "core/onboardingscreen/agent_setup.h"

#include <glib.h>

#include "core/agents/cli_installations.h"
#include "core/wording/path_format.h"

namespace vesk {

using Kind = AgentSetup::State::Kind;

std::string AgentSetup::installCommand(AgentProvider provider) {
    // Both tools come from npm here.
    return provider == AgentProvider::codex ? "npm install -g @openai/codex"
                                            : "npm install -g @anthropic-ai/claude-code";
}

// The qualified name reaches the free function; the plain one would call this member again without
// end.
std::string AgentSetup::signInCommand(AgentProvider provider) { return vesk::signInCommand(provider); }

std::string AgentSetup::updateCommand(AgentProvider provider) {
    return provider == AgentProvider::codex ? "codex update" : "claude update";
}

std::string AgentSetup::installationLine(const CLIInstallation& installation, const std::string& home) {
    return installation.versionText + " \u00B7 " + PathFormat::shortened(installation.url.string(), home);
}

AgentSetup::AgentSetup(const AgentProviderStatus& status, bool checking) : provider(status.provider) {
    if (!status.installation) {
        // Matters only while no installation is known: a tool already found goes on to its version
        // even if the search still runs.
        if (checking) {
            state = {Kind::checking, {}};
            return;
        }
        state = {Kind::notInstalled, {}};
        // In the order to run them, since signing in needs the installed tool.
        commands = {installCommand(provider), signInCommand(provider)};
        if (!status.hasNode) requirement = kNodeRequirement;
        return;
    }
    // Filled before the version and sign-in tests, so an outdated or signed-out tool still shows
    // where it is.
    installation = installationLine(*status.installation, g_get_home_dir());
    // A version problem hides the sign-in state, and updating is then the one command offered.
    if (auto problem = cli_installations::versionProblem(*status.installation)) {
        state = {Kind::needsUpdate, *problem};
        commands = {updateCommand(provider)};
        return;
    }
    // A missing sign-in answer reads as checking, whatever the `checking` argument says.
    if (!status.authentication) {
        state = {Kind::checking, {}};
        return;
    }
    const auto& signedIn = status.authentication->signedIn;
    if (signedIn == true) {
        state = {Kind::ready, status.authentication->message};
        return;
    }
    // A `signedIn` equal to neither true nor false becomes unknown and keeps the message; both
    // outcomes offer the sign-in command.
    state = signedIn == false ? State{Kind::signedOut, {}} : State{Kind::unknown, status.authentication->message};
    commands = {signInCommand(provider)};
}

std::string AgentSetup::announcement(const std::vector<AgentSetup>& setups) {
    std::string text;
    for (const auto& setup : setups) {
        const char* phrase = "";
        switch (setup.state.kind) {
            case Kind::ready:
                phrase = " is ready.";
                break;
            case Kind::needsUpdate:
                phrase = " needs an update.";
                break;
            case Kind::unknown:
                phrase = " did not confirm its sign-in.";
                break;
            case Kind::checking:
                phrase = " is still being checked.";
                break;
            case Kind::notInstalled:
                phrase = " is not installed.";
                break;
            case Kind::signedOut:
                phrase = " is not signed in.";
                break;
        }
        // The space goes before every sentence but the first; an empty list gives empty text.
        text += (text.empty() ? "" : " ") + displayName(setup.provider) + phrase;
    }
    return text;
}

}  // namespace vesk
