#pragma once
// Wording the walk-through's screens share.

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/onboardingscreen/onboarding_model.h"
#include "core/records/agent_types.h"

namespace vesk::onboarding_copy {

// "Connect Claude Code or Codex", "Codex is ready", "Claude Code and Codex are ready".
std::string agentsTitle(const std::vector<AgentProvider>& ready);
// The last screen's three lines: keys, sentence.
std::vector<std::pair<std::string, std::string>> doneLines(bool agentReady);
std::string primaryTitle(OnboardingStep step, bool isLast);

inline const std::array<std::string, 4> kToProviderItems = {
    "Titles and addresses of your open tabs, to group them",
    "Titles, addresses and short excerpts of pages you visit, to describe your days",
    "Your request and the page you send it from",
    "What an agent reads in the project you send it to",
};

}  // namespace vesk::onboarding_copy
