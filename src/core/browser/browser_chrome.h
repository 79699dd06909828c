#pragma once
// The chrome of one browser window: the tab layout, the wall's visibility and width, Compact Mode,
// and the platform window with the frame kept for the session and its title. Main thread only.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/browser/platform_window.h"
#include "core/browser/session_records.h"

namespace vesk {

class Preferences;

enum class TabLayout { vertical, horizontal };

std::string rawValue(TabLayout layout);

class BrowserChrome {
public:
    class Host {
    public:
        virtual ~Host() = default;
        // The user changed the chrome: the window keeps it.
        virtual void chromeChanged() = 0;
    };

    BrowserChrome(Preferences& preferences, Host& host) : preferences_(preferences), host_(host) {}
    BrowserChrome(const BrowserChrome&) = delete;
    BrowserChrome& operator=(const BrowserChrome&) = delete;

    Published<TabLayout> tabLayout{TabLayout::vertical};
    Published<bool> sidebarVisible{true};
    Published<std::optional<double>> wallWidth;
    Published<bool> compact{false};
    std::weak_ptr<PlatformWindow> window;
    std::optional<SavedFrame> lastFrame;
    std::optional<SavedFrame> regularFrame;
    // What Compact Mode took the window out of, given back on the way out.
    bool regularMaximized = false, regularFullScreen = false;
    std::chrono::milliseconds titleDelay{150};

    // A saved window's chrome, else the preferred layout with the wall shown.
    void restore(const std::optional<SavedWindow>& saved);
    // The chrome's part of the window's record; refreshes `lastFrame` from the live window.
    void write(SavedWindow& record);

    void setTabLayout(TabLayout layout);
    void setSidebarVisible(bool visible);
    void setWallWidth(std::optional<double> width);
    void toggleCompactWindow();
    // A page's own titles settle for `titleDelay` first, so a burst of them sets the window's once.
    void setWindowTitle(const std::string& title);
    // A switch of tab or surface shows its title at once, with the frame that shows the switch.
    void showWindowTitle(const std::string& title);
    // A permission alert on the live window; false without one.
    bool beginPermissionAlert(const PermissionAlert& alert, PermissionAlertEnded ended);
    void endPermissionAlert();

private:
    Preferences& preferences_;
    Host& host_;
    std::optional<std::string> pendingWindowTitle_;
    OwnedTimer titleTimer_;
};

}  // namespace vesk
