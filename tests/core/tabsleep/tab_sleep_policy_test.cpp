/*
 * Checks the rule that picks tabs for sleeping and the source of the memory level that the rule
 * depends on. The policy is a plain calculation: tabs, a time and a level go in, and the IDs of
 * tabs that may sleep come out, longest hidden first. The pressure tests send warnings through
 * GLib's memory monitor and follow the level up and, after a quiet interval, back to normal.
 */
#include <gtest/gtest.h>

#include "core/tabsleep/tab_sleep_policy.h"
#include "support/testing.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

TEST(TabSleepPolicy, TheDelayShrinksUnderPressure) {
    Date now = dateFromUnixSeconds(1'800'000'000);
    TabSleepPolicy policy;
    struct Case {
        std::chrono::seconds hidden;
        MemoryPressure pressure;
        bool sleeps;
    };
    // Each pair sits on both sides of a limit: 30 minutes normally, 5 under a warning, 1 when
    // critical. The limit itself already counts, so 299 seconds is too short and 300 is enough.
    const std::vector<Case> cases{
        {29min, MemoryPressure::normal, false}, {30min, MemoryPressure::normal, true},
        {299s, MemoryPressure::warning, false}, {5min, MemoryPressure::warning, true},
        {59s, MemoryPressure::critical, false}, {1min, MemoryPressure::critical, true},
    };
    for (const auto& c : cases) {
        TabSleepPolicy::Tab tab{"t", now - c.hidden, false, true};
        EXPECT_EQ(policy.candidates({tab}, now, c.pressure).size(), c.sleeps ? 1u : 0u) << c.hidden.count();
    }
}

TEST(TabSleepPolicy, TabsThatMustStayAwakeAreNeverCandidates) {
    Date now = dateFromUnixSeconds(1'800'000'000);
    // Hidden for two hours and otherwise free to sleep, so in each case below it is the single
    // changed field that keeps the tab awake.
    TabSleepPolicy::Tab base{"", now - 2h, false, true};
    std::vector<std::pair<std::string, std::function<void(TabSleepPolicy::Tab&)>>> awake{
        {"selected", [](auto& t) { t.isSelected = true; }},  {"pinned", [](auto& t) { t.pinned = true; }},
        {"agent", [](auto& t) { t.isAgentTab = true; }},      {"source", [](auto& t) { t.keepsPage = true; }},
        {"no page", [](auto& t) { t.hasPage = false; }},      {"audio", [](auto& t) { t.isPlayingAudio = true; }},
        {"capturing", [](auto& t) { t.isCapturing = true; }}, {"never hidden", [](auto& t) { t.hiddenSince.reset(); }},
    };
    for (auto& [name, change] : awake) {
        auto tab = base;
        tab.id = name;
        change(tab);
        // Tested at the critical level, where the delay is shortest, to show that no pressure
        // overrides these exceptions.
        EXPECT_TRUE(TabSleepPolicy{}.candidates({tab}, now, MemoryPressure::critical).empty()) << name;
    }
    auto older = base, newer = base;
    older.id = "older";
    older.hiddenSince = now - 3h;
    newer.id = "newer";
    // Handed over with the newer tab first, so the expected order can only come from sorting by
    // the time hidden.
    EXPECT_EQ(TabSleepPolicy{}.candidates({newer, older}, now, MemoryPressure::normal),
              (std::vector<std::string>{"older", "newer"}));
}

TEST(SystemMemoryPressure, ReturnsToNormalOnceTheWarningsStopForTheQuietInterval) {
    SystemMemoryPressure pressure(std::chrono::milliseconds(1000));
    std::vector<MemoryPressure> told;
    pressure.onChange = [&](MemoryPressure level) { told.push_back(level); };
    pressure.start();
    // The default monitor is a shared object, so a signal emitted on it here also reaches the
    // listener inside SystemMemoryPressure. The call returns a reference of its own, released at
    // the end.
    GMemoryMonitor* monitor = g_memory_monitor_dup_default();
    ASSERT_NE(monitor, nullptr);
    auto warn = [&](GMemoryMonitorWarningLevel level) { g_signal_emit_by_name(monitor, "low-memory-warning", level); };

    warn(G_MEMORY_MONITOR_WARNING_LEVEL_CRITICAL);
    EXPECT_EQ(pressure.level(), MemoryPressure::critical);
    // Warnings that keep coming keep the pressure up.
    for (int i = 0; i < 6; ++i) {
        // Six steps of 250 ms take 1.5 seconds, longer than the quiet interval of 1 second. The
        // level stays up only if each warning starts the interval again.
        testing::spin(250);
        warn(G_MEMORY_MONITOR_WARNING_LEVEL_LOW);
    }
    // The latest warning sets the level, even when it is milder: the low warnings have brought
    // critical down to warning.
    EXPECT_EQ(pressure.level(), MemoryPressure::warning);
    ASSERT_TRUE(testing::runUntil([&] { return pressure.level() == MemoryPressure::normal; }, 5000));
    // Seven warnings were sent but three changes told, since a warning that leaves the level as it
    // was is not reported.
    EXPECT_EQ(told,
              (std::vector<MemoryPressure>{MemoryPressure::critical, MemoryPressure::warning, MemoryPressure::normal}));

    // Stopped, a pending return to normal is dropped with the monitor.
    warn(G_MEMORY_MONITOR_WARNING_LEVEL_LOW);
    pressure.stop();
    // Longer than the quiet interval, so a timer still running after stop() would have set the
    // level back by now.
    testing::spin(1500);
    EXPECT_EQ(pressure.level(), MemoryPressure::warning);
    g_object_unref(monitor);
}

TEST(SystemMemoryPressure, MonitorWarningsMapToThreeLevels) {
    // GLib's low and medium warnings share one level, so the policy needs just three delays.
    EXPECT_EQ(SystemMemoryPressure::levelOf(G_MEMORY_MONITOR_WARNING_LEVEL_LOW), MemoryPressure::warning);
    EXPECT_EQ(SystemMemoryPressure::levelOf(G_MEMORY_MONITOR_WARNING_LEVEL_MEDIUM), MemoryPressure::warning);
    EXPECT_EQ(SystemMemoryPressure::levelOf(G_MEMORY_MONITOR_WARNING_LEVEL_CRITICAL), MemoryPressure::critical);
}

}  // namespace
}  // namespace vesk
