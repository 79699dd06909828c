/*
 * Sweeps the attached windows for tabs hidden long enough and hibernates those whose page raises
 * no objection. The repeating timer, a rise in memory pressure and switching the feature on all
 * call sweep(), which queues a request; runNext() passes one request at a time to performSweep().
 * The policy picks candidates from plain snapshots, then pageCheck answers through a callback, so
 * a sweep may outlast the call that began it. The timer, the pressure source and pending page
 * checks hold the controller weakly and lock it when they run.
 */
#include "core/tabsleep/tab_sleep_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/base/main_loop.h"

namespace vesk {
namespace {

constexpr const char* kPreference = "VeskSleepTabs";

// Progress of one sweep, shared by its steps and the page answers between them. The two indexes
// point at the next entry to take.
struct Sweep {
    std::vector<std::shared_ptr<BrowserModel>> windows;
    size_t window = 0;
    std::shared_ptr<BrowserModel> current;
    std::vector<std::string> candidates;
    size_t candidate = 0;
    std::vector<std::string> slept;
    std::function<void(std::vector<std::string>)> done;
};

}  // namespace

std::shared_ptr<TabSleepController> TabSleepController::make(Preferences& preferences, std::function<Date()> clock,
                                                             std::unique_ptr<MemoryPressureSource> pressure,
                                                             double checkInterval) {
    auto made = std::shared_ptr<TabSleepController>(
        new TabSleepController(preferences, std::move(clock), std::move(pressure), checkInterval));
    // Wired here because no shared_ptr owns the object yet inside the constructor. A strong
    // capture would form a cycle, as the controller owns the source that stores this callback.
    std::weak_ptr<TabSleepController> weak = made;
    made->source_->onChange = [weak](MemoryPressure level) {
        auto self = weak.lock();
        if (!self) return;
        // Compared before the new level overwrites the old one. Warning to critical asks for a
        // sweep; a fall back to normal is only recorded.
        bool rose = level > self->pressure.get();
        self->pressure.set(level);
        if (rose) self->sweep();
    };
    made->enabledConnection_ += made->isEnabled.observe([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->preferences_.set(kPreference, self->isEnabled.get());
        if (self->isEnabled.get()) self->sweep();
    });
    return made;
}

std::optional<double> TabSleepController::speedupOf(const char* value) {
    if (!value) return std::nullopt;
    char* end = nullptr;
    double factor = std::strtod(value, &end);
    // The end checks refuse text without a number and trailing text, as in "60x". NaN passes both
    // range comparisons, so isfinite has to catch it.
    if (end == value || *end != '\0' || !std::isfinite(factor) || factor < 1 || factor > 10000) return std::nullopt;
    return factor;
}

std::shared_ptr<TabSleepController> TabSleepController::forWorkspace(Preferences& preferences) {
    const char* asked = std::getenv(kSpeedupVariable);
    auto factor = speedupOf(asked);
    if (asked && !factor) {
        g_warning("Vesk tab sleep: %s must be a number from 1 to 10000; tabs sleep at the usual pace.",
                  kSpeedupVariable);
    }
    if (!factor || *factor == 1) return make(preferences, &vesk::now, nullptr, 60);
    Date start = vesk::now();
    // Stretches the time since start: at factor 60, 30 real seconds read as 30 minutes, the
    // policy's default delay of 1800 seconds.
    auto clock = [start, speed = *factor] { return start + (vesk::now() - start) * speed; };
    return make(preferences, clock, nullptr, 60 / *factor);
}

TabSleepController::TabSleepController(Preferences& preferences, std::function<Date()> clock,
                                       std::unique_ptr<MemoryPressureSource> pressure, double checkInterval)
    : preferences_(preferences),
      clock_(std::move(clock)),
      source_(pressure ? std::move(pressure) : std::make_unique<SystemMemoryPressure>()),
      checkInterval_(checkInterval) {
    bool enabled = true;
    try {
        enabled = preferences_.get<bool>(kPreference, true);
    } catch (...) {
        enabled = true;  // a stored value that is no Boolean
    }
    isEnabled.set(enabled);
    pressure.reset();
    // The constructor's parameter hides the member of the same name, so the member is reached
    // through this.
    this->pressure.set(source_->level());
    pageCheck = [](const TabPointer& tab, std::function<void(bool)> answer) { tab->needsToStayAwake(std::move(answer)); };
}

TabSleepController::~TabSleepController() { stop(); }

void TabSleepController::attach(const std::shared_ptr<BrowserModel>& window) {
    std::erase_if(browsers_, [](const auto& weak) { return weak.expired(); });
    for (const auto& each : browsers_) {
        if (each.lock() == window) return;
    }
    window->sleepClock = clock_;
    browsers_.push_back(window);
    start();
}

// The timer keeps running even if the list becomes empty. A sweep under way holds its own list of
// windows and can still reach this one.
void TabSleepController::detach(const std::shared_ptr<BrowserModel>& window) {
    std::erase_if(browsers_, [&](const auto& weak) {
        auto live = weak.lock();
        return !live || live == window;
    });
}

void TabSleepController::start() {
    if (timer_.isPending()) return;
    source_->start();
    pressure.set(source_->level());
    std::weak_ptr<TabSleepController> weak = weak_from_this();
    // The interval is at least 1 second, so 0.1 gives 1000 ms and 60 gives 60000 ms.
    timer_.repeat(std::chrono::milliseconds(std::int64_t(std::max(checkInterval_, 1.0) * 1000)), [weak] {
        if (auto self = weak.lock()) self->sweep();
    });
}

void TabSleepController::stop() {
    timer_.cancel();
    source_->stop();
}

// Filled by position, so the order must match the fields of TabSleepPolicy::Tab; two swapped flags
// would still compile.
TabSleepPolicy::Tab TabSleepController::snapshot(const BrowserTab& tab, const std::optional<std::string>& selected) {
    return {tab.id(),
            tab.hiddenSince,
            selected && *selected == tab.id(),
            tab.webView != nullptr,
            tab.pinned.get(),
            tab.agentOwner.has_value(),
            tab.isSourceView,
            tab.isPlayingAudio.get(),
            tab.isCapturingCamera.get() || tab.isCapturingMicrophone.get()};
}

void TabSleepController::sweep(std::function<void(std::vector<std::string>)> done) {
    // An empty done becomes a no-op, because the end of the sweep calls it unchecked.
    queued_.push_back(done ? std::move(done) : [](std::vector<std::string>) {});
    if (!sweeping_) runNext();
}

void TabSleepController::runNext() {
    if (queued_.empty()) return;
    sweeping_ = true;
    auto done = std::move(queued_.front());
    queued_.erase(queued_.begin());
    std::weak_ptr<TabSleepController> weak = weak_from_this();
    performSweep([weak, done](std::vector<std::string> slept) {
        // sweeping_ is still true while done runs, so a sweep() called from it joins the queue
        // instead of starting inside this one.
        done(slept);
        if (auto self = weak.lock()) {
            self->sweeping_ = false;
            self->runNext();
        }
    });
}

void TabSleepController::performSweep(std::function<void(std::vector<std::string>)> done) {
    if (!isEnabled.get()) return done({});
    auto state = std::make_shared<Sweep>();
    for (const auto& weak : browsers_) {
        if (auto live = weak.lock()) state->windows.push_back(live);
    }
    state->done = std::move(done);
    // Captures a bare this, so call it only while a locked pointer keeps the controller alive.
    // Each call reads the clock and the pressure afresh.
    auto candidatesOf = [this](const BrowserModel& window) {
        std::vector<TabSleepPolicy::Tab> snapshots;
        for (const auto& tab : window.tabs.get()) snapshots.push_back(snapshot(*tab, window.selected.get()));
        return policy.candidates(snapshots, clock_(), pressure.get());
    };
    std::weak_ptr<TabSleepController> weak = weak_from_this();
    // The function holds a shared pointer to itself so that a later answer can call it again. This
    // cycle lasts until *step is set to nullptr.
    auto step = std::make_shared<std::function<void()>>();
    *step = [weak, state, step, candidatesOf]() {
        auto self = weak.lock();
        if (!self) {
            state->done(state->slept);
            // Posted rather than done here, because clearing *step destroys the function that is
            // running, together with its captures.
            main_loop::post([step] { *step = nullptr; });
            return;
        }
        // Passes over windows without candidates. A window's candidates are picked only when its
        // turn comes.
        while (state->candidate >= state->candidates.size()) {
            if (state->window >= state->windows.size()) {
                state->done(state->slept);
                main_loop::post([step] { *step = nullptr; });
                return;
            }
            state->current = state->windows[state->window++];
            state->candidates = candidatesOf(*state->current);
            state->candidate = 0;
        }
        auto window = state->current;
        std::string id = state->candidates[state->candidate++];
        TabPointer tab;
        for (const auto& each : window->tabs.get()) {
            if (each->id() == id) tab = each;
        }
        if (!tab) return (*step)();
        self->pageCheck(tab, [weak, state, step, window, tab, id, candidatesOf](bool stayAwake) {
            auto live = weak.lock();
            const auto& tabs = window->tabs.get();
            bool stillThere = std::find(tabs.begin(), tabs.end(), tab) != tabs.end();
            // The state may have changed while the page was answering, so everything is tested
            // again. With the default delay, a tab hidden for 400 seconds qualifies under warning
            // (300) but not once pressure is back to normal (1800).
            if (live && !stayAwake && live->isEnabled.get() && stillThere) {
                auto fresh = candidatesOf(*window);
                if (std::find(fresh.begin(), fresh.end(), id) != fresh.end()) {
                    window->hibernate(id);
                    if (tab->isHibernated()) state->slept.push_back(id);
                }
            }
            // *step is empty once a finished sweep has been cleared, and calling an empty
            // std::function throws.
            if (*step) (*step)();
        });
    };
    (*step)();
}

}  // namespace vesk
