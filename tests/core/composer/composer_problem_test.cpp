// The sentences and buttons of what keeps a task from going, and what the agents' statuses say.
#include "core/composer/composer_problem.h"

#include <gtest/gtest.h>

#include "core/composer/composer_model.h"

namespace vesk {
namespace {

// Checks the wording shown when an agent cannot take a task, by calling the text functions with
// hand-made statuses and sets. The sign-in hint is tried first over a map of provider statuses.
// Then agentProblem is taken through a missing agent, one that is not ready, and no agent at all,
// followed by the problems with fixed sentences and the shortening and comparing of names. Nothing
// is shared between the tests, and the texts are compared whole, so any change of wording shows
// here.
TEST(ComposerTexts, AnAutomaticAgentsSignInNamesTheToolsThatAreInstalled) {
    auto status = [](AgentProvider provider, std::optional<bool> signedIn) {
        AgentProviderStatus made;
        made.provider = provider;
        made.installation =
            CLIInstallation{provider, provider == AgentProvider::codex ? "/usr/bin/codex" : "/usr/bin/claude"};
        // An empty value leaves the authentication unset, which stands for an installed tool whose
        // sign-in is not known; false means it is known to be signed out.
        if (signedIn) made.authentication = AgentAuthentication{signedIn, "", std::nullopt, std::nullopt, std::nullopt};
        return made;
    };
    using Statuses = std::map<AgentProvider, AgentProviderStatus>;
    struct Case {
        Statuses statuses;
        std::optional<std::string> hint;
    };
    // A tool is named only when it is installed and known to be signed out. In the fourth case
    // Codex has a status but no installation, so only Claude's command appears; with the sign-in
    // unknown, or no statuses, there is no hint. Two commands are joined by "or" in one sentence.
    const std::vector<Case> cases{
        {{{AgentProvider::claude, status(AgentProvider::claude, false)}},
         "Sign in with claude auth login in a terminal"},
        {{{AgentProvider::codex, status(AgentProvider::codex, false)}}, "Sign in with codex login in a terminal"},
        {{{AgentProvider::claude, status(AgentProvider::claude, false)},
          {AgentProvider::codex, status(AgentProvider::codex, false)}},
         "Sign in with claude auth login or codex login in a terminal"},
        {{{AgentProvider::claude, status(AgentProvider::claude, false)},
          {AgentProvider::codex, AgentProviderStatus{AgentProvider::codex}}},
         "Sign in with claude auth login in a terminal"},
        {{{AgentProvider::claude, status(AgentProvider::claude, std::nullopt)}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComposerProblem::automaticSignInHint(c.statuses), c.hint) << c.hint.value_or("none");
}

TEST(ComposerTexts, ProblemsAndTheirButtons) {
    using P = ComposerProblem;
    const std::set<AgentProvider> codex{AgentProvider::codex}, both{AgentProvider::codex, AgentProvider::claude}, none;
    // After the agent come the installed agents and then the ready ones. Claude is in neither set
    // while Codex is in both, so the sentence reports a missing install and the button offers
    // Codex.
    auto missing = ComposerProblem::agentProblem(AgentProvider::claude, codex, codex, false, "");
    // The optional is dereferenced next, so the test must stop here if it is empty.
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->message(), "Claude Code isn’t installed on this computer. Send to Codex instead.");
    EXPECT_EQ(missing->actionTitle(), "Use Codex");
    // Only the hint differs from the next call: while the sign-in is still being checked no
    // problem is reported, though no agent is ready.
    EXPECT_EQ(ComposerProblem::agentProblem(AgentProvider::claude, both, none, false, "Checking sign-in…"),
              std::nullopt);
    // With no ready agent to turn to, the hint itself becomes the sentence, gains the full stop it
    // lacked, and the button leads to Settings.
    auto notReady = ComposerProblem::agentProblem(AgentProvider::claude, both, none, false, "Run claude auth login");
    EXPECT_EQ(notReady->message(), "Run claude auth login.");
    EXPECT_EQ(notReady->actionTitle(), "Open Settings");
    // Codex is ready here, so the sentence points to it and the sign-in hint is dropped.
    auto other = ComposerProblem::agentProblem(AgentProvider::claude, both, codex, false, "Sign in.");
    EXPECT_EQ(other->message(), "Claude Code isn’t ready. Send to Codex instead.");
    // With the reason the setup gives, the sentence says why.
    auto signedOut = ComposerProblem::agentProblem(AgentProvider::claude, both, codex, false, "Sign in.",
                                                   "Claude Code is not signed in.");
    EXPECT_EQ(signedOut->message(), "Claude Code is not signed in. Send to Codex instead.");
    // With no other agent ready, the reason comes first and the hint follows. The reason already
    // ends in a full stop and gets no second one, while the hint gets its own.
    EXPECT_EQ(
        ComposerProblem::agentProblem(AgentProvider::claude, both, none, false,
                                      "Sign in with claude auth login in a terminal", "Claude Code is not signed in.")
            ->message(),
        "Claude Code is not signed in. Sign in with claude auth login in a terminal.");
    // No agent is installed in either call; the fourth argument alone decides, and true holds the
    // problem back.
    EXPECT_EQ(ComposerProblem::agentProblem(AgentProvider::codex, none, none, true, ""), std::nullopt);
    EXPECT_EQ(ComposerProblem::agentProblem(AgentProvider::codex, none, none, false, "")->message(),
              "Connect Claude Code or Codex to send tasks to your projects.");
    EXPECT_EQ(P{P::Kind::routerUnreachable}.message(), "Couldn’t reach the router. Choose a project to send this now.");
    EXPECT_EQ(P{P::Kind::offline}.message(), "You’re offline. Choose a project; the task starts when you’re back.");
    EXPECT_EQ(P{P::Kind::offlineConversation}.message(), "You’re offline. Send this when you’re back online.");
    EXPECT_EQ(P{P::Kind::offlineConversation}.actionTitle(), std::nullopt);
    // Thirty letters shrink to 12, an ellipsis and 11, which is 24 characters, and a name of
    // exactly 24 stays whole.
    EXPECT_EQ(ComposerModel::shortName(std::string(30, 'a') + ""), std::string(12, 'a') + "…" + std::string(11, 'a'));
    EXPECT_EQ(ComposerModel::shortName(std::string(24, 'b')), std::string(24, 'b'));
    // Case is ignored, and a run of spaces or a line break counts as one space, so both spellings
    // compare equal.
    EXPECT_EQ(ComposerModel::normalForm("Fix  the\nEXPORT"), ComposerModel::normalForm("fix the export"));
}

}  // namespace
}  // namespace vesk
