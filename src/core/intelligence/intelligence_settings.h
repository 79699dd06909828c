#pragma once
// Which agent tool answers the browser's own judgements, which one runs the user's tasks, per tool
// the model and effort of those tasks and the variables it may see besides the usual ones, and
// which background runs are off; kept in the preferences. Main thread only.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sigc++/signal.h>

#include "core/agents/intelligence_choice.h"
#include "core/agents/model_catalog.h"
#include "core/base/published.h"
#include "core/files/preferences.h"
#include "core/intelligence/background_runs.h"
#include "core/records/agent_types.h"

namespace vesk {

// "sonnet · low"; "default" when no model is set.
std::string describe(const IntelligenceChoice& choice);

class IntelligenceSettings {
public:
    static constexpr const char* kIntelligenceProviderKey = "VeskIntelligenceProvider";
    static constexpr const char* kTaskProviderKey = "VeskTaskProvider";
    static constexpr const char* kTaskModelPrefix = "VeskTaskModel.";
    static constexpr const char* kTaskEffortPrefix = "VeskTaskEffort.";
    static constexpr const char* kPassedVariablesPrefix = "VeskAgentVariables.";
    static constexpr const char* kBackgroundRunPrefix = "VeskBackgroundRun.";

    explicit IntelligenceSettings(Preferences& defaults);

    // Absent: automatic.
    Published<std::optional<AgentProvider>> intelligenceProvider;
    Published<std::optional<AgentProvider>> taskProvider;
    Published<std::map<AgentProvider, std::string>> taskModels;
    Published<std::map<AgentProvider, std::string>> taskEfforts;
    Published<std::map<AgentProvider, std::vector<std::string>>> passedVariables;
    Published<std::set<BackgroundRun>> backgroundRunsOff;

    // Each assignment stores the provider's raw value, or removes the key for automatic.
    void setIntelligenceProvider(std::optional<AgentProvider> provider);
    void setTaskProvider(std::optional<AgentProvider> provider);
    // Sets or removes the tool's entry, then stores or removes its preference key.
    void setTaskModel(const std::optional<std::string>& model, AgentProvider provider);
    void setTaskEffort(const std::optional<std::string>& effort, AgentProvider provider);
    // Takes names separated by blanks or commas. A text with something that is no variable name is
    // not kept: the answer is the sentence to show, and the names before stay.
    std::optional<std::string> setPassedVariables(const std::string& text, AgentProvider provider);
    void setBackgroundRun(BackgroundRun run, bool on);
    // Whether a call may start: one the user asked for always, a background run when it is on.
    bool allows(IntelligenceOperation operation) const;

    // The tool actually used for a preferred one, given which tools are ready and installed.
    static AgentProvider resolve(std::optional<AgentProvider> preferred, AgentProvider fallback,
                                 const std::set<AgentProvider>& ready, const std::set<AgentProvider>& installed);

    std::optional<std::string> taskModel(AgentProvider provider, const ModelCatalog& catalog) const;
    std::optional<std::string> taskEffort(AgentProvider provider, const std::optional<std::string>& model,
                                          const ModelCatalog& catalog) const;

    // Emitted after any of the published fields changed.
    sigc::signal<void()>& changed() { return changed_; }

private:
    void storeProvider(const char* key, std::optional<AgentProvider> provider);
    void storeText(const std::string& key, const std::optional<std::string>& value);
    // Sets `provider`'s entry of `choices`, or drops it when none, and stores it under `prefix`.
    void setProviderChoice(Published<std::map<AgentProvider, std::string>>& choices, const char* prefix,
                           const std::optional<std::string>& value, AgentProvider provider);

    Preferences& defaults_;
    sigc::signal<void()> changed_;
};

}  // namespace vesk
