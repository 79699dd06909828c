#include <gtest/gtest.h>

#include "core/files/preferences.h"
#include "core/onboardingscreen/onboarding_copy.h"
#include "core/onboardingscreen/onboarding_model.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;
using S = OnboardingStep;

class OnboardingTest : public ::testing::Test {
protected:
    TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    OnboardingRecord record{preferences};

    std::string savedStep() const { return preferences.get<std::string>(OnboardingRecord::kStepKey, "(none)"); }
};

TEST_F(OnboardingTest, TheLaunchPlanResumesAtTheSavedStepUntilCompleted) {
    struct Case {
        std::optional<long long> completed;
        std::optional<std::string> step;
        std::optional<int> start;  // none: no plan
    };
    for (const Case& each : std::vector<Case>{
             {std::nullopt, std::nullopt, 0},
             {1, std::nullopt, std::nullopt},
             {0, "privacy", 4},
             {-1, "browsing", 2},
             {std::nullopt, "Privacy", 0},
             {std::nullopt, "somewhere", 0},
         }) {
        preferences.remove(OnboardingRecord::kCompletedKey);
        preferences.remove(OnboardingRecord::kStepKey);
        if (each.completed) preferences.set(OnboardingRecord::kCompletedKey, *each.completed);
        if (each.step) preferences.set(OnboardingRecord::kStepKey, *each.step);
        auto plan = onboarding_launch::plan(record);
        ASSERT_EQ(plan.has_value(), each.start.has_value()) << each.step.value_or("(none)");
        if (!plan) continue;
        EXPECT_EQ(plan->steps.size(), 6u);
        EXPECT_EQ(plan->start, *each.start) << each.step.value_or("(none)");
    }
}

TEST_F(OnboardingTest, EachMoveSavesTheShownStepAndTheLastFinishesOnce) {
    OnboardingModel model(OnboardingPlan::fresh(), record, true);
    EXPECT_EQ(savedStep(), "welcome");
    EXPECT_FALSE(model.markHasPlayed());
    int finishes = 0;
    model.onFinish = [&] { ++finishes; };

    model.back();
    EXPECT_EQ(model.index.get(), 0);
    EXPECT_EQ(model.direction.get(), OnboardingModel::Direction::forward);

    std::vector<OnboardingModel::Direction> seen;
    model.index.changed().connect([&] { seen.push_back(model.direction.get()); });
    model.next();
    model.next();
    EXPECT_EQ(savedStep(), "browsing");
    EXPECT_TRUE(model.markHasPlayed());
    model.back();
    EXPECT_EQ(savedStep(), "agents");
    EXPECT_EQ(seen.back(), OnboardingModel::Direction::back) << "the direction is set before the index";

    while (!model.isFinished()) model.next();
    model.next();
    model.finish();
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(preferences.get<int>(OnboardingRecord::kCompletedKey, 0), 1);
    EXPECT_EQ(savedStep(), "(none)");
}

TEST_F(OnboardingTest, AReplaySavesNoStepButRecordsCompletionAgain) {
    preferences.set(OnboardingRecord::kCompletedKey, 1);
    OnboardingModel model(OnboardingPlan::fresh(), record, true);
    EXPECT_FALSE(model.savesProgress());
    model.next();
    EXPECT_EQ(savedStep(), "(none)");
    preferences.set(OnboardingRecord::kCompletedKey, 5);
    model.finish();
    EXPECT_EQ(preferences.get<int>(OnboardingRecord::kCompletedKey, 0), 1);
}

TEST_F(OnboardingTest, AModelWithoutARecordTouchesNoPreferences) {
    int writes = 0;
    preferences.changed().connect([&](const std::string&) { ++writes; });
    OnboardingModel model(OnboardingPlan::fresh(S::browsing), std::nullopt, true);
    EXPECT_TRUE(model.markHasPlayed()) << "the mark plays only from the first step";
    model.next();
    model.finish();
    EXPECT_EQ(writes, 0);
}

TEST_F(OnboardingTest, StartsAreClampedIntoThePlanAndTheMarkCanBeOff) {
    OnboardingModel past(OnboardingPlan{{S::welcome, S::done}, 9}, std::nullopt, true);
    EXPECT_EQ(past.step(), S::done);
    OnboardingModel before(OnboardingPlan{{S::welcome, S::done}, -3}, std::nullopt, false);
    EXPECT_EQ(before.index.get(), 0);
    EXPECT_TRUE(before.markHasPlayed());
}

TEST(OnboardingCopy, TitlesAndLines) {
    EXPECT_EQ(onboarding_copy::agentsTitle({}), "Connect Claude Code or Codex");
    EXPECT_EQ(onboarding_copy::agentsTitle({AgentProvider::codex}), "Codex is ready");
    EXPECT_EQ(onboarding_copy::agentsTitle({AgentProvider::claude, AgentProvider::codex}),
              "Claude Code and Codex are ready");

    struct Primary {
        S step;
        bool isLast;
        const char* title;
    };
    for (const Primary& each : std::vector<Primary>{{S::welcome, false, "Get Started"},
                                                    {S::welcome, true, "Continue"},
                                                    {S::agents, false, "Continue"},
                                                    {S::done, true, "Start Browsing"}}) {
        EXPECT_EQ(onboarding_copy::primaryTitle(each.step, each.isLast), each.title);
    }
    auto ready = onboarding_copy::doneLines(true);
    EXPECT_EQ(ready[0].first, "Ctrl+E");
    EXPECT_EQ(ready[2].first, "Shift+Ctrl+P");
    EXPECT_EQ(onboarding_copy::doneLines(false)[2],
              std::make_pair(std::string("Ctrl+Y"), std::string("History: every page you visit, by day.")));
}

}  // namespace
}  // namespace vesk
