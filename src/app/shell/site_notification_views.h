#pragma once
// Pages' notifications bound to the application: a click on one brings the page's tab forward in
// its window.

namespace Gtk {
class Application;
}

namespace vesk {

class BrowserWindows;
class Lifetime;
class WorkspaceModel;

namespace site_notification_views {

struct Services {
    Gtk::Application& application;  // where the click's action is added
    BrowserWindows& windows;        // searched for the clicked page's tab
    WorkspaceModel& workspace;      // pointed at the window that holds it
};

// Adds the action a notification's click runs, while `life` lasts.
void bindClicks(Services services, const Lifetime& life);

}  // namespace site_notification_views
}  // namespace vesk
