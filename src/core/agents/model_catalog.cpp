/*
 * Builds the list of Codex models from the files in its home folder and picks a model and effort
 * for each background operation. load() reads the model cache and the configured model;
 * intelligenceChoice() then matches a built-in table of preferences against that list. A cache
 * written by a newer client than the installed one is not used for picking a Codex model. Claude
 * choices come from the table alone.
 */
#include "core/agents/model_catalog.h"

#include <algorithm>
#include <map>

#include "core/base/json.h"
#include "core/files/private_files.h"
#include "core/text/split.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

std::string trimmedBlanks(std::string_view text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

struct Preferred {
    std::optional<std::string> model;
    std::optional<std::string> effort;
};

// The Codex table names each operation, the Claude table only some. An operation absent there,
// such as routing, takes the general entry: "sonnet" without an effort.
std::optional<Preferred> preferredChoice(AgentProvider provider, IntelligenceOperation operation) {
    using Op = IntelligenceOperation;
    static const std::map<Op, Preferred> codex{
        {Op::general, {"gpt-6-luna", "low"}},       {Op::routing, {"gpt-6-sol", "low"}},
        {Op::deepRouting, {"gpt-6-luna", "low"}},   {Op::tabGrouping, {"gpt-6-luna", "low"}},
        {Op::tabAssignment, {"gpt-6-sol", "low"}},  {Op::projectAreas, {"gpt-6-sol", "low"}},
        {Op::timeline, {"gpt-6-sol", "low"}},       {Op::historySearch, {"gpt-6-luna", "low"}},
        {Op::sinceSummary, {"gpt-6-luna", "low"}},  {Op::compareTable, {"gpt-6-luna", "low"}},
    };
    static const std::map<Op, Preferred> claude{
        {Op::general, {"sonnet", std::nullopt}},   {Op::projectAreas, {"sonnet", "low"}},
        {Op::timeline, {"sonnet", "low"}},         {Op::sinceSummary, {"sonnet", std::nullopt}},
        {Op::compareTable, {"sonnet", std::nullopt}},
    };
    const auto& table = provider == AgentProvider::codex ? codex : claude;
    if (auto it = table.find(operation); it != table.end()) return it->second;
    if (auto it = table.find(Op::general); it != table.end()) return it->second;
    return std::nullopt;
}

// An unknown version on either side counts as not older, so a missing version never blocks the
// cache. Prerelease labels are ignored.
bool isOlder(const std::optional<CLIVersion>& installed, const std::optional<CLIVersion>& cache) {
    return installed && cache && CLIVersion::compare(installed->release, cache->release) < 0;
}

}  // namespace

const std::vector<AgentModel>& ModelCatalog::claudeAliases() {
    static const std::vector<AgentModel> aliases = [] {
        std::vector<std::string> efforts{"low", "medium", "high", "xhigh", "max"};
        return std::vector<AgentModel>{
            {AgentProvider::claude, "sonnet", "Sonnet", "Balanced speed and depth for everyday work.", efforts, std::nullopt},
            {AgentProvider::claude, "opus", "Opus", "Deepest reasoning for hard, multi-file changes.", efforts, std::nullopt},
            {AgentProvider::claude, "haiku", "Haiku", "Fastest, for small and mechanical edits.", efforts, std::nullopt},
        };
    }();
    return aliases;
}

std::optional<ModelCatalog::CodexModels> ModelCatalog::codexModels(std::string_view bytes) {
    auto document = json::parse(bytes);
    if (!document || !document->is_object()) return std::nullopt;
    const Json* models = json::member(*document, "models");
    if (!models || !models->is_array()) return std::nullopt;
    // A single entry that is not an object rejects the whole list, so the loops below can read
    // members without checking again.
    if (!std::all_of(models->begin(), models->end(), [](const Json& entry) { return entry.is_object(); })) return std::nullopt;

    // These pointers lead into the parsed document, which must outlive them and stay unchanged
    // until the models are built.
    std::vector<const Json*> listed;
    for (const Json& entry : *models) {
        if (json::optionalString(entry, "slug") && json::optionalString(entry, "visibility") == "list") listed.push_back(&entry);
    }
    auto priority = [](const Json* entry) {
        const Json* value = json::member(*entry, "priority");
        // An entry without an integer priority counts as 999. Priorities 5, none and 1 give the
        // order 1, 5, none, and the stable sort keeps equal ones in file order.
        if (value && (value->is_number_integer() || value->is_number_unsigned())) return value->get<std::int64_t>();
        return std::int64_t{999};
    };
    std::stable_sort(listed.begin(), listed.end(), [&](const Json* a, const Json* b) { return priority(a) < priority(b); });

    CodexModels result;
    for (const Json* entry : listed) {
        AgentModel model;
        model.provider = AgentProvider::codex;
        model.id = json::string(*entry, "slug");
        // Without a display name the slug serves as the label.
        model.label = std::string(unicode::trimmedASCII(json::string(*entry, "display_name", model.id)));
        model.summary = std::string(unicode::trimmedASCII(json::string(*entry, "description")));
        for (const Json& level : json::array(*entry, "supported_reasoning_levels")) {
            if (auto effort = json::optionalString(level, "effort")) model.efforts.push_back(*effort);
        }
        model.defaultEffort = json::optionalString(*entry, "default_reasoning_level");
        result.models.push_back(std::move(model));
    }
    if (auto version = json::optionalString(*document, "client_version")) result.clientVersion = CLIVersion::parse(*version);
    return result;
}

std::optional<std::string> ModelCatalog::topLevelString(std::string_view key, std::string_view toml) {
    for (std::string_view raw : text::lines(toml)) {
        if (raw.empty()) continue;
        std::string line = trimmedBlanks(raw);
        // In TOML the top-level keys come before the first table header, so the search ends there
        // and a "model" inside a table is not mistaken for the top-level one.
        if (line.rfind('[', 0) == 0) return std::nullopt;
        if (line.rfind('#', 0) == 0) continue;
        auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        if (trimmedBlanks(std::string_view(line).substr(0, equals)) != key) continue;
        std::string value = trimmedBlanks(std::string_view(line).substr(equals + 1));
        // Only quoted strings are accepted. The value ends at the next quote of the same kind, so
        // a comment after it is left out: "gpt-6-sol" # note gives gpt-6-sol.
        if (value.empty() || (value.front() != '"' && value.front() != '\'')) return std::nullopt;
        auto closing = value.find(value.front(), 1);
        if (closing == std::string::npos) return std::nullopt;
        return value.substr(1, closing - 1);
    }
    return std::nullopt;
}

ModelCatalog ModelCatalog::load(const std::filesystem::path& codexHome) {
    ModelCatalog catalog;
    // The two files are read independently, so a missing or malformed cache does not prevent
    // reading the configured model.
    if (auto bytes = private_files::read(codexHome / "models_cache.json")) {
        if (auto models = codexModels(*bytes)) {
            catalog.codex = std::move(models->models);
            catalog.codexCacheClientVersion = std::move(models->clientVersion);
        }
    }
    if (auto text = private_files::read(codexHome / "config.toml")) catalog.codexConfiguredModel = topLevelString("model", *text);
    return catalog;
}

// Tries the exact model first, then the first listed one with "luna" in its id, then the first of
// the list. Since codexModels() sorts by priority, that last resort is the entry with the lowest
// priority number.
std::optional<std::string> ModelCatalog::fastCodexModel(const std::optional<CLIVersion>& cliVersion) const {
    if (isOlder(cliVersion, codexCacheClientVersion) || codex.empty()) return std::nullopt;
    if (model("gpt-6-luna", AgentProvider::codex)) return std::string("gpt-6-luna");
    for (const auto& entry : codex) {
        if (entry.id.find("luna") != std::string::npos) return entry.id;
    }
    return codex.front().id;
}

IntelligenceChoice ModelCatalog::intelligenceChoice(IntelligenceOperation operation, AgentProvider provider,
                                                    const std::optional<CLIVersion>& cliVersion) const {
    Preferred preferred = preferredChoice(provider, operation).value_or(Preferred{});
    if (provider == AgentProvider::claude) return {preferred.model.value_or("sonnet"), preferred.effort};

    IntelligenceChoice choice;
    if (auto fast = fastCodexModel(cliVersion)) {
        // The preferred model is used only if the cache lists it; otherwise the fast one replaces
        // it. When there is no fast model either, the model stays unset and the tool's default
        // applies.
        choice.model = preferred.model && model(*preferred.model, AgentProvider::codex) ? *preferred.model : *fast;
    }
    choice.effort = preferred.effort;
    if (choice.effort && choice.model) {
        const AgentModel* chosen = model(*choice.model, AgentProvider::codex);
        // An effort the chosen model does not list falls back to "low", or to none when "low" is
        // missing too: with only "medium" and "high" listed, a preferred "low" ends as no effort.
        // A model that lists no efforts at all keeps the preferred one.
        if (chosen && !chosen->efforts.empty() &&
            std::find(chosen->efforts.begin(), chosen->efforts.end(), *choice.effort) == chosen->efforts.end()) {
            bool hasLow = std::find(chosen->efforts.begin(), chosen->efforts.end(), "low") != chosen->efforts.end();
            choice.effort = hasLow ? std::optional<std::string>("low") : std::nullopt;
        }
    }
    return choice;
}

std::optional<std::string> ModelCatalog::codexUpdateNote(const std::optional<CLIVersion>& cliVersion) const {
    if (!isOlder(cliVersion, codexCacheClientVersion)) return std::nullopt;
    std::string note = "Update Codex with codex update in a terminal";
    // Names a model only when the cache lists one; otherwise the note just asks for the update.
    if (!codex.empty()) note += " to use " + (model("gpt-6-luna", AgentProvider::codex) ? std::string("gpt-6-luna") : codex.front().id);
    return note + ".";
}

// The pointer leads into this catalog's own list, so it is valid only while the catalog lives and
// that list is unchanged. An unknown id gives null.
const AgentModel* ModelCatalog::model(std::string_view id, AgentProvider provider) const {
    const auto& list = provider == AgentProvider::codex ? codex : claude;
    for (const auto& entry : list) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

}  // namespace vesk
