#pragma once
// Which hidden tabs may sleep, and the system's memory pressure that shortens the wait.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "core/base/dates.h"
#include "core/base/timer.h"

namespace vesk {

enum class MemoryPressure { normal, warning, critical };

// The controller's only view of the system's memory; tests give their own.
class MemoryPressureSource {
public:
    virtual ~MemoryPressureSource() = default;
    virtual MemoryPressure level() const = 0;
    std::function<void(MemoryPressure)> onChange;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// GLib's memory monitor: low-memory warnings of the system, mapped to three levels. The monitor
// sends no all-clear: the level returns to normal once `quiet` passes without a warning.
class SystemMemoryPressure : public MemoryPressureSource {
public:
    static constexpr std::chrono::milliseconds kQuiet = std::chrono::minutes(5);
    explicit SystemMemoryPressure(std::chrono::milliseconds quiet = kQuiet) : quiet_(quiet) {}
    ~SystemMemoryPressure() override;
    SystemMemoryPressure(const SystemMemoryPressure&) = delete;
    SystemMemoryPressure& operator=(const SystemMemoryPressure&) = delete;
    MemoryPressure level() const override { return level_; }
    void start() override;
    void stop() override;
    // The level of a monitor warning.
    static MemoryPressure levelOf(GMemoryMonitorWarningLevel warning);

private:
    void warned(MemoryPressure level);
    void changed(MemoryPressure level);
    std::chrono::milliseconds quiet_;
    MemoryPressure level_ = MemoryPressure::normal;
    GMemoryMonitor* monitor_ = nullptr;
    gulong handler_ = 0;
    OwnedTimer calm_;  // ends the pressure
};

struct TabSleepPolicy {
    struct Tab {
        std::string id;
        std::optional<Date> hiddenSince;
        bool isSelected = false;
        bool hasPage = false;
        bool pinned = false;
        bool isAgentTab = false;
        bool keepsPage = false;
        bool isPlayingAudio = false;
        bool isCapturing = false;
    };

    double delay = 1800;  // seconds hidden before a tab may sleep under normal pressure

    double effectiveDelay(MemoryPressure pressure) const;
    // The ids of the tabs to put to sleep, hidden longest first.
    std::vector<std::string> candidates(const std::vector<Tab>& tabs, Date now, MemoryPressure pressure) const;
};

}  // namespace vesk
