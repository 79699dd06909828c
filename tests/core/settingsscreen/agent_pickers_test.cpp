/*
 * Checks the lists of choices the agent settings offer: which tool runs a task, which model it
 * uses and how much effort it spends. The provider list is computed from plain sets, while the
 * model and effort lists combine a hand-built catalogue with settings kept in a temporary
 * preferences file. Whole title lists are compared, so order and wording both count; tags are
 * checked separately.
 */
#include <gtest/gtest.h>

#include "core/files/preferences.h"
#include "core/intelligence/intelligence_settings.h"
#include "core/settingsscreen/agent_pickers.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;
using P = AgentProvider;

std::vector<std::string> titles(const auto& entries) {
    std::vector<std::string> out;
    for (const auto& each : entries) out.push_back(each.title);
    return out;
}

TEST(AgentPickers, TheAutomaticEntryNamesTheToolTheChoiceResolvesTo) {
    struct Case {
        const char* name;
        std::optional<P> current;
        std::set<P> ready, installed;
        std::string first;
    };
    // With both tools ready and nothing chosen the first entry names Codex, so Codex goes before
    // Claude Code; a current choice of Claude Code turns that round. Both tools are listed even
    // when neither is installed.
    for (const Case& each : std::vector<Case>{
             {"nothing installed", std::nullopt, {}, {}, "Automatic"},
             {"only Claude Code ready", std::nullopt, {P::claude}, {P::claude}, "Automatic \u00B7 Claude Code"},
             {"both ready", std::nullopt, {P::claude, P::codex}, {P::claude, P::codex}, "Automatic \u00B7 Codex"},
             {"Claude Code chosen and ready",
              P::claude,
              {P::claude, P::codex},
              {P::claude, P::codex},
              "Automatic \u00B7 Claude Code"},
         }) {
        auto entries = agent_pickers::providerEntries(each.current, each.ready, each.installed);
        EXPECT_EQ(titles(entries), (std::vector<std::string>{each.first, "Claude Code", "Codex"})) << each.name;
        // The automatic entry carries no tag, which sets it apart from the entries that pick a
        // tool.
        EXPECT_FALSE(entries.front().tag) << each.name;
        EXPECT_EQ(entries[1].tag, P::claude) << each.name;
    }
}

class ModelPickers : public ::testing::Test {
protected:
    // Members are built in the order declared: preferences needs folder's path and settings needs
    // preferences, so keep this order.
    TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    IntelligenceSettings settings{preferences};
    ModelCatalog catalog;

    void SetUp() override {
        // The second model lists no efforts on purpose; the effort check for a stored model
        // depends on it.
        catalog.codex = {{P::codex, "gpt-5", "GPT-5", "Frontier model.", {"low", "medium", "high"}, std::nullopt},
                         {P::codex, "gpt-5-mini", "GPT-5 mini", "", {}, std::nullopt}};
    }
};

TEST_F(ModelPickers, DefaultEntriesNameTheEffectiveModelAndEffortOnlyWhenNothingIsStored) {
    catalog.codexConfiguredModel = "gpt-5";
    EXPECT_EQ(titles(agent_pickers::modelEntries(P::codex, catalog, settings)),
              (std::vector<std::string>{"Default \u00B7 GPT-5", "GPT-5", "GPT-5 mini"}));
    EXPECT_EQ(titles(agent_pickers::effortEntries(P::codex, catalog, settings)),
              (std::vector<std::string>{"Default \u00B7 Medium", "Low", "Medium", "High"}));

    settings.setTaskModel("gpt-5-mini", P::codex);
    settings.setTaskEffort("high", P::codex);
    // The configured model is still gpt-5, but once a model is stored the default entry no longer
    // names it.
    EXPECT_EQ(titles(agent_pickers::modelEntries(P::codex, catalog, settings)).front(), "Default");
    auto efforts = agent_pickers::effortEntries(P::codex, catalog, settings);
    // The stored effort "high" adds no entry either, because gpt-5-mini lists none.
    EXPECT_EQ(titles(efforts), (std::vector<std::string>{"Default"})) << "a model listing no efforts offers none";
}

TEST_F(ModelPickers, ClaudeCodeWithoutAModelOffersItsFixedEfforts) {
    EXPECT_EQ(titles(agent_pickers::modelEntries(P::claude, catalog, settings)),
              (std::vector<std::string>{"Default", "Sonnet", "Opus", "Haiku"}));
    auto efforts = agent_pickers::effortEntries(P::claude, catalog, settings);
    EXPECT_EQ(titles(efforts), (std::vector<std::string>{"Default", "Low", "Medium", "High", "Xhigh", "Max"}));
    // Index 4 follows Default, Low, Medium and High; the tag is the lower-case value behind the
    // title "Xhigh".
    EXPECT_EQ(efforts[4].tag, "xhigh");
}

TEST_F(ModelPickers, AStoredModelTheCatalogueNoLongerListsShowsPlainDefault) {
    settings.setTaskModel("gpt-4", P::codex);
    auto entries = agent_pickers::modelEntries(P::codex, catalog, settings);
    EXPECT_EQ(entries.front().title, "Default");
    for (const auto& each : entries) EXPECT_NE(each.tag, "gpt-4");
    // No catalogue entry matches gpt-4, so there is no effort list to take over.
    EXPECT_TRUE(agent_pickers::efforts(P::codex, catalog, settings).empty());
}

}  // namespace
}  // namespace vesk
