/*
 * Moves through the walk-through's steps and stores the position so that a later launch can resume
 * there. The launch plan turns the saved name into a start index, the model brings that index into
 * range, and each move saves the step it reaches. Finishing replaces the saved step with the
 * completion mark, after which the model neither moves nor saves.
 */
#include "core/onboardingscreen/onboarding_model.h"

#include <algorithm>

#include "core/files/preferences.h"

namespace vesk {
namespace onboarding_step {
namespace {
// Indexed by the enum's numeric value, so the order must match OnboardingStep. These names are
// what the preferences store: after a rename, an old saved name matches nothing and the
// walk-through starts over.
constexpr std::string_view kRaw[] = {"welcome", "agents", "browsing", "defaultBrowser", "privacy", "done"};
}

const std::array<OnboardingStep, 6>& allCases() {
    static const std::array<OnboardingStep, 6> cases{OnboardingStep::welcome,  OnboardingStep::agents,
                                                     OnboardingStep::browsing, OnboardingStep::defaultBrowser,
                                                     OnboardingStep::privacy,  OnboardingStep::done};
    return cases;
}

std::string_view rawValue(OnboardingStep step) { return kRaw[static_cast<std::size_t>(step)]; }

std::optional<OnboardingStep> fromRawValue(std::string_view raw) {
    for (OnboardingStep each : allCases()) {
        if (rawValue(each) == raw) return each;
    }
    return std::nullopt;
}

}  // namespace onboarding_step

OnboardingPlan OnboardingPlan::fresh(std::optional<OnboardingStep> resumingAt) {
    const auto& cases = onboarding_step::allCases();
    OnboardingPlan plan{{cases.begin(), cases.end()}, 0};
    // The position in the list is the start index: a saved "privacy" gives 4.
    if (resumingAt) plan.start = static_cast<int>(std::find(cases.begin(), cases.end(), *resumingAt) - cases.begin());
    return plan;
}

bool OnboardingRecord::completed() const { return defaults.get<long long>(kCompletedKey, 0) > 0; }

void OnboardingRecord::save(OnboardingStep step) {
    defaults.set(kStepKey, std::string(onboarding_step::rawValue(step)));
}

std::optional<OnboardingPlan> onboarding_launch::plan(const OnboardingRecord& record) {
    if (record.completed()) return std::nullopt;
    return OnboardingPlan::fresh(
        onboarding_step::fromRawValue(record.defaults.get<std::string>(OnboardingRecord::kStepKey, "")));
}

OnboardingModel::OnboardingModel(OnboardingPlan plan, std::optional<OnboardingRecord> record, bool playsMark)
    : plan_(std::move(plan)), record_(std::move(record)) {
    // step() indexes the list unchecked, and the clamp below would get an upper bound of -1, under
    // its lower one.
    if (plan_.steps.empty()) plan_.steps.push_back(OnboardingStep::welcome);
    index.set(std::clamp(plan_.start, 0, static_cast<int>(plan_.steps.size()) - 1));
    // A walk-through shown again after completion leaves the stored progress alone.
    savesProgress_ = record_ && !record_->completed();
    // Resuming past the first step counts the mark as played, as does a model told not to play it.
    markHasPlayed_ = playsMark ? index.get() > 0 : true;
    // Stores the starting step at once, before any move.
    saveShown();
}

void OnboardingModel::saveShown() {
    if (savesProgress_ && !isFinished_ && record_) record_->save(step());
}

void OnboardingModel::next() {
    if (isFinished_) return;
    if (isLast()) {
        finish();
        return;
    }
    direction.set(Direction::forward);
    markHasPlayed_ = true;
    index.set(index.get() + 1);
    saveShown();
}

void OnboardingModel::back() {
    if (isFinished_ || index.get() == 0) return;
    direction.set(Direction::back);
    index.set(index.get() - 1);
    saveShown();
}

void OnboardingModel::finish() {
    if (isFinished_) return;
    // Set before `onFinish` runs, so a handler that calls finish() or next() again has no effect.
    isFinished_ = true;
    if (record_) {
        record_->defaults.set(OnboardingRecord::kCompletedKey, 1);
        record_->defaults.remove(OnboardingRecord::kStepKey);
    }
    if (onFinish) onFinish();
}

}  // namespace vesk
