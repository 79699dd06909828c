#pragma once
// A site's camera, microphone or location question as a modal dialog on its window, with a
// "Remember for <site>" check.

#include <memory>

#include <gtkmm.h>

#include "core/base/lifetime.h"
#include "core/privacy/permission_prompt_queue.h"

namespace vesk {

class PermissionAlertDialog {
public:
    // Shows the dialog on `parent`; `ended` runs once with the answer and the check's state.
    PermissionAlertDialog(Gtk::Window& parent, const PermissionAlert& alert, PermissionAlertEnded ended);
    // Ends a dialog still on screen with `other`; the user's Escape or close answers `deny`.
    ~PermissionAlertDialog();
    PermissionAlertDialog(const PermissionAlertDialog&) = delete;
    PermissionAlertDialog& operator=(const PermissionAlertDialog&) = delete;

    Gtk::MessageDialog& dialog() { return *dialog_; }
    Gtk::CheckButton& remember() { return *remember_; }

private:
    void finish(PermissionAlertResponse response, bool fromSignal);

    std::unique_ptr<Gtk::MessageDialog> dialog_;
    Gtk::CheckButton* remember_;  // owned by the dialog
    PermissionAlertEnded ended_;
    Subscriptions responded_;
};

}  // namespace vesk
