/*
 * Picks the walk-through's wording from the agents that are ready and from the step's place in the
 * plan.
 */
#include "core/onboardingscreen/onboarding_copy.h"

#include "core/commands/key_combo.h"

namespace vesk::onboarding_copy {

using M = KeyCombo::Modifier;

std::string agentsTitle(const std::vector<AgentProvider>& ready) {
    if (ready.empty()) return "Connect Claude Code or Codex";
    std::string names;
    // With both agents ready the names join as "Claude Code and Codex", and the count of two
    // selects "are ready".
    for (AgentProvider each : ready) names += (names.empty() ? "" : " and ") + displayName(each);
    return names + (ready.size() == 1 ? " is ready" : " are ready");
}

std::vector<std::pair<std::string, std::string>> doneLines(bool agentReady) {
    // KeyCombo words this key itself, while the tab and history keys below are fixed text.
    std::string send = KeyCombo(U'e', {M::command}).description();
    if (agentReady) {
        return {{send, "Send a task or ask, from any page."},
                {"Ctrl+T", "A new tab, with your tabs grouped by what you\u2019re doing."},
                {KeyCombo(U'p', {M::shift, M::command}).description(),
                 "Projects: every project your agents work in, on one map."}};
    }
    return {{send, "Send a task or ask, once Claude Code or Codex is signed in."},
            {"Ctrl+T", "A new tab."},
            {"Ctrl+Y", "History: every page you visit, by day."}};
}

std::string primaryTitle(OnboardingStep step, bool isLast) {
    // Being last is tested first, so a plan of the welcome step alone shows "Continue", not "Get
    // Started".
    if (isLast) return step == OnboardingStep::done ? "Start Browsing" : "Continue";
    return step == OnboardingStep::welcome ? "Get Started" : "Continue";
}

}  // namespace vesk::onboarding_copy
