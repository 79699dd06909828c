#pragma once
// Puts the History surface into a normal browser window: the view is made when the window shows
// History and dropped when it leaves, so its view state goes with it.

namespace vesk {

class VeskWindow;
class WorkspaceModel;

namespace history_views {

void install(VeskWindow& window, WorkspaceModel& workspace);

}  // namespace history_views
}  // namespace vesk
