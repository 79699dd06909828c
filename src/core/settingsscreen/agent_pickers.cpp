/*
 * Builds each picker's list as one untagged entry followed by the fixed choices. The title of that
 * first entry names what the intelligence settings resolve to at the moment, so it can change
 * without a new choice by the user. Nothing is kept between calls: the lists reflect the arguments
 * given and have to be built again when the ready tools, the catalog or the settings change.
 */
#include "core/settingsscreen/agent_pickers.h"

#include <cctype>

#include "core/intelligence/intelligence_settings.h"

namespace vesk::agent_pickers {
namespace {

constexpr AgentProvider kOrder[] = {AgentProvider::claude, AgentProvider::codex};

// The reference points into the catalog, which must outlive its use.
const std::vector<AgentModel>& listed(AgentProvider provider, const ModelCatalog& catalog) {
    return provider == AgentProvider::codex ? catalog.codex : catalog.claude;
}

}  // namespace

std::string automaticTitle(AgentProvider provider, const std::set<AgentProvider>& ready,
                           const std::set<AgentProvider>& installed) {
    if (ready.empty() && installed.empty()) return "Automatic";
    return "Automatic \u00B7 " + displayName(provider);
}

std::vector<Entry<AgentProvider>> providerEntries(std::optional<AgentProvider> current,
                                                  const std::set<AgentProvider>& ready,
                                                  const std::set<AgentProvider>& installed) {
    // The automatic title names the resolved tool, while the loop below lists both tools whether
    // or not they are ready or installed.
    auto resolved = IntelligenceSettings::resolve(current, AgentProvider::codex, ready, installed);
    std::vector<Entry<AgentProvider>> entries{{automaticTitle(resolved, ready, installed), std::nullopt}};
    for (AgentProvider each : kOrder) entries.push_back({displayName(each), each});
    return entries;
}

std::vector<Entry<std::string>> modelEntries(AgentProvider provider, const ModelCatalog& catalog,
                                             const IntelligenceSettings& settings) {
    const auto& models = listed(provider, catalog);
    auto effective = settings.taskModel(provider, catalog);
    std::string first = "Default";
    // The model is named only while the settings hold no choice for this tool; with one stored the
    // entry reads just "Default".
    if (!settings.taskModels.get().contains(provider) && effective) {
        // The id stands in for the label when the model is not listed: an effective "m-2" listed
        // as "Model 2" shows "Default · Model 2", an unlisted one "Default · m-2".
        std::string label = *effective;
        for (const auto& model : models) {
            if (model.id == *effective) label = model.label;
        }
        first += " \u00B7 " + label;
    }
    std::vector<Entry<std::string>> entries{{first, std::nullopt}};
    for (const auto& model : models) entries.push_back({model.label, model.id});
    return entries;
}

std::vector<std::string> efforts(AgentProvider provider, const ModelCatalog& catalog,
                                 const IntelligenceSettings& settings) {
    auto effective = settings.taskModel(provider, catalog);
    if (effective) {
        // A model found in the catalog decides alone: if its list is empty no effort is offered,
        // and the fixed list below is not used.
        if (const AgentModel* model = catalog.model(*effective, provider)) return model->efforts;
    }
    if (provider == AgentProvider::claude) return {"low", "medium", "high", "xhigh", "max"};
    return {};
}

std::vector<Entry<std::string>> effortEntries(AgentProvider provider, const ModelCatalog& catalog,
                                              const IntelligenceSettings& settings) {
    auto effectiveModel = settings.taskModel(provider, catalog);
    auto effective = settings.taskEffort(provider, effectiveModel, catalog);
    std::string first = "Default";
    if (!settings.taskEfforts.get().contains(provider) && effective) first += " \u00B7 " + capitalized(*effective);
    std::vector<Entry<std::string>> entries{{first, std::nullopt}};
    // Only the title is capitalized; the tag keeps the effort's own spelling, "xhigh" under
    // "Xhigh".
    for (const auto& each : efforts(provider, catalog, settings)) entries.push_back({capitalized(each), each});
    return entries;
}

std::string capitalized(const std::string& text) {
    std::string out = text;
    bool start = true;
    for (char& c : out) {
        // The character functions are undefined for negative values, which a plain char can hold
        // for bytes outside ASCII.
        auto byte = static_cast<unsigned char>(c);
        if (std::isspace(byte)) {
            start = true;
            continue;
        }
        // The rest of a word is lowered too, so "HIGH" gives "High". Only white space starts a new
        // word: "very-high" gives "Very-high".
        c = static_cast<char>(start ? std::toupper(byte) : std::tolower(byte));
        start = false;
    }
    return out;
}

}  // namespace vesk::agent_pickers
