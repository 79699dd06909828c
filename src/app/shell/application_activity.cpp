/*
 * Works out whether the application has an active window and, when that answer flips, signals
 * `AppActivity` and refreshes the default-browser state on the way back.
 */
#include "app/shell/application_activity.h"

#include <gtkmm/application.h>

#include "core/browser/foreground_time.h"
#include "core/release/default_browser.h"

namespace vesk {

ApplicationActivity::ApplicationActivity(Gtk::Application* application, DefaultBrowser& defaultBrowser)
    : application_(application), defaultBrowser_(defaultBrowser) {}

void ApplicationActivity::windowChanged() {
    bool active = false;
    if (application_) {
        for (Gtk::Window* window : application_->get_windows()) active = active || window->is_active();
    }
    if (active == active_) return;
    // Stored before the signals, so a listener that asks `active()` gets the new value.
    active_ = active;
    if (active) {
        AppActivity::shared().becameActive.emit();
        defaultBrowser_.refresh();
    } else {
        AppActivity::shared().resignedActive.emit();
    }
}

}  // namespace vesk
