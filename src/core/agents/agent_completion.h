#pragma once
// The answer of a one-shot completion.

#include <optional>
#include <string>

#include "core/agents/agent_usage.h"
#include "core/records/agent_types.h"

namespace vesk {

struct AgentCompletion {
    std::string text;  // the run's final answer
    AgentProvider provider = AgentProvider::codex;
    std::optional<std::string> model;  // reported by the run, else the requested one
    AgentUsage usage;
    double duration = 0;  // seconds from the run's start to its finish
};

}  // namespace vesk
