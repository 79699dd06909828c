#include "core/browser/background_loads.h"

#include <algorithm>

#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "core/browser/browser_tab.h"

namespace vesk {

BackgroundLoads::~BackgroundLoads() {
    preparing_.disconnect();
    startingLater_.disconnect();
}

void BackgroundLoads::holdFor(const std::shared_ptr<BrowserTab>& shown) {
    if (!shown || !shown->requestedURL.get()) return;
    release();
    held_.emplace();
    auto alive = life_.watch();
    const unsigned generation = ++holds_;
    // Released from the main loop, outside the signal that told; a later hold is not this one's.
    auto releaseLater = [this, alive, generation] {
        main_loop::post([this, alive, generation] {
            if (!alive.isOver() && generation == holds_) release();
        });
    };
    std::weak_ptr<BrowserTab> watched = shown;
    shown_ = shown;
    shownLoading_.cut();
    shownLoading_ += shown->loading.observe([this, alive, watched] {
        auto tab = watched.lock();
        if (tab && tab->loading.get()) return;
        main_loop::post(alive.guard([this] { startNext(); }));
    });
    held_->answers += shown->requestedURL.observe([watched, releaseLater] {
        auto tab = watched.lock();
        if (tab && !tab->requestedURL.get()) releaseLater();
    });
    held_->answers += shown->loading.observe([watched, releaseLater] {
        auto tab = watched.lock();
        if (tab && !tab->loading.get()) releaseLater();
    });
    held_->limit.once(timeLimit_, releaseLater);
    prepareWhileHeld();
}

void BackgroundLoads::prepareWhileHeld() {
    if (!held_ || preparing_.connected()) return;
    auto next = [this] {
        preparing_ = {};
        if (prepareNext()) prepareWhileHeld();
    };
    // The first few at once, so that a process their loads need starts beside the shown page's; the
    // rest ahead of the frames: behind them they wait while the loading shown tab animates.
    preparing_ = tried_.size() < madeAtOnce_ ? main_loop::soon(life_, next)
                                             : main_loop::idle(life_, next, main_loop::Idle::beforeFrames);
}

bool BackgroundLoads::prepareNext() {
    if (!held_) return false;
    for (const auto& waiting : waiting_) {
        if (prepare(waiting.lock())) return true;
    }
    return false;
}

bool BackgroundLoads::prepare(const std::shared_ptr<BrowserTab>& tab) {
    if (!tab || tab->webView || !tab->isWaitingToLoad() || tried_.contains(tab)) return false;
    // A page that is not made ahead is made when its load starts.
    tried_.insert(tab);
    tab->prepareWaitingLoad();
    return true;
}

void BackgroundLoads::release() {
    if (!held_) return;
    held_.reset();
    tried_.clear();
    startNext();
}

void BackgroundLoads::add(const std::shared_ptr<BrowserTab>& tab) {
    if (!tab || !tab->isWaitingToLoad()) return;
    waiting_.push_back(tab);
    startNext();
    prepareWhileHeld();
}

void BackgroundLoads::startNext() {
    if (startingLater_.connected()) return;
    const auto turnEnds = std::chrono::steady_clock::now() + kStartsATurn;
    while (!held_ && running_.size() < bound() && !waiting_.empty()) {
        if (std::chrono::steady_clock::now() >= turnEnds) {
            startingLater_ = main_loop::idle(life_, [this] {
                startingLater_ = {};
                startNext();
            });
            return;
        }
        auto tab = waiting_.front().lock();
        waiting_.pop_front();
        // A tab selected meanwhile has started its own load; a closed one is gone.
        if (tab && tab->isWaitingToLoad()) start(tab);
    }
}

std::size_t BackgroundLoads::bound() const {
    auto shown = shown_.lock();
    if (shown && shown->loading.get()) return std::min(kRunningWhileShownLoads, runningAtOnce_);
    return runningAtOnce_;
}

void BackgroundLoads::start(const std::shared_ptr<BrowserTab>& tab) {
    Running& entry = running_.emplace_back();
    entry.tab = tab;
    Running* self = &entry;
    auto alive = life_.watch();
    // A load counts as done when the page stops loading after it began, or fails.
    entry.watch += tab->loading.observe(alive.guard([this, self, alive] {
        auto shown = self->tab.lock();
        if (!shown) return;
        if (shown->loading.get()) {
            self->begun = true;
        } else if (self->begun) {
            // Leaves the signal's emission before the entry goes.
            main_loop::post(alive.guard([this, self] { finish(self); }));
            self->watch.cut();
        }
    }));
    entry.limit.once(timeLimit_, [this, self, alive] { main_loop::post(alive.guard([this, self] { finish(self); })); });
    tab->startWaitingLoad();
    if (tab->loading.get()) entry.begun = true;
}

void BackgroundLoads::finish(Running* entry) {
    for (auto it = running_.begin(); it != running_.end(); ++it) {
        if (&*it != entry) continue;
        running_.erase(it);
        startNext();
        return;
    }
}

}  // namespace vesk
