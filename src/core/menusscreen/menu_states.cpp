/*
 * Keeps the menus' values in step with the key window. In ReopenMenuState, a change of key window
 * runs follow, which moves the observation to the new model, while a change in closed tabs or
 * windows only runs update.
 */
#include "core/menusscreen/menu_states.h"

namespace vesk {

void MemoryMenuState::bind(KeyWindowEvents& events, std::function<bool()> isPrivateKey) {
    // Cut first, so that binding again does not leave the earlier connection firing as well.
    observations_.cut();
    observations_ += events.keyWindowChanged.connect(
        [this, isPrivateKey] { privateWindowIsKey.set(isPrivateKey && isPrivateKey()); });
}

bool ReopenMenuState::reopensWindowRule(std::optional<Date> lastTab, std::optional<Date> lastWindow) {
    // With no closed window the answer is false even if no tab was closed either; equal times also
    // go to the tab.
    if (!lastWindow) return false;
    if (!lastTab) return true;
    return *lastWindow > *lastTab;
}

void ReopenMenuState::bind(KeyWindowEvents& events, sigc::signal<void()>& closedWindowsChanged,
                           std::function<std::optional<Date>()> lastClosedWindow, std::function<bool()> isPrivateKey,
                           KeyBrowser keyBrowser) {
    observations_.cut();
    // Stored before follow runs below, because follow and update call them.
    lastClosedWindow_ = std::move(lastClosedWindow);
    isPrivateKey_ = std::move(isPrivateKey);
    keyBrowser_ = std::move(keyBrowser);
    observations_ += events.keyWindowChanged.connect([this] { follow(); });
    observations_ += closedWindowsChanged.connect([this] { update(); });
    follow();
}

void ReopenMenuState::follow() {
    auto model = keyBrowser_ ? keyBrowser_() : nullptr;
    // Cut before the null check, so the previous window's model stops driving the value even when
    // no window is key.
    browserObservation_.cut();
    if (model) browserObservation_ += model->recentlyClosed.observe([this] { update(); });
    update();
}

void ReopenMenuState::update() {
    auto model = keyBrowser_ ? keyBrowser_() : nullptr;
    std::optional<Date> lastTab = model ? model->lastClosedTabAt() : std::nullopt;
    std::optional<Date> lastWindow = lastClosedWindow_ ? lastClosedWindow_() : std::nullopt;
    bool next = isPrivateKey_ && isPrivateKey_() ? false : reopensWindowRule(lastTab, lastWindow);
    reopensWindow.set(next);
}

}  // namespace vesk
