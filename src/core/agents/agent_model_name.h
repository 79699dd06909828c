#pragma once
// Model identifiers as the tools report them, worded for a caption pill, speech, labels and tooltips.

#include <optional>
#include <string>

#include "core/records/agent_types.h"

namespace vesk::agent_model_name {

// One short word: "sonnet" for "claude-sonnet-9-9", "mini" for "gpt-9o-mini".
std::optional<std::string> caption(const std::optional<std::string>& model, AgentProvider provider);
// "GPT-9-Codex", "Sonnet".
std::optional<std::string> spoken(const std::optional<std::string>& model, AgentProvider provider);
// "Claude Code, Sonnet", or the provider's name alone.
std::string label(AgentProvider provider, const std::optional<std::string>& model);
// "Claude Code · Sonnet", or the provider's name alone.
std::string help(AgentProvider provider, const std::optional<std::string>& model);

}  // namespace vesk::agent_model_name
