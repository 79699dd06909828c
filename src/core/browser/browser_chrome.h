#pragma once
// The chrome of one browser window: the tab layout, the wall's visibility and width, Compact Mode,
// and the platform window with the frame kept for the session and its title. Main thread only.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/browser/session_records.h"
#include "core/privacy/permission_prompt_queue.h"

namespace vesk {

class Preferences;

enum class TabLayout { vertical, horizontal };

std::string rawValue(TabLayout layout);

// The platform window of a model. GTK cannot place windows, so x and y of a frame are kept only
// to be written back.
class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;
    virtual SavedFrame frame() const = 0;
    virtual bool isFullScreen() const = 0;
    virtual void setFullScreen(bool /*on*/) {}
    virtual bool isMaximized() const { return false; }
    virtual void setMaximized(bool /*on*/) {}
    virtual void setFrame(const SavedFrame& frame) = 0;
    virtual void setFloating(bool floating) = 0;
    // The usable part of the window's screen, when known.
    virtual std::optional<SavedFrame> visibleArea() const = 0;
    virtual std::string title() const = 0;
    virtual void setTitle(const std::string& title) = 0;
    // A modal dialog is attached to the window.
    virtual bool hasAttachedSheet() const { return false; }
    virtual bool isVisible() const { return true; }
    // A permission question as a modal dialog on the window; false when the window shows none.
    virtual bool beginPermissionAlert(const PermissionAlert& /*alert*/, PermissionAlertEnded /*ended*/) {
        return false;
    }
    // Ends the dialog on screen; its end handler runs with `other`.
    virtual void endPermissionAlert() {}
};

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

private:
    Preferences& preferences_;
    Host& host_;
    std::optional<std::string> pendingWindowTitle_;
    OwnedTimer titleTimer_;
};

}  // namespace vesk
