#include "core/intelligence/intelligence_settings.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;
constexpr auto codex = AgentProvider::codex;
constexpr auto claude = AgentProvider::claude;

struct Stored {
    TempFolder temp;
    Preferences defaults{temp / "preferences.json"};
};

AgentModel model(AgentProvider provider, std::string id, std::vector<std::string> efforts = {}) {
    AgentModel entry;
    entry.provider = provider;
    entry.id = std::move(id);
    entry.efforts = std::move(efforts);
    return entry;
}

TEST(IntelligenceSettings, ReadsThePreferencesAndNormalisesTheProviders) {
    Stored stored;
    stored.defaults.set("VeskIntelligenceProvider", std::string("gemini"));
    stored.defaults.set("VeskTaskProvider", std::string("claude"));
    stored.defaults.set("VeskTaskModel.codex", std::string("gpt-5"));
    stored.defaults.set("VeskTaskEffort.claude", std::string("high"));
    IntelligenceSettings settings(stored.defaults);
    EXPECT_EQ(settings.intelligenceProvider(), std::nullopt);
    EXPECT_FALSE(stored.defaults.contains("VeskIntelligenceProvider")) << "an unknown tool is removed";
    EXPECT_EQ(settings.taskProvider(), claude);
    EXPECT_EQ(settings.taskModels(), (std::map<AgentProvider, std::string>{{codex, "gpt-5"}}));
    EXPECT_EQ(settings.taskEfforts(), (std::map<AgentProvider, std::string>{{claude, "high"}}));
}

TEST(IntelligenceSettings, WritesEveryAssignment) {
    Stored stored;
    IntelligenceSettings settings(stored.defaults);
    int changes = 0;
    settings.changed().connect([&] { ++changes; });
    settings.setIntelligenceProvider(claude);
    EXPECT_EQ(stored.defaults.get<std::string>("VeskIntelligenceProvider", ""), "claude");
    stored.defaults.remove("VeskIntelligenceProvider");
    settings.setIntelligenceProvider(claude);  // the same value is written again
    EXPECT_EQ(stored.defaults.get<std::string>("VeskIntelligenceProvider", ""), "claude");
    settings.setTaskProvider(std::nullopt);
    EXPECT_FALSE(stored.defaults.contains("VeskTaskProvider"));

    settings.setTaskModel("o3", codex);
    settings.setTaskEffort("low", codex);
    EXPECT_EQ(stored.defaults.get<std::string>("VeskTaskModel.codex", ""), "o3");
    settings.setTaskModel(std::nullopt, codex);
    EXPECT_FALSE(settings.taskModels().contains(codex));
    EXPECT_FALSE(stored.defaults.contains("VeskTaskModel.codex"));
    EXPECT_EQ(stored.defaults.get<std::string>("VeskTaskEffort.codex", ""), "low") << "the effort stays";
    EXPECT_GE(changes, 4);
}

TEST(IntelligenceSettings, ResolvesThePreferredTool) {
    struct Case {
        std::optional<AgentProvider> preferred;
        std::set<AgentProvider> ready, installed;
        AgentProvider expected;
    } cases[] = {
        {claude, {codex}, {}, codex},
        {std::nullopt, {claude}, {}, claude},
        {claude, {}, {}, claude},
        {claude, {}, {codex}, codex},
        {std::nullopt, {}, {claude}, claude},
        {claude, {codex, claude}, {}, claude},
    };
    for (const auto& test : cases)
        EXPECT_EQ(IntelligenceSettings::resolve(test.preferred, codex, test.ready, test.installed), test.expected);
}

TEST(IntelligenceSettings, PicksTheTaskModelAndEffortFromTheCatalogue) {
    Stored stored;
    IntelligenceSettings settings(stored.defaults);
    ModelCatalog catalog;
    catalog.claude = {model(claude, "sonnet", {"low", "high"})};
    catalog.codex = {model(codex, "gpt-5", {"low", "medium", "high"}), model(codex, "mini", {"low", "high"})};
    catalog.codexConfiguredModel = "gpt-5";

    settings.setTaskModel("opus-9", claude);
    EXPECT_EQ(settings.taskModel(claude, catalog), std::nullopt) << "not in a non-empty list";
    catalog.claude.clear();
    EXPECT_EQ(settings.taskModel(claude, catalog), "opus-9");
    EXPECT_EQ(settings.taskModel(codex, catalog), "gpt-5") << "the configured model";
    catalog.codexConfiguredModel = "retired";
    EXPECT_EQ(settings.taskModel(codex, catalog), std::nullopt);

    EXPECT_EQ(settings.taskEffort(codex, "gpt-5", catalog), "medium");
    EXPECT_EQ(settings.taskEffort(codex, "mini", catalog), std::nullopt);
    EXPECT_EQ(settings.taskEffort(codex, std::nullopt, catalog), "medium");
    EXPECT_EQ(settings.taskEffort(claude, "sonnet", catalog), std::nullopt);
    settings.setTaskEffort("high", codex);
    EXPECT_EQ(settings.taskEffort(codex, "mini", catalog), "high");
}

TEST(IntelligenceSettings, DescribesAChoice) {
    EXPECT_EQ(describe({"sonnet", "low"}), "sonnet \u00B7 low");
    EXPECT_EQ(describe({std::nullopt, std::nullopt}), "default");
    EXPECT_EQ(describe({std::nullopt, "high"}), "default \u00B7 high");
}

}  // namespace
}  // namespace vesk
