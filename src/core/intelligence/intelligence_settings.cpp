#include "core/intelligence/intelligence_settings.h"

#include <algorithm>

namespace vesk {
namespace {

std::optional<AgentProvider> storedProvider(const Preferences& defaults, const char* key) {
    return agentProvider(defaults.get<std::string>(key, ""));
}

const std::vector<AgentModel>& modelsOf(AgentProvider provider, const ModelCatalog& catalog) {
    return provider == AgentProvider::claude ? catalog.claude : catalog.codex;
}

bool lists(const std::vector<AgentModel>& models, const std::string& id) {
    return std::any_of(models.begin(), models.end(), [&](const AgentModel& model) { return model.id == id; });
}

}  // namespace

std::string describe(const IntelligenceChoice& choice) {
    std::string text = choice.model.value_or("default");
    if (choice.effort) text += " \u00B7 " + *choice.effort;
    return text;
}

IntelligenceSettings::IntelligenceSettings(Preferences& defaults) : defaults_(defaults) {
    for (auto* field : {&intelligenceProvider, &taskProvider})
        field->changed().connect([this] { changed_.emit(); });
    for (auto* field : {&taskModels, &taskEfforts}) field->changed().connect([this] { changed_.emit(); });
    // Written back in normal form: an unrecognised stored tool is removed here.
    setIntelligenceProvider(storedProvider(defaults_, kIntelligenceProviderKey));
    setTaskProvider(storedProvider(defaults_, kTaskProviderKey));
    std::map<AgentProvider, std::string> models, efforts;
    for (AgentProvider provider : allAgentProviders) {
        std::string raw(rawValue(provider));
        std::string modelKey = kTaskModelPrefix + raw, effortKey = kTaskEffortPrefix + raw;
        if (defaults_.contains(modelKey)) models[provider] = defaults_.get<std::string>(modelKey, "");
        if (defaults_.contains(effortKey)) efforts[provider] = defaults_.get<std::string>(effortKey, "");
    }
    taskModels.set(std::move(models));
    taskEfforts.set(std::move(efforts));
}

void IntelligenceSettings::storeProvider(const char* key, std::optional<AgentProvider> provider) {
    if (provider)
        defaults_.set(key, std::string(rawValue(*provider)));
    else
        defaults_.remove(key);
}

void IntelligenceSettings::storeText(const std::string& key, const std::optional<std::string>& value) {
    if (value)
        defaults_.set(key, *value);
    else
        defaults_.remove(key);
}

void IntelligenceSettings::setIntelligenceProvider(std::optional<AgentProvider> provider) {
    intelligenceProvider.set(provider);
    storeProvider(kIntelligenceProviderKey, provider);
}

void IntelligenceSettings::setTaskProvider(std::optional<AgentProvider> provider) {
    taskProvider.set(provider);
    storeProvider(kTaskProviderKey, provider);
}

void IntelligenceSettings::setTaskModel(const std::optional<std::string>& model, AgentProvider provider) {
    auto models = taskModels.get();
    if (model)
        models[provider] = *model;
    else
        models.erase(provider);
    taskModels.set(std::move(models));
    storeText(kTaskModelPrefix + std::string(rawValue(provider)), model);
}

void IntelligenceSettings::setTaskEffort(const std::optional<std::string>& effort, AgentProvider provider) {
    auto efforts = taskEfforts.get();
    if (effort)
        efforts[provider] = *effort;
    else
        efforts.erase(provider);
    taskEfforts.set(std::move(efforts));
    storeText(kTaskEffortPrefix + std::string(rawValue(provider)), effort);
}

AgentProvider IntelligenceSettings::resolve(std::optional<AgentProvider> preferred, AgentProvider fallback,
                                            const std::set<AgentProvider>& ready,
                                            const std::set<AgentProvider>& installed) {
    AgentProvider candidate = preferred.value_or(fallback);
    if (ready.contains(candidate)) return candidate;
    for (AgentProvider provider : allAgentProviders)
        if (ready.contains(provider)) return provider;
    if (installed.empty() || installed.contains(candidate)) return candidate;
    for (AgentProvider provider : allAgentProviders)
        if (installed.contains(provider)) return provider;
    return candidate;
}

std::optional<std::string> IntelligenceSettings::taskModel(AgentProvider provider, const ModelCatalog& catalog) const {
    const auto& models = modelsOf(provider, catalog);
    if (auto stored = taskModels().find(provider); stored != taskModels().end()) {
        if (models.empty() || lists(models, stored->second)) return stored->second;
    }
    if (provider == AgentProvider::claude) return std::nullopt;
    if (catalog.codexConfiguredModel && lists(catalog.codex, *catalog.codexConfiguredModel))
        return catalog.codexConfiguredModel;
    return std::nullopt;
}

std::optional<std::string> IntelligenceSettings::taskEffort(AgentProvider provider, const std::optional<std::string>& model,
                                                            const ModelCatalog& catalog) const {
    std::vector<std::string> allowed;
    if (model) {
        const auto& models = modelsOf(provider, catalog);
        auto found = std::find_if(models.begin(), models.end(), [&](const AgentModel& entry) { return entry.id == *model; });
        if (found != models.end()) allowed = found->efforts;
    }
    std::vector<std::string> candidates;
    if (auto stored = taskEfforts().find(provider); stored != taskEfforts().end()) candidates.push_back(stored->second);
    if (provider == AgentProvider::codex) candidates.push_back("medium");
    if (allowed.empty()) return candidates.empty() ? std::nullopt : std::optional(candidates.front());
    for (const auto& candidate : candidates)
        if (std::find(allowed.begin(), allowed.end(), candidate) != allowed.end()) return candidate;
    return std::nullopt;
}

}  // namespace vesk
