#pragma once
// The models each agent tool offers, and the model and effort of every background call.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/agents/cli_installations.h"
#include "core/agents/intelligence_choice.h"
#include "core/records/agent_types.h"

namespace vesk {

struct AgentModel {
    AgentProvider provider = AgentProvider::codex;
    std::string id;  // passed to the tool
    std::string label;
    std::string summary;
    std::vector<std::string> efforts;
    std::optional<std::string> defaultEffort;
    bool operator==(const AgentModel&) const = default;
};

struct ModelCatalog {
    std::vector<AgentModel> codex;
    std::optional<CLIVersion> codexCacheClientVersion;
    std::optional<std::string> codexConfiguredModel;
    std::vector<AgentModel> claude = claudeAliases();

    static const std::vector<AgentModel>& claudeAliases();

    struct CodexModels {
        std::vector<AgentModel> models;
        std::optional<CLIVersion> clientVersion;
    };
    // The codex "models_cache.json"; nothing when it is not an object with a "models" list of objects.
    static std::optional<CodexModels> codexModels(std::string_view bytes);
    // A key's top-level quoted string in a TOML text; a minimal reader, not a TOML parser.
    static std::optional<std::string> topLevelString(std::string_view key, std::string_view toml);
    // Reads "models_cache.json" and "config.toml" of the codex home; missing files give nothing.
    static ModelCatalog load(const std::filesystem::path& codexHome);

    std::optional<std::string> fastCodexModel(const std::optional<CLIVersion>& cliVersion) const;
    IntelligenceChoice intelligenceChoice(IntelligenceOperation operation, AgentProvider provider,
                                          const std::optional<CLIVersion>& cliVersion) const;
    std::optional<std::string> codexUpdateNote(const std::optional<CLIVersion>& cliVersion) const;
    const AgentModel* model(std::string_view id, AgentProvider provider) const;

    bool operator==(const ModelCatalog&) const = default;
};

}  // namespace vesk
