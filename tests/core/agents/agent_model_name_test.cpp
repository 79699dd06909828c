// Model identifiers worded for captions, speech, labels and tooltips.

#include <gtest/gtest.h>

#include "core/agents/agent_model_name.h"

namespace vesk::testing {
namespace {

using namespace agent_model_name;
using Text = std::optional<std::string>;

// Each row sends one model through both functions. A missing model, a blank one and a bare "[x]"
// all give std::nullopt rather than an empty string.
TEST(AgentModelName, CaptionsAndSpokenNames) {
    struct Case {
        AgentProvider provider;
        Text model;
        Text caption;
        Text spoken;
    };
    const auto codex = AgentProvider::codex, claude = AgentProvider::claude;
    // The caption is the shortest telling part, while the spoken form for codex keeps the whole
    // identifier with its capitals changed. For claude, "claude-20250101-9" gives "9", so the long
    // digit group is passed over. A trailing "[x]" is cut, but the space before it stays in "GPT-9
    // ".
    for (const Case& c : std::vector<Case>{
             {codex, "gpt-9-codex", "9", "GPT-9-Codex"},
             {codex, "gpt-9o-mini", "mini", "GPT-9o-Mini"},
             {codex, "o7", "o7", "O7"},
             {codex, "gpt-9 [x]", "9", "GPT-9 "},
             {codex, "gpt--9", "9", "GPT--9"},
             {claude, "claude-sonnet-9-9", "sonnet", "Sonnet"},
             {claude, "sonnet[x]", "sonnet", "Sonnet"},
             {claude, "  Claude-9-Sonnet\n", "sonnet", "Sonnet"},
             {claude, "claude-latest", "claude-latest", "Claude-latest"},
             {claude, "claude-20250101-9", "9", "9"},
             {claude, "  ", std::nullopt, std::nullopt},
             {claude, "[x]", std::nullopt, std::nullopt},
             {claude, std::nullopt, std::nullopt, std::nullopt},
         }) {
        // Only names the row when a check fails.
        std::string name = c.model.value_or("(none)");
        EXPECT_EQ(caption(c.model, c.provider), c.caption) << name;
        EXPECT_EQ(spoken(c.model, c.provider), c.spoken) << name;
    }
}

TEST(AgentModelName, LabelsAndTooltips) {
    // Speech gets a comma where the tooltip gets a middle dot.
    EXPECT_EQ(label(AgentProvider::claude, "claude-sonnet-9-9"), "Claude Code, Sonnet");
    EXPECT_EQ(help(AgentProvider::claude, "claude-sonnet-9-9"), "Claude Code \u00B7 Sonnet");
    // Without a usable model the provider stands alone, with no separator left behind.
    EXPECT_EQ(label(AgentProvider::codex, std::nullopt), "Codex");
    EXPECT_EQ(help(AgentProvider::codex, "[x]"), "Codex");
}

}  // namespace
}  // namespace vesk::testing
