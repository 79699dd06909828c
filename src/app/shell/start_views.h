#pragma once
// Gives a browser window its start page while the card shows an empty tab: the full page in a
// normal window, the private one in a private window; dropped when the card shows a page again.

namespace vesk {

class ToastCenter;
class VeskWindow;
class WorkspaceModel;

namespace start_views {

// A private window's page reads the workspace's history only: it sends nothing and keeps no draft.
void install(VeskWindow& window, WorkspaceModel& workspace, ToastCenter* toasts);

}  // namespace start_views
}  // namespace vesk
