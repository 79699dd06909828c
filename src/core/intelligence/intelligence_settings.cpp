/*
 * Keeps each setting twice, as a published field that the program reads and as a preference key
 * that outlasts it. The constructor wires the fields to one change signal and then fills them from
 * the preferences; after that the setters change field and key together. Assigning a field
 * directly would announce a change that is not stored. The remaining methods only read: they
 * decide whether a call may start and which tool, model and effort are really used when the stored
 * wish does not fit what is there.
 */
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

// Compares ASCII ranges itself, so the locale has no say and accented letters fail. _A1 passes; 1A
// and A=1 do not.
bool isVariableName(const std::string& name) {
    if (name.empty() || (name.front() >= '0' && name.front() <= '9')) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// The names of a text, split at blanks and commas, without repeats.
std::vector<std::string> namesOf(const std::string& text) {
    std::vector<std::string> names;
    std::string current;
    // Closes the name being gathered. Two separators in a row leave it empty the second time,
    // which is ignored: A, B A gives A at the comma, nothing at the blank, then B, and the second
    // A is dropped as a repeat.
    auto end = [&] {
        if (!current.empty() && std::find(names.begin(), names.end(), current) == names.end()) names.push_back(current);
        current.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == ',' || c == '\t' || c == '\n') {
            end();
        } else {
            current += c;
        }
    }
    // The last name has no separator after it to close it.
    end();
    return names;
}

// Drops stored names that break the rule one by one, whereas setPassedVariables refuses a whole
// text for a single bad name.
std::vector<std::string> storedNames(const Preferences& defaults, const std::string& key) {
    std::vector<std::string> names;
    for (const auto& name : defaults.get<std::vector<std::string>>(key, {})) {
        if (isVariableName(name)) names.push_back(name);
    }
    return names;
}

}  // namespace

// Model and effort are independent: an effort without a model reads "default · low".
std::string describe(const IntelligenceChoice& choice) {
    std::string text = choice.model.value_or("default");
    if (choice.effort) text += " \u00B7 " + *choice.effort;
    return text;
}

// The lambdas hold this, so the object must stay where it was built. They are connected before the
// fields are loaded; nobody can listen to changed_ yet, so loading goes unnoticed outside.
IntelligenceSettings::IntelligenceSettings(Preferences& defaults) : defaults_(defaults) {
    for (auto* field : {&intelligenceProvider, &taskProvider})
        field->changed().connect([this] { changed_.emit(); });
    for (auto* field : {&taskModels, &taskEfforts}) field->changed().connect([this] { changed_.emit(); });
    passedVariables.changed().connect([this] { changed_.emit(); });
    backgroundRunsOff.changed().connect([this] { changed_.emit(); });
    std::map<AgentProvider, std::vector<std::string>> passed;
    for (AgentProvider provider : allAgentProviders) {
        auto names = storedNames(defaults_, kPassedVariablesPrefix + std::string(rawValue(provider)));
        // A tool without names gets no entry, the same state setPassedVariables leaves after
        // clearing them.
        if (!names.empty()) passed[provider] = std::move(names);
    }
    passedVariables.set(std::move(passed));
    std::set<BackgroundRun> off;
    for (const auto& each : backgroundRuns()) {
        // A missing key reads as on, so a run is off only when false was stored for it.
        if (!defaults_.get<bool>(kBackgroundRunPrefix + std::string(each.raw), true)) off.insert(each.run);
    }
    backgroundRunsOff.set(std::move(off));
    // Written back in normal form: an unrecognised stored tool is removed here.
    setIntelligenceProvider(storedProvider(defaults_, kIntelligenceProviderKey));
    setTaskProvider(storedProvider(defaults_, kTaskProviderKey));
    std::map<AgentProvider, std::string> models, efforts;
    for (AgentProvider provider : allAgentProviders) {
        std::string raw(rawValue(provider));
        std::string modelKey = kTaskModelPrefix + raw, effortKey = kTaskEffortPrefix + raw;
        // Asking contains first leaves a tool without a key out of the map, which taskModel and
        // taskEffort take as nothing stored.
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
    // The field changes before the key is written, so code that reacts to the field should read
    // the field, not the preferences.
    intelligenceProvider.set(provider);
    storeProvider(kIntelligenceProviderKey, provider);
}

void IntelligenceSettings::setTaskProvider(std::optional<AgentProvider> provider) {
    taskProvider.set(provider);
    storeProvider(kTaskProviderKey, provider);
}

void IntelligenceSettings::setProviderChoice(Published<std::map<AgentProvider, std::string>>& choices,
                                             const char* prefix, const std::optional<std::string>& value,
                                             AgentProvider provider) {
    // Edits a copy and sets it whole, so the published map goes from old to new in one step and
    // the entries of other tools stay.
    auto chosen = choices.get();
    if (value) chosen[provider] = *value;
    else chosen.erase(provider);
    choices.set(std::move(chosen));
    storeText(prefix + std::string(rawValue(provider)), value);
}

void IntelligenceSettings::setTaskModel(const std::optional<std::string>& model, AgentProvider provider) {
    setProviderChoice(taskModels, kTaskModelPrefix, model, provider);
}

void IntelligenceSettings::setTaskEffort(const std::optional<std::string>& effort, AgentProvider provider) {
    setProviderChoice(taskEfforts, kTaskEffortPrefix, effort, provider);
}

// Returns none on success. Every name is checked before anything changes, so one bad name leaves
// both field and key as they were.
std::optional<std::string> IntelligenceSettings::setPassedVariables(const std::string& text, AgentProvider provider) {
    auto names = namesOf(text);
    for (const auto& name : names) {
        if (!isVariableName(name))
            return "\u201C" + name +
                   "\u201D is not a variable name. Use letters, digits and underscores, and separate "
                   "names with spaces.";
    }
    auto passed = passedVariables.get();
    std::string key = kPassedVariablesPrefix + std::string(rawValue(provider));
    // A text of nothing but blanks and commas holds no names and clears the tool's entry.
    if (names.empty()) {
        passed.erase(provider);
        defaults_.remove(key);
    } else {
        passed[provider] = names;
        defaults_.set(key, names);
    }
    passedVariables.set(std::move(passed));
    return std::nullopt;
}

void IntelligenceSettings::setBackgroundRun(BackgroundRun run, bool on) {
    auto off = backgroundRunsOff.get();
    if (on) {
        off.erase(run);
    } else {
        off.insert(run);
    }
    backgroundRunsOff.set(std::move(off));
    std::string key = kBackgroundRunPrefix + std::string(info(run).raw);
    if (on) {
        // On is stored as the absence of the key, which matches the default the constructor reads
        // with. Only false is ever written.
        defaults_.remove(key);
    } else {
        defaults_.set(key, false);
    }
}

bool IntelligenceSettings::allows(IntelligenceOperation operation) const {
    auto run = backgroundRun(operation);
    // Operations outside the background runs cannot be switched off. A false answer therefore
    // implies that the operation has a run, and IntelligenceService::perform relies on that to
    // look up its title.
    return !run || !backgroundRunsOff().contains(*run);
}

// Readiness outranks the preference, and the preference outranks mere installation. With claude
// preferred, codex ready gives codex; with none ready, claude stays if it is installed, otherwise
// the first installed tool in the order of allAgentProviders is taken.
AgentProvider IntelligenceSettings::resolve(std::optional<AgentProvider> preferred, AgentProvider fallback,
                                            const std::set<AgentProvider>& ready,
                                            const std::set<AgentProvider>& installed) {
    AgentProvider candidate = preferred.value_or(fallback);
    if (ready.contains(candidate)) return candidate;
    for (AgentProvider provider : allAgentProviders)
        if (ready.contains(provider)) return provider;
    // An empty installed set gives no reason to leave the candidate. IntelligenceService::provider
    // passes one and so gets the candidate whenever no tool is ready.
    if (installed.empty() || installed.contains(candidate)) return candidate;
    for (AgentProvider provider : allAgentProviders)
        if (installed.contains(provider)) return provider;
    return candidate;
}

std::optional<std::string> IntelligenceSettings::taskModel(AgentProvider provider, const ModelCatalog& catalog) const {
    const auto& models = modelsOf(provider, catalog);
    if (auto stored = taskModels().find(provider); stored != taskModels().end()) {
        // An empty list cannot rule a model out, so the stored one stands. Once the list has
        // entries, a stored model missing from it is passed over but not erased, and counts again
        // if it is listed later.
        if (models.empty() || lists(models, stored->second)) return stored->second;
    }
    if (provider == AgentProvider::claude) return std::nullopt;
    // The configured model gets no such leeway: with an empty codex list it is not found and the
    // result is none.
    if (catalog.codexConfiguredModel && lists(catalog.codex, *catalog.codexConfiguredModel))
        return catalog.codexConfiguredModel;
    return std::nullopt;
}

// Candidates are tried in order, the stored effort first, then medium for codex. With high stored
// and a model that takes low and medium, codex gets medium and claude gets none.
std::optional<std::string> IntelligenceSettings::taskEffort(AgentProvider provider, const std::optional<std::string>& model,
                                                            const ModelCatalog& catalog) const {
    std::vector<std::string> allowed;
    // No model, or one the catalog does not list, leaves allowed empty, which means unknown rather
    // than nothing permitted.
    if (model) {
        const auto& models = modelsOf(provider, catalog);
        auto found = std::find_if(models.begin(), models.end(), [&](const AgentModel& entry) { return entry.id == *model; });
        if (found != models.end()) allowed = found->efforts;
    }
    std::vector<std::string> candidates;
    if (auto stored = taskEfforts().find(provider); stored != taskEfforts().end()) candidates.push_back(stored->second);
    if (provider == AgentProvider::codex) candidates.push_back("medium");
    // With nothing to check against, the first candidate is returned as it is: the stored effort,
    // else medium for codex, else none.
    if (allowed.empty()) return candidates.empty() ? std::nullopt : std::optional(candidates.front());
    for (const auto& candidate : candidates)
        if (std::find(allowed.begin(), allowed.end(), candidate) != allowed.end()) return candidate;
    return std::nullopt;
}

}  // namespace vesk
