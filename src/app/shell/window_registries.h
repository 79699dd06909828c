#pragma once
// The normal and the private windows' registries as the application makes them: over the one
// session and the run's HTTPS-Only Mode, the normal windows connected to the workspace.

#include <memory>

#include "app/shell/browser_windows.h"
#include "app/shell/private_windows.h"

namespace vesk {

class Lifetime;
class WorkspaceModel;

namespace window_registries {

struct Services {
    std::shared_ptr<BrowserSession> session;
    Preferences& preferences;
    WorkspaceModel& workspace;  // follows the normal windows; its tab sleep puts private tabs to sleep too
    std::shared_ptr<HTTPSOnlyMode> httpsOnly;  // the run's: a host let through stays so in every window
};

// The normal windows, each connected to the workspace while it is open, the front one focused,
// while `life` lasts.
std::unique_ptr<BrowserWindows> normal(const Services& services, BrowserWindows::MakeWindow makeWindow,
                                       const Lifetime& life);

// The private windows; `front` answers the front normal window's model.
std::unique_ptr<PrivateWindows> privates(const Services& services, PrivateWindows::MakeWindow makeWindow,
                                         PrivateWindows::Front front);

}  // namespace window_registries
}  // namespace vesk
