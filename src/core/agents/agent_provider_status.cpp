/*
 * Turns what the tools' sign-in commands print into one AgentAuthentication, and combines it with
 * the installation into readiness and a single line of advice. An answer that can't be read leaves
 * signedIn absent, which is not ready but is not reported as signed out either. isReady and
 * message test the same things in the same order: installation, version, then sign-in.
 */
#include "core/agents/agent_provider_status.h"

#include "core/base/json.h"
#include "core/text/unicode.h"

namespace vesk {

AgentAuthentication AgentAuthentication::codex(int status, const std::string& output) {
    std::string lower = unicode::lowercasedASCII(output);
    // The signed-out test comes first, so a non-zero exit is never read as a sign-in, whatever
    // else the output says.
    if (status != 0 || lower.find("not logged in") != std::string::npos) {
        return {false, "Sign in with codex login in a terminal", std::nullopt, std::nullopt, std::nullopt};
    }
    if (lower.find("api key") != std::string::npos) {
        return {true, "Signed in to Codex with an API key", std::string("apikey"), std::nullopt, std::nullopt};
    }
    return {true, "Signed in to Codex with ChatGPT", std::string("chatgpt"), std::nullopt, std::nullopt};
}

AgentAuthentication AgentAuthentication::claude(int, const std::string& output) {
    AgentAuthentication unknown{std::nullopt, "Run claude auth status in a terminal to check your sign-in", std::nullopt,
                                std::nullopt, std::nullopt};
    // Text before the object is skipped; the exit status is ignored, since the JSON alone decides.
    auto brace = output.find('{');
    if (brace == std::string::npos) return unknown;
    auto document = json::parse(std::string_view(output).substr(brace));
    if (!document || !document->is_object()) return unknown;
    auto loggedIn = json::optionalBoolean(*document, "loggedIn");
    if (!loggedIn) return unknown;
    if (!*loggedIn) return {false, "Sign in with claude auth login in a terminal", std::nullopt, std::nullopt, std::nullopt};

    AgentAuthentication signedIn{true, "", json::optionalString(*document, "authMethod"),
                                 json::optionalString(*document, "email"), json::optionalString(*document, "subscriptionType")};
    std::string details;
    if (signedIn.account) details = *signedIn.account;
    // The separator appears only between two parts: a plan "max" without an account gives "Signed
    // in to Claude Code · max plan".
    if (signedIn.plan) details += (details.empty() ? "" : " · ") + *signedIn.plan + " plan";
    signedIn.message = details.empty() ? "Signed in to Claude Code" : "Signed in to Claude Code · " + details;
    return signedIn;
}

bool AgentProviderStatus::isReady() const {
    // Comparing the optional with true makes an unknown sign-in count as not ready.
    return installation && !cli_installations::versionProblem(*installation) && authentication &&
           authentication->signedIn == true;
}

std::string AgentProviderStatus::message() const {
    if (!installation) {
        // On Linux both tools come from npm.
        bool codex = provider == AgentProvider::codex;
        std::string command = codex ? "npm install -g @openai/codex" : "npm install -g @anthropic-ai/claude-code";
        std::string signIn = signInCommand(provider);
        std::string node = hasNode ? "" : "Install Node.js 18 or later from https://nodejs.org first. ";
        return node + "Install " + displayName(provider) + " with " + command + " in a terminal, then sign in with " + signIn + ".";
    }
    // An unsuitable version is told before the sign-in, because signing in would not make the tool
    // ready.
    if (auto problem = cli_installations::versionProblem(*installation)) return *problem;
    if (!authentication) return "Checking sign-in…";
    return authentication->message;
}

std::string signInCommand(AgentProvider provider) {
    return provider == AgentProvider::codex ? "codex login" : "claude auth login";
}

std::string signInRefused(AgentProvider provider, std::optional<std::int64_t> httpStatus) {
    // Without a status the reason is left out and the sentence says simply that the tool is not
    // signed in.
    std::string why =
        httpStatus ? ": its model service refused the sign-in (HTTP " + std::to_string(*httpStatus) + ")" : "";
    return displayName(provider) + " is not signed in" + why + ". Sign in with " + signInCommand(provider) +
           " in a terminal, then try again.";
}

}  // namespace vesk
