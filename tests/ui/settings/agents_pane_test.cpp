/*
 * Puts the agents pane in a window over temporary preferences and drives its switches and variable
 * fields by widget name. A change made in the pane must arrive in the settings object, and for a
 * background run also in the preferences under its own key. Variable names are kept when the field
 * is submitted, not while they are typed. The pane is built anew at the end to show that it fills
 * its fields from what is kept.
 */
#include <gtest/gtest.h>

#include "core/agents/agent_runtime.h"
#include "core/intelligence/intelligence_settings.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/design/controls.h"
#include "ui/settings/settings_panes.h"

namespace vesk {
namespace {

using testing::runUntil;
using testing::showsLabel;

// The members are made in the order written, so the folder exists before the paths inside it are
// used. The window comes last and is destroyed first, while the settings and the runtime given to
// its pane are still alive.
class AgentsPane : public ::testing::Test {
protected:
    AgentsPane() {
        window.set_default_size(560, 900);
        window.set_child(*settings_panes::agents({runtime, settings, {}, (temp / "home").string()}));
        window.present();
    }

    // Returns the first widget of type T with this name, or null if there is none, so callers
    // check it before use.
    template <class T>
    T* named(const std::string& name) {
        for (auto* each : testing::all<T>(window)) {
            if (each->get_name().raw() == name) return each;
        }
        return nullptr;
    }

    testing::TempFolder temp;
    Preferences defaults{temp / "preferences.json"};
    IntelligenceSettings settings{defaults};
    // The list of installations is empty, so these tests do not depend on tools installed on the
    // machine.
    AgentRuntime runtime{std::vector<CLIInstallation>{}, std::nullopt, AgentRuntime::Environment{}, temp / "home"};
    Gtk::Window window;
};

TEST_F(AgentsPane, NamesEachBackgroundRunWithWhatItSendsAndItsSwitch) {
    // Goes through the same table that describes the runs, so a run added to it is looked for here
    // too. With nothing stored, each switch starts on.
    for (const auto& each : backgroundRuns()) {
        EXPECT_TRUE(showsLabel(window, std::string(each.title))) << each.title;
        EXPECT_TRUE(showsLabel(window, std::string(each.sends))) << each.title;
        auto* toggle = named<Gtk::Switch>("background-" + std::string(each.raw));
        ASSERT_TRUE(toggle) << each.title;
        EXPECT_TRUE(toggle->get_active()) << each.title;
    }
    // One switch turned off shows in three places: the set of runs that are off, the stored key
    // ending in the run's raw name, and the answer for the operation the run performs.
    named<Gtk::Switch>("background-dayTimeline")->set_active(false);
    EXPECT_EQ(settings.backgroundRunsOff(), (std::set<BackgroundRun>{BackgroundRun::dayTimeline}));
    EXPECT_FALSE(defaults.get<bool>("VeskBackgroundRun.dayTimeline", true));
    EXPECT_FALSE(settings.allows(IntelligenceOperation::timeline));
}

TEST_F(AgentsPane, VariablesAreNamedPerToolAndABadNameIsShownNotKept) {
    auto* codex = named<VeskField>("variables-codex");
    auto* claude = named<VeskField>("variables-claude");
    ASSERT_TRUE(codex && claude);
    codex->setText("AWS_PROFILE GH_TOKEN");
    EXPECT_TRUE(settings.passedVariables().empty()) << "nothing is kept while typing";
    codex->signalSubmit().emit();
    EXPECT_EQ(settings.passedVariables(),
              (std::map<AgentProvider, std::vector<std::string>>{{AgentProvider::codex, {"AWS_PROFILE", "GH_TOKEN"}}}));
    // One bad name refuses the whole line. AWS_PROFILE is valid, yet the pair kept earlier stays
    // as it was, GH_TOKEN included.
    codex->setText("AWS_PROFILE GH-TOKEN");
    codex->signalSubmit().emit();
    const std::string problem =
        "\u201CGH-TOKEN\u201D is not a variable name. Use letters, digits and underscores, and separate names with "
        "spaces.";
    EXPECT_TRUE(runUntil([&] { return showsLabel(*codex, problem); }));
    EXPECT_EQ(settings.passedVariables().at(AgentProvider::codex),
              (std::vector<std::string>{"AWS_PROFILE", "GH_TOKEN"}));
    // A good line replaces the kept names instead of adding to them, and takes the message away.
    codex->setText("AWS_PROFILE");
    codex->signalSubmit().emit();
    EXPECT_TRUE(runUntil([&] { return !showsLabel(*codex, problem); }));
    EXPECT_EQ(settings.passedVariables().at(AgentProvider::codex), (std::vector<std::string>{"AWS_PROFILE"}));

    // A pane shown again shows what is kept.
    settings.setPassedVariables("PGSERVICE", AgentProvider::claude);
    window.set_child(*settings_panes::agents({runtime, settings, {}, (temp / "home").string()}));
    EXPECT_EQ(named<VeskField>("variables-claude")->text(), "PGSERVICE");
    EXPECT_EQ(named<VeskField>("variables-codex")->text(), "AWS_PROFILE");
}

}  // namespace
}  // namespace vesk
