/*
 * Shows a modal form for one saved login, fills it with the password the manager reads, and sends
 * the edited pair back to the manager. The fields stay insensitive until the password has arrived,
 * so nothing can be saved over a password that was not read. Reading starts when the sheet is
 * first mapped, and the answers come back through guards on life_, which the destructor ends.
 * Cancelling, a declined read and a successful save all end in done_.
 */
#include "ui/settings/password_edit_sheet.h"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>

#include "core/base/main_loop.h"
#include "ui/design/controls.h"
#include "ui/settings/form_rows.h"

namespace vesk {
PasswordEditSheet::PasswordEditSheet(const SavedLogin& login, PasswordManager& manager, std::function<void()> done)
    : login_(login), manager_(manager), done_(std::move(done)) {
    set_modal(true);
    set_resizable(false);
    set_title("Edit password for " + login_.origin.hostLabel());
    set_default_size(380, -1);
    add_css_class("vesk-password-sheet");
    column_.set_margin(20);
    column_.set_size_request(340, -1);
    auto* title = Gtk::make_managed<Gtk::Label>("Edit password for " + login_.origin.hostLabel());
    title->set_xalign(0);
    title->add_css_class("title");
    column_.append(*title);
    // Enter in either field triggers the window's default widget, which is set to save_ below.
    username_.set_activates_default(true);
    g_object_set(password_.gobj(), "activates-default", TRUE, nullptr);
    password_.set_show_peek_icon(true);
    form_.append(*form_rows::sheetField("Account name", username_));
    form_.append(*form_rows::sheetField("Password", password_));
    form_.set_sensitive(false);
    column_.append(form_);
    column_.append(problemSlot_);
    column_.append(*form_rows::cancelAndSave(
        cancel_, save_, [this] { cancel(); }, [this] { save(); }));
    set_child(column_);
    set_default_widget(save_);
    password_.signal_changed().connect([this] { refresh(); });
    form_rows::cancelOnEscapeAndClose(*this, [this] { cancel(); });
    refresh();
    // Loaded once shown, so that an answer at once finds the sheet in its place.
    signal_map().connect([this] {
        // A window can be mapped more than once; asked_ keeps a later mapping from asking again
        // and overwriting the edits.
        if (!asked_) {
            asked_ = true;
            load();
        }
    });
}

PasswordEditSheet::~PasswordEditSheet() { life_.end(); }

void PasswordEditSheet::load() {
    username_.set_text(login_.username);
    manager_.password(login_, "edit a saved password", life_.guard([this](Outcome<std::string> read) {
        if (read.ok()) {
            password_.set_text(*read.value);
            loaded_ = true;
            form_.set_sensitive(true);
            refresh();
            password_.grab_focus();
        } else if (read.error.empty()) {
            done_();  // the device owner declined
        } else {
            setProblem(read.error);
        }
    }));
}

// An empty password cannot be saved; an empty account name can.
void PasswordEditSheet::refresh() { save_.set_sensitive(loaded_ && !std::string(password_.get_text()).empty()); }

void PasswordEditSheet::setProblem(std::optional<std::string> problem) {
    problem_ = std::move(problem);
    form_rows::showProblem(problemSlot_, problem_);
}

void PasswordEditSheet::cancel() { done_(); }

void PasswordEditSheet::save() {
    // save() is public and can be called without the button, so it checks the button's condition
    // itself.
    if (!save_.get_sensitive()) return;
    manager_.update(login_, username_.get_text(), password_.get_text(), life_.guard([this](Outcome<bool> saved) {
        if (!saved.ok()) {
            setProblem(saved.error);
        } else if (*saved.value) {
            // Only a true value closes the sheet; false without an error leaves it open with the
            // edits in place.
            done_();
        }
    }));
}

}  // namespace vesk
