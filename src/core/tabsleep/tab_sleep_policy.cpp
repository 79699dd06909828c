/*
 * Turns the system's low-memory warnings into a pressure level and uses such a level to decide
 * which hidden tabs have waited long enough. Warnings pass through warned() to changed(), which
 * stores the level and tells the listener, while a timer brings it back to normal. The policy
 * keeps no state between calls: tabs, time and pressure all come in as arguments.
 */
#include "core/tabsleep/tab_sleep_policy.h"

#include <algorithm>
#include <utility>

namespace vesk {

SystemMemoryPressure::~SystemMemoryPressure() { stop(); }

MemoryPressure SystemMemoryPressure::levelOf(GMemoryMonitorWarningLevel warning) {
    // Tested from the highest threshold down, so a value between two of them takes the lower one's
    // level.
    if (warning >= G_MEMORY_MONITOR_WARNING_LEVEL_CRITICAL) return MemoryPressure::critical;
    if (warning >= G_MEMORY_MONITOR_WARNING_LEVEL_MEDIUM) return MemoryPressure::warning;
    if (warning >= G_MEMORY_MONITOR_WARNING_LEVEL_LOW) return MemoryPressure::warning;
    return MemoryPressure::normal;
}

void SystemMemoryPressure::start() {
    if (monitor_) return;
    monitor_ = g_memory_monitor_dup_default();
    if (!monitor_) return;
    // The handler gets a bare this, so stop() must disconnect it before the object goes away; the
    // destructor sees to that.
    handler_ = g_signal_connect(monitor_, "low-memory-warning",
                                G_CALLBACK(+[](GMemoryMonitor*, GMemoryMonitorWarningLevel warning, gpointer self) {
                                    static_cast<SystemMemoryPressure*>(self)->warned(levelOf(warning));
                                }),
                                this);
}

void SystemMemoryPressure::stop() {
    calm_.cancel();
    if (!monitor_) return;
    g_signal_handler_disconnect(monitor_, handler_);
    g_object_unref(monitor_);
    monitor_ = nullptr;
}

void SystemMemoryPressure::warned(MemoryPressure level) {
    // Each warning restarts the quiet period: with five minutes, warnings at minutes 0 and 4 end
    // at minute 9. A milder warning lowers the level at once.
    calm_.cancel();
    changed(level);
    if (level == MemoryPressure::normal) return;
    calm_.once(quiet_, [this] { changed(MemoryPressure::normal); });
}

void SystemMemoryPressure::changed(MemoryPressure level) {
    if (level == level_) return;
    // Stored before the callback, so a listener that asks level() gets the new value.
    level_ = level;
    if (onChange) onChange(level);
}

double TabSleepPolicy::effectiveDelay(MemoryPressure pressure) const {
    switch (pressure) {
    case MemoryPressure::normal: return delay;
    // Pressure can only shorten the wait: 1800 becomes 300, while a delay of 40 stays 40.
    case MemoryPressure::warning: return std::min(delay, 300.0);
    case MemoryPressure::critical: return std::min(delay, 60.0);
    }
    return delay;
}

std::vector<std::string> TabSleepPolicy::candidates(const std::vector<Tab>& tabs, Date now,
                                                    MemoryPressure pressure) const {
    double wait = effectiveDelay(pressure);
    std::vector<const Tab*> kept;
    for (const auto& tab : tabs) {
        if (!tab.hasPage || tab.isSelected || tab.pinned || tab.isAgentTab || tab.keepsPage || tab.isPlayingAudio ||
            tab.isCapturing || !tab.hiddenSince) {
            continue;
        }
        // A tab hidden for exactly the wait qualifies. The test above has ensured that hiddenSince
        // holds a value.
        if ((now - *tab.hiddenSince).count() >= wait) kept.push_back(&tab);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Tab* a, const Tab* b) { return *a->hiddenSince < *b->hiddenSince; });
    std::vector<std::string> ids;
    for (const auto* tab : kept) ids.push_back(tab->id);
    return ids;
}

}  // namespace vesk
