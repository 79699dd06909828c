#include "core/agents/model_catalog.h"
#include "support/testing.h"

namespace vesk {
namespace {

std::vector<std::string> ids(const std::vector<AgentModel>& models) {
    std::vector<std::string> out;
    for (const auto& m : models) out.push_back(m.id);
    return out;
}

TEST(ModelCatalog, ReadsTheCodexModelsCache) {
    auto models = ModelCatalog::codexModels(R"({"client_version":"0.169.0","models":[
        {"slug":"five-a","visibility":"list","priority":5,"display_name":"Five A","description":"  Quick.\n",
         "supported_reasoning_levels":[{"effort":"low"},{"nope":1},{"effort":"high"}],"default_reasoning_level":"low"},
        {"slug":"none","visibility":"list","display_name":7,"description":" \n "},
        {"slug":"one","visibility":"list","priority":1},
        {"slug":"hidden","visibility":"hide","priority":0},
        {"slug":"unlisted","priority":0},
        {"visibility":"list","priority":0},
        {"slug":"five-b","visibility":"list","priority":5},
        {"slug":"fraction","visibility":"list","priority":0.5}]})");
    ASSERT_TRUE(models);
    EXPECT_EQ(ids(models->models), (std::vector<std::string>{"one", "five-a", "five-b", "none", "fraction"}));
    const auto& fiveA = models->models[1];
    EXPECT_EQ(fiveA.label, "Five A");
    EXPECT_EQ(fiveA.summary, "Quick.");
    EXPECT_EQ(fiveA.efforts, (std::vector<std::string>{"low", "high"}));
    EXPECT_EQ(fiveA.defaultEffort, "low");
    EXPECT_EQ(models->models[3].label, "none");
    EXPECT_EQ(models->models[3].summary, "");
    EXPECT_EQ(models->clientVersion, CLIVersion::parse("0.169.0"));

    EXPECT_FALSE(ModelCatalog::codexModels("[]"));
    EXPECT_FALSE(ModelCatalog::codexModels(R"({"models":{}})"));
    EXPECT_FALSE(ModelCatalog::codexModels(R"({"models":[1]})"));
    EXPECT_FALSE(ModelCatalog::codexModels("not json"));
}

TEST(ModelCatalog, ReadsTheTopLevelModelOfConfigToml) {
    struct Case {
        const char* toml;
        std::optional<std::string> model;
    };
    std::vector<Case> cases{
        {"model = \"gpt-6-luna\"\n[profiles.x]\nmodel = \"other\"", "gpt-6-luna"},
        {"[profiles.x]\nmodel = \"other\"", std::nullopt},
        {"# model = \"commented\"\nmodel='quoted'", "quoted"},
        {"model = unquoted\nmodel = \"later\"", std::nullopt},
        {"model = \"first\"\r\nmodel = \"second\"", "first"},
        {"models = \"x\"\n\tmodel\t=  \"tabs\"  # note", "tabs"},
        {"model = \"open", std::nullopt},
        {"name = \"a\"\xE2\x80\xA8model = \"after a line separator\"", "after a line separator"},
    };
    for (const auto& c : cases) EXPECT_EQ(ModelCatalog::topLevelString("model", c.toml), c.model) << c.toml;
}

ModelCatalog catalogWith(std::vector<AgentModel> codex, std::optional<const char*> cacheVersion) {
    ModelCatalog catalog;
    catalog.codex = std::move(codex);
    if (cacheVersion) catalog.codexCacheClientVersion = CLIVersion::parse(*cacheVersion);
    return catalog;
}

AgentModel codexModel(const char* id, std::vector<std::string> efforts = {}) {
    return {AgentProvider::codex, id, id, "", std::move(efforts), std::nullopt};
}

TEST(ModelCatalog, ChoosesBackgroundModels) {
    auto current = catalogWith({codexModel("gpt-6-luna", {"low", "high"}), codexModel("gpt-6-sol", {"low"})}, "0.169.0");
    auto installed = CLIVersion::parse("0.169.0");
    using Op = IntelligenceOperation;
    EXPECT_EQ(current.intelligenceChoice(Op::routing, AgentProvider::codex, installed), (IntelligenceChoice{"gpt-6-sol", "low"}));
    EXPECT_EQ(current.intelligenceChoice(Op::general, AgentProvider::codex, installed), (IntelligenceChoice{"gpt-6-luna", "low"}));
    EXPECT_EQ(current.intelligenceChoice(Op::routing, AgentProvider::claude, installed), (IntelligenceChoice{"sonnet", std::nullopt}));
    EXPECT_EQ(current.intelligenceChoice(Op::timeline, AgentProvider::claude, installed), (IntelligenceChoice{"sonnet", "low"}));
    EXPECT_FALSE(current.codexUpdateNote(installed));

    // An installed codex older than the cache: no model, the update note, effort still asked for.
    auto older = CLIVersion::parse("0.168.9");
    EXPECT_FALSE(current.fastCodexModel(older));
    EXPECT_EQ(current.intelligenceChoice(Op::routing, AgentProvider::codex, older), (IntelligenceChoice{std::nullopt, "low"}));
    EXPECT_EQ(current.codexUpdateNote(older), "Update Codex with codex update in a terminal to use gpt-6-luna.");
    EXPECT_EQ(catalogWith({}, "0.169.0").codexUpdateNote(older), "Update Codex with codex update in a terminal.");

    // Without the preferred slugs: a "luna" model is the fast one, else the first.
    auto other = catalogWith({codexModel("alpha"), codexModel("new-luna-mini", {"medium"}), codexModel("beta", {})}, std::nullopt);
    EXPECT_EQ(other.fastCodexModel(installed), "new-luna-mini");
    EXPECT_EQ(other.intelligenceChoice(Op::routing, AgentProvider::codex, installed), (IntelligenceChoice{"new-luna-mini", std::nullopt}));
    EXPECT_EQ(catalogWith({codexModel("alpha")}, std::nullopt).fastCodexModel(std::nullopt), "alpha");
    auto noEfforts = catalogWith({codexModel("beta", {})}, std::nullopt);
    EXPECT_EQ(noEfforts.intelligenceChoice(Op::general, AgentProvider::codex, installed), (IntelligenceChoice{"beta", "low"}));

    EXPECT_FALSE(current.model("sonnet", AgentProvider::codex));
    EXPECT_EQ(current.model("sonnet", AgentProvider::claude)->label, "Sonnet");
}

TEST(ModelCatalog, LoadsFromTheCodexHome) {
    testing::TempFolder home;
    EXPECT_EQ(ModelCatalog::load(home.path()), ModelCatalog{});
    testing::writeFile(home / "models_cache.json", R"({"client_version":"0.169.0","models":[{"slug":"m","visibility":"list"}]})");
    testing::writeFile(home / "config.toml", "model = \"m\"\n");
    auto catalog = ModelCatalog::load(home.path());
    EXPECT_EQ(ids(catalog.codex), std::vector<std::string>{"m"});
    EXPECT_EQ(catalog.codexConfiguredModel, "m");
    EXPECT_EQ(ids(catalog.claude), (std::vector<std::string>{"sonnet", "opus", "haiku"}));
}

}  // namespace
}  // namespace vesk
