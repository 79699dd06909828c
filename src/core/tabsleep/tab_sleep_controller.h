#pragma once
// Puts tabs that have been out of sight for a while to sleep, sooner under memory pressure,
// after asking each page whether it must stay awake.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/browser/browser_model.h"
#include "core/files/preferences.h"
#include "core/tabsleep/tab_sleep_policy.h"

namespace vesk {

class TabSleepController : public std::enable_shared_from_this<TabSleepController> {
public:
    using PageCheck = std::function<void(const TabPointer&, std::function<void(bool stayAwake)>)>;

    // `pressure`: the system's memory monitor when none is given.
    static std::shared_ptr<TabSleepController> make(Preferences& preferences, std::function<Date()> clock = vesk::now,
                                                    std::unique_ptr<MemoryPressureSource> pressure = nullptr,
                                                    double checkInterval = 60);
    // The workspace's controller: the system clock and a sweep a minute, both running `kSpeedupVariable`
    // times faster when that is set (for measuring a long wait in a short one).
    static std::shared_ptr<TabSleepController> forWorkspace(Preferences& preferences);
    static constexpr const char* kSpeedupVariable = "VESK_TAB_SLEEP_SPEEDUP";
    // The factor a value of `kSpeedupVariable` asks for: none unless it is a number from 1 to 10,000.
    static std::optional<double> speedupOf(const char* value);
    ~TabSleepController();

    Published<bool> isEnabled{true};
    Published<MemoryPressure> pressure{MemoryPressure::normal};
    TabSleepPolicy policy;
    // By default the tab's own check (media, capture, typed text).
    PageCheck pageCheck;

    void attach(const std::shared_ptr<BrowserModel>& window);
    void detach(const std::shared_ptr<BrowserModel>& window);
    void stop();
    // One sweep after the ones already running; `done` gets the ids put to sleep.
    void sweep(std::function<void(std::vector<std::string>)> done = {});

    static TabSleepPolicy::Tab snapshot(const BrowserTab& tab, const std::optional<std::string>& selected);

private:
    TabSleepController(Preferences& preferences, std::function<Date()> clock, std::unique_ptr<MemoryPressureSource> pressure,
                       double checkInterval);
    void start();
    void runNext();
    void performSweep(std::function<void(std::vector<std::string>)> done);

    Preferences& preferences_;
    std::function<Date()> clock_;
    std::unique_ptr<MemoryPressureSource> source_;
    double checkInterval_;
    std::vector<std::weak_ptr<BrowserModel>> browsers_;
    OwnedTimer timer_;
    bool sweeping_ = false;
    std::vector<std::function<void(std::vector<std::string>)>> queued_;
    Subscriptions enabledConnection_;
};

}  // namespace vesk
