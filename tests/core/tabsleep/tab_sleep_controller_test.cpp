/*
 * Runs the tab sleep controller against windows with fake pages and checks which tabs lose their
 * web view. Time is moved by hand in the first test: a tab's age comes from a clock the test owns,
 * a sweep then puts old hidden tabs to sleep, and showing a tab brings its page back. The second
 * test checks how the speedup setting is read and that it changes the clock but not the delay.
 * Each controller is stopped before its test ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>

#include "core/browser/window_fixture.h"
#include "core/tabsleep/tab_sleep_controller.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::TempFolder;
using testing::Window;

// Keeps the real machine's memory state out of the test: the level is constantly normal, so the
// full delay applies.
struct QuietPressure : MemoryPressureSource {
    MemoryPressure level() const override { return MemoryPressure::normal; }
    void start() override {}
    void stop() override {}
};

// Runs one sweep and waits for its answer, which comes through a callback. A missing answer is
// recorded as a failure and gives an empty list.
std::vector<std::string> sweep(TabSleepController& controller) {
    std::optional<std::vector<std::string>> slept;
    controller.sweep([&](std::vector<std::string> ids) { slept = std::move(ids); });
    EXPECT_TRUE(testing::runUntil([&] { return slept.has_value(); }));
    return slept.value_or(std::vector<std::string>{});
}

TEST(TabSleepController, TheShownTabOfEveryWindowStaysAwakeAndASleepingTabWakesWhenShown) {
    TempFolder folder;
    Preferences preferences(folder / "preferences.json");
    Date clock = now();
    auto controller = TabSleepController::make(
        preferences, [&] { return clock; }, std::make_unique<QuietPressure>(), 3600);
    Window first("a b c", {}, "a"), second("d e", {}, "e");
    for (auto* window : {&first, &second}) {
        controller->attach(window->model);
        for (const auto& tab : window->model->tabs.get()) window->page(tab->title.get());
    }
    // One minute beyond the delay, so every hidden tab is due.
    clock += std::chrono::seconds(int(controller->policy.delay) + 60);
    auto slept = sweep(*controller);
    EXPECT_EQ(std::set<std::string>(slept.begin(), slept.end()),
              (std::set<std::string>{first.id("b"), first.id("c"), second.id("d")}));
    EXPECT_TRUE(first.tab("a")->webView && second.tab("e")->webView) << "each window's shown tab stays awake";

    auto woken = first.tab("b");
    first.model->select(woken);
    woken->materialize(true);
    EXPECT_TRUE(woken->webView);
    EXPECT_EQ(first.pages[woken->id()]->loads, std::vector<std::string>{"https://b.example/"})
        << "it wakes on its page";
    clock += std::chrono::hours(1);
    // Only "a" is named: it has been hidden for an hour, "b" is now shown, and "c" and "d" already
    // sleep and are not reported twice.
    EXPECT_EQ(sweep(*controller), std::vector<std::string>{first.id("a")}) << "the tab left for it may sleep now";
    EXPECT_TRUE(woken->webView);
    controller->stop();
}

TEST(TabSleepController, TheSpeedupSettingRunsTheWorkspaceClockFaster) {
    struct Case {
        const char* value;
        std::optional<double> factor;
    };
    // A factor must be a finite number of at least 1 with nothing after it, so "20x" is refused
    // and not read as 20. The refusal of 20000 shows that there is an upper limit too.
    const std::vector<Case> cases{{nullptr, std::nullopt},
                                  {"1", 1.0},
                                  {"20", 20.0},
                                  {"2.5", 2.5},
                                  {"", std::nullopt},
                                  {"0.5", std::nullopt},
                                  {"fast", std::nullopt},
                                  {"20x", std::nullopt},
                                  {"inf", std::nullopt},
                                  {"20000", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(TabSleepController::speedupOf(c.value), c.factor) << (c.value ? c.value : "unset");

    TempFolder folder;
    Preferences preferences(folder / "preferences.json");
    Window window("a b", {}, "a");
    ::setenv(TabSleepController::kSpeedupVariable, "600", 1);
    // The variable is set only around this call, so the factor has to be read while the controller
    // is made and kept from then on.
    auto controller = TabSleepController::forWorkspace(preferences);
    ::unsetenv(TabSleepController::kSpeedupVariable);
    controller->attach(window.model);
    Date before = window.model->sleepClock();
    testing::spin(100);
    // At a factor of 600, 100 ms pass as 60 seconds. Asking for 30 leaves room for imprecise
    // timing, yet real time would give only 0.1.
    EXPECT_GE((window.model->sleepClock() - before).count(), 30) << "a tenth of a second passes as a minute";
    EXPECT_EQ(controller->policy.delay, TabSleepPolicy{}.delay) << "the delay users get is unchanged";
    controller->stop();
}

}  // namespace
}  // namespace vesk
