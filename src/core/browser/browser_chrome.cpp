/*
 * Holds the layout, wall and compact state of one browser window as published values, and drives
 * the platform window through a weak pointer, so calls made without a live window do nothing or
 * fall back. Restoring sets the values directly, while the setters compare first and tell the host
 * only about real changes. Entering Compact Mode stores the regular frame and window states that
 * leaving it, and writing the session record, depend on. Page titles pass through one timer that
 * keeps just the latest.
 */
#include "core/browser/browser_chrome.h"

#include <algorithm>
#include <utility>

#include "core/files/preferences.h"

namespace vesk {
namespace {

std::optional<TabLayout> layoutNamed(const std::string& text) {
    if (text == "vertical") return TabLayout::vertical;
    if (text == "horizontal") return TabLayout::horizontal;
    return std::nullopt;
}

}  // namespace

std::string rawValue(TabLayout layout) { return layout == TabLayout::horizontal ? "horizontal" : "vertical"; }

// The window's own saved layout wins over the preference. An unknown saved name gives no layout
// and falls back to the preference, where anything but "horizontal" means vertical.
void BrowserChrome::restore(const std::optional<SavedWindow>& saved) {
    TabLayout preferred = preferences_.get<std::string>("VeskTabLayout", "") == "horizontal" ? TabLayout::horizontal
                                                                                             : TabLayout::vertical;
    const std::optional<TabLayout> savedLayout =
        saved && saved->tabLayout ? layoutNamed(*saved->tabLayout) : std::nullopt;
    tabLayout.set(savedLayout.value_or(preferred));
    sidebarVisible.set(saved && saved->wallVisible ? *saved->wallVisible : true);
    wallWidth.set(saved ? saved->wallWidth : std::nullopt);
}

bool BrowserChrome::beginPermissionAlert(const PermissionAlert& alert, PermissionAlertEnded ended) {
    auto live = window.lock();
    return live && live->beginPermissionAlert(alert, std::move(ended));
}

void BrowserChrome::endPermissionAlert() {
    if (auto live = window.lock()) live->endPermissionAlert();
}

// A full-screen frame is not taken, so lastFrame keeps the last regular one. In Compact Mode the
// frame from before it is written, not the small floating one.
void BrowserChrome::write(SavedWindow& record) {
    auto live = window.lock();
    if (live && !compact.get() && !live->isFullScreen()) {
        lastFrame = live->frame();
    } else if (compact.get() && regularFrame) {
        lastFrame = regularFrame;
    }
    record.frame = lastFrame;
    record.wallWidth = wallWidth.get();
    // Only a hidden wall is recorded; restore reads a missing value as shown.
    if (!sidebarVisible.get()) record.wallVisible = false;
    record.tabLayout = rawValue(tabLayout.get());
}

void BrowserChrome::setTabLayout(TabLayout layout) {
    // Stored even when this window already has the layout, because a restored window can differ
    // from the preference.
    preferences_.set("VeskTabLayout", rawValue(layout));
    if (layout == tabLayout.get()) return;
    tabLayout.set(layout);
    host_.chromeChanged();
}

void BrowserChrome::setSidebarVisible(bool visible) {
    if (visible == sidebarVisible.get()) return;
    sidebarVisible.set(visible);
    host_.chromeChanged();
}

void BrowserChrome::setWallWidth(std::optional<double> width) {
    if (width == wallWidth.get()) return;
    wallWidth.set(width);
    host_.chromeChanged();
}

void BrowserChrome::toggleCompactWindow() {
    auto live = window.lock();
    if (!live) return;
    compact.set(!compact.get());
    if (compact.get()) {
        regularFullScreen = live->isFullScreen();
        regularMaximized = live->isMaximized();
        if (regularFullScreen) live->setFullScreen(false);
        if (regularMaximized) live->setMaximized(false);
        // Read after full screen and maximized are turned off, since it is the frame to return to.
        regularFrame = live->frame();
        SavedFrame area = live->visibleArea().value_or(live->frame());
        live->setFloating(true);
        // With a visible area of 1440 by 900 at 0,0, the window is 780 by 580 at x 330, y 312.
        double width = std::min(area.width - 32, 780.0);
        double height = std::min(area.height - 32, 580.0);
        live->setFrame({area.x + area.width / 2 - width / 2, area.y + area.height - height - 8, width, height});
    } else {
        live->setFloating(false);
        // The frame goes back before maximized and full screen, and exchange clears each flag so
        // it applies once.
        if (regularFrame) live->setFrame(*regularFrame);
        if (std::exchange(regularMaximized, false)) live->setMaximized(true);
        if (std::exchange(regularFullScreen, false)) live->setFullScreen(true);
    }
}

void BrowserChrome::setWindowTitle(const std::string& title) {
    bool pending = pendingWindowTitle_.has_value();
    pendingWindowTitle_ = title;
    // A running timer is not restarted: titles at 0, 60 and 120 ms give one update at 150 ms with
    // the third.
    if (pending) return;
    titleTimer_.once(titleDelay, [this] {
        auto taken = std::move(pendingWindowTitle_);
        pendingWindowTitle_.reset();
        auto live = window.lock();
        if (!taken || !live) return;
        if (live->title() != *taken) live->setTitle(*taken);
    });
}

void BrowserChrome::showWindowTitle(const std::string& title) {
    auto live = window.lock();
    if (!live) return setWindowTitle(title);  // the window comes later: it finds the title settled
    // Drops a waiting title, which would otherwise overwrite this one when the timer fires.
    titleTimer_.cancel();
    pendingWindowTitle_.reset();
    if (live->title() != title) live->setTitle(title);
}

}  // namespace vesk
