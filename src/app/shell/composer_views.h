#pragma once
// The composer bound to its views: its window services (focus keeper, element picker pages and
// overlays) and the task notifications that open threads.

namespace Gtk {
class Application;
}

namespace vesk {

class FrontWindow;
class Lifetime;
class WorkspaceModel;

namespace composer_views {

struct Services {
    WorkspaceModel& workspace;      // its composer, hub and threads
    FrontWindow& front;             // brought forward to show a notification's thread
    Gtk::Application* application;  // the notifications' actions and the focus; none in some tests
    const bool& appActive;          // whether one of the application's windows is active
};

// Binds the composer and the task notifications while `life` lasts.
void bind(Services services, const Lifetime& life);

}  // namespace composer_views
}  // namespace vesk
