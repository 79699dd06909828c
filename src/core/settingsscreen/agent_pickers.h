#pragma once
// The entries of the Agents pane's pickers: the two provider pickers with their automatic entry,
// and per tool the model and effort pickers with their default entry.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/agents/model_catalog.h"
#include "core/records/agent_types.h"

namespace vesk {

class IntelligenceSettings;

namespace agent_pickers {

template <class Tag>
struct Entry {
    std::string title;
    std::optional<Tag> tag;  // none for the first, automatic or default entry
    bool operator==(const Entry&) const = default;
};

// "Automatic" when no tool is ready or installed, else "Automatic · " and the tool's name.
std::string automaticTitle(AgentProvider provider, const std::set<AgentProvider>& ready,
                           const std::set<AgentProvider>& installed);

// The automatic entry for the picker's current value, then Claude Code and Codex.
std::vector<Entry<AgentProvider>> providerEntries(std::optional<AgentProvider> current,
                                                  const std::set<AgentProvider>& ready,
                                                  const std::set<AgentProvider>& installed);

// "Default" or "Default · <label of the effective model>", then the tool's listed models.
std::vector<Entry<std::string>> modelEntries(AgentProvider provider, const ModelCatalog& catalog,
                                             const IntelligenceSettings& settings);

// The efforts offered: the effective model's, else Claude Code's fixed list, else none.
std::vector<std::string> efforts(AgentProvider provider, const ModelCatalog& catalog,
                                 const IntelligenceSettings& settings);
std::vector<Entry<std::string>> effortEntries(AgentProvider provider, const ModelCatalog& catalog,
                                              const IntelligenceSettings& settings);

// "xhigh" gives "Xhigh", "very high" gives "Very High".
std::string capitalized(const std::string& text);

}  // namespace agent_pickers
}  // namespace vesk
