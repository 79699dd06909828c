#pragma once
// Puts the History surface into a normal browser window: the view is made when the window shows
// History and dropped when it leaves, so its view state goes with it.

#include <vector>

#include "core/base/published.h"
#include "core/sync/machine_tabs.h"

namespace vesk {

class VeskWindow;
class WorkspaceModel;

namespace history_views {

// `otherMachines`: what the other machines have open, listed in History while the Library syncs.
void install(VeskWindow& window, WorkspaceModel& workspace, Published<std::vector<MachineTabs>>* otherMachines);

}  // namespace history_views
}  // namespace vesk
