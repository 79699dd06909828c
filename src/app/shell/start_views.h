#pragma once
// Gives a browser window its start page while the card shows an empty tab: the full page in a
// normal window, the private one in a private window; kept with the window between shows.

#include <functional>
#include <vector>

#include "core/base/published.h"
#include "core/sync/machine_tabs.h"

namespace vesk {

class GalleryModel;
class ToastCenter;
class VeskWindow;
class WorkspaceModel;

namespace start_views {

// A private window's page reads the workspace's history only: it sends nothing and keeps no draft.
// `addFolder` asks for a folder to add as a project.
// `otherMachines`: what the user's other machines have open, while the Library syncs.
void install(VeskWindow& window, WorkspaceModel& workspace, ToastCenter* toasts, GalleryModel* gallery = nullptr,
             std::function<void()> addFolder = {}, Published<std::vector<MachineTabs>>* otherMachines = nullptr);

}  // namespace start_views
}  // namespace vesk
