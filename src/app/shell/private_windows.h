#pragma once
// Private windows: each with its own throwaway network session, never connected to the
// workspace and never saved.

#include <functional>
#include <memory>
#include <vector>

#include <webkit/webkit.h>

#include "app/shell/window_registry.h"
#include "core/base/lifetime.h"
#include "core/browser/browser_model.h"
#include "core/browser/browser_session.h"
#include "core/files/preferences.h"
#include "core/httpsonly/https_only_mode.h"
#include "core/tabsleep/tab_sleep_controller.h"
#include "core/toasts/toast_center.h"

namespace vesk {

// A private window keeps its own network session until the window and its model are gone.
struct PrivateWindowEntry : WindowEntry {
    WebKitNetworkSession* network = nullptr;
    ~PrivateWindowEntry();
};

class PrivateWindows : public WindowRegistry<PrivateWindowEntry> {
public:
    using MakeWindow = WindowEntry::MakeWindow;
    // The model of the front normal window, if one is open.
    using Front = std::function<std::shared_ptr<BrowserModel>()>;

    PrivateWindows(std::shared_ptr<BrowserSession> session, Preferences& preferences, MakeWindow makeWindow,
                   Front front = nullptr);

    // A new private window with the front normal window's tab layout and wall.
    EntryPointer open();
    void close(const Gtk::Window* window);

    // Runs after a private window has closed.
    std::function<void()> onClose = [] {};
    // Runs once a closed window's website data is gone and its network session released.
    std::function<void()> onSessionEnded = [] {};
    // Puts the tabs of private windows to sleep as those of normal windows, when set.
    std::shared_ptr<TabSleepController> tabSleep;
    // The run's HTTPS-Only Mode: a host let through over http in any window stays so.
    std::shared_ptr<HTTPSOnlyMode> httpsOnly;

private:
    std::shared_ptr<BrowserSession> session_;
    Preferences& preferences_;
    MakeWindow makeWindow_;
    Front front_;
    Lifetime life_;
};

}  // namespace vesk
