#pragma once
// Page memory bound to its views: the kept passages' and "Since you were here" chip sections,
// their pages, colours and notices, and the menu's mark for a page with new parts.

namespace Gtk {
class Application;
}

namespace vesk {

class FrontWindow;
class KeptPassagesModel;
class Lifetime;
class MemoryMenuState;
class Preferences;
class SinceVisitModel;
class Subscriptions;

namespace memory_views {

struct Services {
    KeptPassagesModel& kept;
    SinceVisitModel& since;
    MemoryMenuState& menu;          // follows whether the front page has new parts
    Preferences& preferences;       // the settings pane the since section opens
    Gtk::Application* application;  // runs the "settings" action; none in some tests
    FrontWindow& front;             // where the notices show
};

// Binds the models to their views while `life` lasts; the menu's following goes into `observations`.
void bind(Services services, const Lifetime& life, Subscriptions& observations);

}  // namespace memory_views
}  // namespace vesk
