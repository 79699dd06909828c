/*
 * Checks how IntelligenceSettings loads, stores and resolves the user's choices of tool, model,
 * effort, passed variables and background runs. Tests write raw preference keys and build the
 * settings from them, or call setters and look at both the object and the stored keys. A second
 * settings object on the same preferences shows what survives a reload. The later tests cover the
 * choice between tools and models, where a stored wish is weighed against what is ready, installed
 * or listed.
 */
#include "core/intelligence/intelligence_settings.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;
constexpr auto codex = AgentProvider::codex;
constexpr auto claude = AgentProvider::claude;

// The folder comes first because the preferences file is placed inside it.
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
    // The keys must be set before the settings are built, since the constructor is what reads
    // them. Per-tool keys end in the tool's name, so "VeskTaskModel.codex" fills only codex's
    // entry.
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
    // Removes the key behind the settings' back while they still hold claude. Skipping the write
    // for an unchanged value would leave the key missing.
    stored.defaults.remove("VeskIntelligenceProvider");
    settings.setIntelligenceProvider(claude);  // the same value is written again
    EXPECT_EQ(stored.defaults.get<std::string>("VeskIntelligenceProvider", ""), "claude");
    settings.setTaskProvider(std::nullopt);
    EXPECT_FALSE(stored.defaults.contains("VeskTaskProvider"));

    settings.setTaskModel("o3", codex);
    settings.setTaskEffort("low", codex);
    EXPECT_EQ(stored.defaults.get<std::string>("VeskTaskModel.codex", ""), "o3");
    // No model means the key is removed, not stored as an empty text. The effort has its own key
    // and is untouched.
    settings.setTaskModel(std::nullopt, codex);
    EXPECT_FALSE(settings.taskModels().contains(codex));
    EXPECT_FALSE(stored.defaults.contains("VeskTaskModel.codex"));
    EXPECT_EQ(stored.defaults.get<std::string>("VeskTaskEffort.codex", ""), "low") << "the effort stays";
    // Six setter calls came before this. The lower bound leaves open whether assigning an
    // unchanged value sends a notice.
    EXPECT_GE(changes, 4);
}

TEST(IntelligenceSettings, KeepsTheVariablesNamedForEachTool) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> problem;
        std::vector<std::string> kept;  // codex's names afterwards
    };
    // The cases run in order on one settings object, so a refused text expects the names that the
    // first case stored. That case also drops the repeated AWS_PROFILE and keeps the order of
    // first appearance. In the second case AWS_PROFILE is a valid name, but one bad word refuses
    // the whole text, so GH_TOKEN is still there afterwards.
    const std::vector<Case> cases{
        {"names apart by blanks and commas",
         " AWS_PROFILE, GH_TOKEN\tAWS_PROFILE ",
         std::nullopt,
         {"AWS_PROFILE", "GH_TOKEN"}},
        {"something that is no name keeps the names before",
         "AWS_PROFILE $HOME",
         "\u201C$HOME\u201D is not a variable name. Use letters, digits and underscores, and separate names with "
         "spaces.",
         {"AWS_PROFILE", "GH_TOKEN"}},
        {"a leading digit",
         "9LIVES",
         "\u201C9LIVES\u201D is not a variable name. Use letters, digits and underscores, and "
         "separate names with spaces.",
         {"AWS_PROFILE", "GH_TOKEN"}},
        {"a prefix is no name",
         "AWS_*",
         "\u201CAWS_*\u201D is not a variable name. Use letters, digits and underscores, "
         "and separate names with spaces.",
         {"AWS_PROFILE", "GH_TOKEN"}},
        {"an empty text names none", "  ", std::nullopt, {}},
        {"one name", "_private1", std::nullopt, {"_private1"}},
    };
    Stored stored;
    IntelligenceSettings settings(stored.defaults);
    for (const auto& c : cases) {
        EXPECT_EQ(settings.setPassedVariables(c.text, codex), c.problem) << c.name;
        auto found = settings.passedVariables().find(codex);
        // A tool without an entry counts as having no names, so the blank text may either erase
        // the entry or leave an empty list.
        EXPECT_EQ(found == settings.passedVariables().end() ? std::vector<std::string>{} : found->second, c.kept)
            << c.name;
        EXPECT_EQ(stored.defaults.get<std::vector<std::string>>("VeskAgentVariables.codex", {}), c.kept) << c.name;
        EXPECT_FALSE(settings.passedVariables().contains(claude)) << c.name;
    }
    EXPECT_EQ(settings.setPassedVariables("PGSERVICE", claude), std::nullopt);

    // Read back as stored; a damaged entry is left out.
    stored.defaults.set("VeskAgentVariables.codex", std::vector<std::string>{"GOOD", "not good", ""});
    // Loading filters name by name, unlike the setter, which refuses a text as a whole: "not good"
    // has a blank and the last name is empty, so GOOD alone is left. Claude's name was stored by
    // the call above.
    IntelligenceSettings again(stored.defaults);
    EXPECT_EQ(again.passedVariables(),
              (std::map<AgentProvider, std::vector<std::string>>{{codex, {"GOOD"}}, {claude, {"PGSERVICE"}}}));
}

TEST(IntelligenceSettings, BackgroundRunsAreOnUntilTurnedOff) {
    Stored stored;
    IntelligenceSettings settings(stored.defaults);
    for (const auto& each : backgroundRuns())
        EXPECT_FALSE(settings.backgroundRunsOff().contains(each.run)) << each.title;
    settings.setBackgroundRun(BackgroundRun::tabGrouping, false);
    settings.setBackgroundRun(BackgroundRun::sinceSummary, false);
    settings.setBackgroundRun(BackgroundRun::sinceSummary, true);
    // Off is stored as false, while on is stored as no key at all. Reading with true as the
    // default therefore gives the right state in both cases.
    EXPECT_FALSE(stored.defaults.get<bool>("VeskBackgroundRun.tabGrouping", true));
    EXPECT_FALSE(stored.defaults.contains("VeskBackgroundRun.sinceSummary"));

    IntelligenceSettings again(stored.defaults);
    EXPECT_EQ(again.backgroundRunsOff(), (std::set<BackgroundRun>{BackgroundRun::tabGrouping}));
    struct Case {
        IntelligenceOperation operation;
        bool allowed;
    };
    // Turning off the one tab grouping run blocks two operations. The others stay allowed,
    // including sinceSummary, which was turned off and on again.
    for (const auto& c : std::vector<Case>{{IntelligenceOperation::tabGrouping, false},
                                           {IntelligenceOperation::tabAssignment, false},
                                           {IntelligenceOperation::projectAreas, true},
                                           {IntelligenceOperation::timeline, true},
                                           {IntelligenceOperation::sinceSummary, true},
                                           {IntelligenceOperation::routing, true},
                                           {IntelligenceOperation::deepRouting, true},
                                           {IntelligenceOperation::historySearch, true},
                                           {IntelligenceOperation::compareTable, true},
                                           {IntelligenceOperation::general, true}}) {
        EXPECT_EQ(again.allows(c.operation), c.allowed) << rawValue(c.operation);
    }
}

TEST(IntelligenceSettings, ResolvesThePreferredTool) {
    // Readiness beats the preference: claude is preferred but only codex is ready, so codex is
    // chosen. With nothing ready, an installed tool wins in the same way. With neither, the
    // preferred tool is returned all the same, so a result does not mean that the tool can run.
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

    // The stored model is checked against the tool's list when it is read, not when it is set.
    // "opus-9" is withheld while the list holds only "sonnet", and returned once the list is empty
    // and there is nothing to check against.
    settings.setTaskModel("opus-9", claude);
    EXPECT_EQ(settings.taskModel(claude, catalog), std::nullopt) << "not in a non-empty list";
    catalog.claude.clear();
    EXPECT_EQ(settings.taskModel(claude, catalog), "opus-9");
    EXPECT_EQ(settings.taskModel(codex, catalog), "gpt-5") << "the configured model";
    // The configured model must be in the list too: codex lists "gpt-5" and "mini", so "retired"
    // gives no model.
    catalog.codexConfiguredModel = "retired";
    EXPECT_EQ(settings.taskModel(codex, catalog), std::nullopt);

    // With no effort stored, codex gets "medium" if the model offers it. "mini" has only "low" and
    // "high", so it gets none, while an unnamed model still gets "medium". A stored "high" is used
    // for "mini" because that model lists it.
    EXPECT_EQ(settings.taskEffort(codex, "gpt-5", catalog), "medium");
    EXPECT_EQ(settings.taskEffort(codex, "mini", catalog), std::nullopt);
    EXPECT_EQ(settings.taskEffort(codex, std::nullopt, catalog), "medium");
    EXPECT_EQ(settings.taskEffort(claude, "sonnet", catalog), std::nullopt);
    settings.setTaskEffort("high", codex);
    EXPECT_EQ(settings.taskEffort(codex, "mini", catalog), "high");
}

TEST(IntelligenceSettings, DescribesAChoice) {
    // A missing model is written as "default", but a missing effort is left out together with its
    // dot.
    EXPECT_EQ(describe({"sonnet", "low"}), "sonnet \u00B7 low");
    EXPECT_EQ(describe({std::nullopt, std::nullopt}), "default");
    EXPECT_EQ(describe({std::nullopt, "high"}), "default \u00B7 high");
}

}  // namespace
}  // namespace vesk
