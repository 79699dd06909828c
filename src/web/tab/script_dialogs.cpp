/*
 * Queues the page's script dialogs and shows the first one while the tab is selected. A dialog
 * keeps its place at the front of the queue until it is answered; `closed` then removes it,
 * releases it and shows the next. With no presenter set, the question goes through
 * question_dialog, with an entry added for prompts.
 */
#include "web/tab/script_dialogs.h"

#include <algorithm>

#include "web/tab/question_dialog.h"
#include "web/tab/tab_addresses.h"

namespace vesk::web {

using tab_addresses::viewURI;

void ScriptDialogs::add(WebKitScriptDialog* dialog) {
    // The reference keeps the dialog open after the engine's signal handler returns; closed or
    // closeAll gives it back.
    waiting_.push_back(webkit_script_dialog_ref(dialog));
    presentNext();
}

void ScriptDialogs::presentNext() {
    if (shown_ || waiting_.empty() || !page_.tab().selection.isSelected.get()) return;
    shown_ = true;
    WebKitScriptDialog* dialog = waiting_.front();
    // Resets shown_ and removes the dialog before calling presentNext, which would otherwise
    // return at once or show the same dialog again. It does nothing once the page is gone.
    auto closed = [this, alive = page_.alive(), dialog] {
        auto page = alive.lock();
        if (!page) return;
        shown_ = false;
        std::erase(waiting_, dialog);
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
        presentNext();
    };
    if (present_) return present_(dialog, closed);
    // The title names the host, so the user can tell which site is speaking.
    std::string origin = tab_addresses::hostOf(viewURI(page_.view())).value_or("Web page");
    bool alertOnly = webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_ALERT;
    std::vector<std::string> buttons =
        alertOnly ? std::vector<std::string>{"OK"} : std::vector<std::string>{"OK", "Cancel"};
    bool prompt = webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_PROMPT;
    GtkWidget* entry = prompt ? gtk_entry_new() : nullptr;
    GtkWidget* shown = question_dialog::ask(
        page_.window(), origin, webkit_script_dialog_get_message(dialog), buttons, [dialog, closed, entry](int choice) {
            auto type = webkit_script_dialog_get_dialog_type(dialog);
            if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
                // Index 0 is OK; Cancel (1) and closing the window (-1) both count as a refusal.
                webkit_script_dialog_confirm_set_confirmed(dialog, choice == 0);
            }
            // On Cancel or closing, no text is set, which keeps a refused prompt distinct from an
            // empty entry.
            if (type == WEBKIT_SCRIPT_DIALOG_PROMPT && choice == 0 && entry) {
                webkit_script_dialog_prompt_set_text(dialog, gtk_editable_get_text(GTK_EDITABLE(entry)));
            }
            closed();
        });
    // The message area exists only once the dialog is built, so the entry is added after ask
    // returns.
    if (entry) {
        gtk_editable_set_text(GTK_EDITABLE(entry), webkit_script_dialog_prompt_get_default_text(dialog));
        gtk_widget_set_size_request(entry, 300, 24);
        gtk_box_append(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(shown))), entry);
        gtk_widget_grab_focus(entry);
    }
}

void ScriptDialogs::closeAll() {
    // The list is emptied before the first dialog closes, so waiting() is already 0 if closing
    // leads back here.
    for (auto* dialog : std::exchange(waiting_, {})) {
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
    }
}

}  // namespace vesk::web
