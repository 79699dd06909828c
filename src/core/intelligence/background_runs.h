#pragma once
// The agent runs Vesk starts by itself, not from what the user typed: what each is called, what it
// sends the agent, and which calls of the intelligence service belong to it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/agents/intelligence_choice.h"

namespace vesk {

enum class BackgroundRun { tabGrouping, projectAreas, dayTimeline, sinceSummary };

struct BackgroundRunInfo {
    BackgroundRun run;
    std::string_view raw;    // its preference key's ending
    std::string_view title;  // as Settings ▸ Agents names it
    std::string_view sends;  // what it sends, a sentence
};

// Every background run, in the order Settings ▸ Agents lists them.
const std::vector<BackgroundRunInfo>& backgroundRuns();
const BackgroundRunInfo& info(BackgroundRun run);

// The background run a call serves; none for a call the user asked for.
std::optional<BackgroundRun> backgroundRun(IntelligenceOperation operation);

}  // namespace vesk
