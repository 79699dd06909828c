#include "ui/reading/reading_commands.h"

#include <gtkmm/messagedialog.h>

#include "core/base/main_loop.h"
#include "core/files/preferences.h"
#include "core/reading/reading_preferences.h"
#include "ui/design/accessibility.h"

namespace vesk::reading_commands {

void toggleFullScreen(Gtk::Window& window) {
    if (window.is_fullscreen()) window.unfullscreen();
    else window.fullscreen();
}

void toggleCaretBrowsing(Preferences& preferences, Gtk::Window* parent) {
    if (caret_browsing::isOn(preferences)) return preferences.set(caret_browsing::kKey, false);
    auto* alert =
        new Gtk::MessageDialog(kCaretQuestion, false, Gtk::MessageType::QUESTION, Gtk::ButtonsType::NONE, true);
    alert->set_secondary_text(kCaretDetail);
    alert->add_button("Cancel", Gtk::ResponseType::CANCEL);
    alert->add_button("Turn On", Gtk::ResponseType::ACCEPT);
    accessibility::nameDialogButtons(*alert);
    alert->set_default_response(Gtk::ResponseType::ACCEPT);
    if (parent) alert->set_transient_for(*parent);
    alert->signal_response().connect([alert, &preferences](int response) {
        alert->hide();
        if (response == Gtk::ResponseType::ACCEPT) preferences.set(caret_browsing::kKey, true);
        main_loop::post([alert] { delete alert; });
    });
    alert->present();
}

}  // namespace vesk::reading_commands
