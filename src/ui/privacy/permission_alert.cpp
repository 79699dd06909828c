/*
 * Asks one permission question in a modal dialog and reports the answer through a callback. The
 * button signal and the destructor both end in finish, which empties dialog_ so that only the
 * first of them answers.
 */
#include "ui/privacy/permission_alert.h"

#include "core/base/main_loop.h"

namespace vesk {
namespace {
// Positive ids stay clear of GTK's own responses, which are negative; closing the window sends one
// of those.
constexpr int kAllow = 1;
constexpr int kDeny = 2;
}  // namespace

PermissionAlertDialog::PermissionAlertDialog(Gtk::Window& parent, const PermissionAlert& alert, PermissionAlertEnded ended)
    : dialog_(std::make_unique<Gtk::MessageDialog>(parent, alert.message, false, Gtk::MessageType::QUESTION,
                                                   Gtk::ButtonsType::NONE, true)),
      remember_(Gtk::make_managed<Gtk::CheckButton>(alert.rememberTitle)),
      ended_(std::move(ended)) {
    dialog_->set_name("permission-alert");
    dialog_->set_secondary_text(alert.informative);
    remember_->set_name("permission-remember");
    remember_->set_halign(Gtk::Align::CENTER);
    dialog_->get_message_area()->append(*remember_);
    dialog_->add_button("Allow", kAllow);
    dialog_->add_button("Don\u2019t Allow", kDeny);
    dialog_->set_default_response(kAllow);
    // Escape and the close button say "Don't Allow", not remembered: a dialog that asked again
    // could never be put away.
    responded_ += dialog_->signal_response().connect([this](int response) {
        if (response != kAllow) remember_->set_active(false);
        finish(response == kAllow ? PermissionAlertResponse::allow : PermissionAlertResponse::deny, true);
    });
    dialog_->present();
}

PermissionAlertDialog::~PermissionAlertDialog() { finish(PermissionAlertResponse::other, false); }

void PermissionAlertDialog::finish(PermissionAlertResponse response, bool fromSignal) {
    if (!dialog_) return;
    responded_.cut();
    // Read while the dialog still exists, since the check is its child.
    bool remember = remember_->get_active();
    std::unique_ptr<Gtk::MessageDialog> shown = std::move(dialog_);
    shown->unset_transient_for();
    shown->set_visible(false);
    // Answering from its own signal, the dialog goes once that has returned.
    if (fromSignal) main_loop::post([gone = std::shared_ptr<Gtk::MessageDialog>(std::move(shown))] {});
    shown.reset();
    // Moved to a local because the callback may delete this object; no member is touched after the
    // call.
    auto ended = std::move(ended_);
    ended_ = nullptr;
    if (ended) ended(response, remember);
}

}  // namespace vesk
