/*
 * Opens the settings window on a given pane by storing the pane's name and activating the
 * application's settings action. The button goes through the same call and mirrors the action's
 * enabled state.
 */
#include "ui/settings/open_settings_pane_button.h"

#include <giomm/application.h>
#include <giomm/simpleaction.h>

namespace vesk::open_settings {
namespace {

Glib::RefPtr<Gio::Action> settingsAction() {
    auto application = Gio::Application::get_default();
    return application ? application->lookup_action("settings") : nullptr;
}

}  // namespace

bool open(const std::string& pane, Preferences& preferences) {
    auto action = settingsAction();
    if (!action || !action->get_enabled()) return false;
    // Stored before the action runs, so that what it opens can already read the pane.
    preferences.set(kPaneKey, pane);
    action->activate();
    return true;
}

Gtk::Button* paneButton(const std::string& pane, const VeskButtonLabel& label, VeskButtonStyle style, Preferences& preferences) {
    Gtk::Button* button = vesk_controls::button(label, style);
    auto action = settingsAction();
    button->set_sensitive(action && action->get_enabled());
    if (action) {
        // The handler holds a counted reference to the very action it is connected to.
        // Disconnecting when the button is destroyed breaks that cycle and keeps the raw button
        // pointer from being used later.
        auto follow = action->property_enabled().signal_changed().connect(
            [button, weak = Glib::RefPtr<Gio::Action>(action)] { button->set_sensitive(weak->get_enabled()); });
        button->signal_destroy().connect([follow]() mutable { follow.disconnect(); });
    }
    button->signal_clicked().connect([pane, &preferences] { open(pane, preferences); });
    return button;
}

}  // namespace vesk::open_settings
