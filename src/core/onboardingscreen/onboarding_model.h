#pragma once
// The first-run walk-through without its window: the six steps, the plan of one walk-through,
// the stored progress and completion, and the model that moves between steps. Main thread only.

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/base/published.h"

namespace vesk {

class Preferences;

enum class OnboardingStep { welcome, agents, browsing, defaultBrowser, privacy, done };

namespace onboarding_step {
const std::array<OnboardingStep, 6>& allCases();
std::string_view rawValue(OnboardingStep step);
std::optional<OnboardingStep> fromRawValue(std::string_view raw);
}  // namespace onboarding_step

struct OnboardingPlan {
    std::vector<OnboardingStep> steps;
    int start = 0;

    // All six steps, starting at `step` (the first when none).
    static OnboardingPlan fresh(std::optional<OnboardingStep> resumingAt = std::nullopt);
    bool operator==(const OnboardingPlan&) const = default;
};

// Progress and completion in the preferences.
struct OnboardingRecord {
    static constexpr const char* kStepKey = "VeskOnboardingStep";
    static constexpr const char* kCompletedKey = "VeskOnboardingCompleted";

    Preferences& defaults;

    bool completed() const;
    void save(OnboardingStep step);
};

namespace onboarding_launch {
// Nothing once completed; else all six steps, resuming at the saved one.
std::optional<OnboardingPlan> plan(const OnboardingRecord& record);
}  // namespace onboarding_launch

class OnboardingModel {
public:
    enum class Direction { forward, back };

    OnboardingModel(OnboardingPlan plan, std::optional<OnboardingRecord> record, bool playsMark);

    const OnboardingPlan& plan() const { return plan_; }
    OnboardingStep step() const { return plan_.steps[static_cast<std::size_t>(index.get())]; }
    bool isLast() const { return index.get() + 1 == static_cast<int>(plan_.steps.size()); }
    bool isFinished() const { return isFinished_; }
    bool savesProgress() const { return savesProgress_; }
    bool markHasPlayed() const { return markHasPlayed_; }
    void setMarkHasPlayed() { markHasPlayed_ = true; }

    // Set before `index` changes, so a view animating the move already sees its direction.
    Published<Direction> direction{Direction::forward};
    Published<int> index{0};
    // Runs once, from `finish`.
    std::function<void()> onFinish;

    void next();
    void back();
    // Records completion, removes the saved step and runs `onFinish`; once.
    void finish();

private:
    void saveShown();

    OnboardingPlan plan_;
    std::optional<OnboardingRecord> record_;
    bool savesProgress_ = false;
    bool markHasPlayed_ = false;
    bool isFinished_ = false;
};

}  // namespace vesk
