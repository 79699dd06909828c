// Why a task cannot go as it is, its sentence and its button, and what the agents' statuses say of it.
#include "core/composer/composer_problem.h"

#include "core/onboardingscreen/agent_setup.h"

namespace vesk {
namespace {

// Relies on there being two agents: whatever is not Claude maps to Claude.
AgentProvider other(AgentProvider provider) {
    return provider == AgentProvider::claude ? AgentProvider::codex : AgentProvider::claude;
}

}  // namespace

std::string ComposerProblem::message() const {
    switch (kind) {
        case Kind::agentMissing:
            // Reads `use` without a check, so a problem of this kind must carry one;
            // agentProblem() fills it in whenever it reports a missing agent.
            return displayName(provider) + " isn’t installed on this computer. Send to " + displayName(*use) +
                   " instead.";
        case Kind::agentNotReady:
            // With another agent to offer, the sentence gives the reason, or a general one when it
            // is empty, and leaves the status message out. Without one, the status message follows
            // the reason and gets a full stop if it lacks one: "Not signed in" becomes "Not signed
            // in."
            if (use)
                return (reason.empty() ? displayName(provider) + " isn’t ready." : reason) + " Send to " +
                       displayName(*use) + " instead.";
            return (reason.empty() ? "" : reason + " ") +
                   (statusMessage.ends_with(".") ? statusMessage : statusMessage + ".");
        case Kind::noAgents:
            return "Connect Claude Code or Codex to send tasks to your projects.";
        case Kind::routerUnreachable:
            return "Couldn’t reach the router. Choose a project to send this now.";
        case Kind::offline:
            return "You’re offline. Choose a project; the task starts when you’re back.";
        case Kind::offlineConversation:
            return "You’re offline. Send this when you’re back online.";
        case Kind::projectRefused:
            return statusMessage;
    }
    return "";
}

// Follows the same `use` as message(), so the button and the sentence name the same agent. No
// title means no button: those kinds have no other agent or project to offer as a way out.
std::optional<std::string> ComposerProblem::actionTitle() const {
    switch (kind) {
        case Kind::agentMissing:
            return "Use " + displayName(*use);
        case Kind::agentNotReady:
            return use ? "Use " + displayName(*use) : std::string("Open Settings");
        case Kind::noAgents:
            return std::string("Open Settings");
        case Kind::routerUnreachable:
        case Kind::offline:
            return std::string("Choose");
        case Kind::offlineConversation:
        case Kind::projectRefused:
            return std::nullopt;
    }
    return std::nullopt;
}

// The order of the checks matters: each one relies on those before it having ruled out the simpler
// causes. No result means the send is not held up by the agent, or that its state is still being
// found out.
std::optional<ComposerProblem> ComposerProblem::agentProblem(AgentProvider provider,
                                                             const std::set<AgentProvider>& installed,
                                                             const std::set<AgentProvider>& ready, bool checking,
                                                             const std::string& message, const std::string& reason) {
    if (installed.empty()) {
        // An empty set during the check may only mean that the tools have not been found yet, so
        // nothing is reported until it ends.
        if (checking) return std::nullopt;
        return ComposerProblem{Kind::noAgents, provider, std::nullopt, ""};
    }
    // The other agent must be the installed one here, because the set is not empty and lacks this
    // provider.
    if (!installed.contains(provider)) return ComposerProblem{Kind::agentMissing, provider, other(provider), ""};
    if (ready.contains(provider)) return std::nullopt;
    // Matches the status sentence word for word. If that wording changes elsewhere, this must
    // change with it, or the note would report a problem while the sign-in is still being checked.
    if (message == "Checking sign-in…") return std::nullopt;
    std::optional<AgentProvider> use;
    // Offered only when it is ready, which decides between a button that switches agents and one
    // that opens the settings.
    if (ready.contains(other(provider))) use = other(provider);
    return ComposerProblem{Kind::agentNotReady, provider, use, message, reason};
}

std::optional<std::string> ComposerProblem::automaticSignInHint(
    const std::map<AgentProvider, AgentProviderStatus>& statuses) {
    std::vector<std::string> commands;
    // Claude Code first: the order the tools are offered in.
    for (AgentProvider each : {AgentProvider::claude, AgentProvider::codex}) {
        auto found = statuses.find(each);
        // A tool that is not installed is skipped, while the two checks below end the whole hint:
        // one ready tool makes it needless, and one uncertain sign-in makes it premature.
        if (found == statuses.end() || !found->second.installation) continue;
        if (found->second.isReady()) return std::nullopt;
        const auto& signIn = found->second.authentication;
        // Only a sign-in known to be false goes on to a command; a missing record counts as
        // unknown.
        if (!signIn || signIn->signedIn != false) return std::nullopt;
        commands.push_back(each == AgentProvider::codex ? "codex login" : "claude auth login");
    }
    if (commands.empty()) return std::nullopt;
    std::string joinedCommands = commands.front();
    for (std::size_t index = 1; index < commands.size(); ++index) joinedCommands += " or " + commands[index];
    return "Sign in with " + joinedCommands + " in a terminal";
}

std::optional<ComposerProblem> ComposerProblem::agentProblem(AgentRuntime& runtime, AgentProvider provider,
                                                             const std::optional<std::string>& message) {
    const auto& statuses = runtime.providers.get();
    const bool checking = runtime.isCheckingInstallations.get();
    std::string said, reason;
    // A provider without a status leaves both texts empty. The reason comes from the tool's own
    // status even when the caller passes a message, which replaces the status sentence alone.
    if (auto found = statuses.find(provider); found != statuses.end()) {
        said = found->second.message();
        reason = AgentSetup::announcement({AgentSetup(found->second, checking)});
    }
    // The caller's message also goes through the sign-in check above, so passing one replaces the
    // text compared there.
    return agentProblem(provider, runtime.installedProviders(), runtime.readyProviders(), checking,
                        message.value_or(said), reason);
}

}  // namespace vesk
