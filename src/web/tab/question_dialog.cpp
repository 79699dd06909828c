/*
 * Builds a modal message dialog whose buttons answer with their index, and calls the asker back
 * once, after the dialog is destroyed.
 */
#include "web/tab/question_dialog.h"

namespace vesk::web::question_dialog {

GtkWidget* ask(GtkWindow* parent, const std::string& message, const std::string& detail,
               std::vector<std::string> buttons, std::function<void(int)> answer) {
    // The text is passed as an argument to \"%s\", so percent signs in it are shown as they are.
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", message.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
    for (size_t i = 0; i < buttons.size(); ++i) gtk_dialog_add_button(GTK_DIALOG(dialog), buttons[i].c_str(), int(i));
    auto* callback = new std::function<void(int)>(std::move(answer));
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* shown, int response, gpointer data) {
            auto* function = static_cast<std::function<void(int)>*>(data);
            // Destroying the dialog can free the stored function along with its closure, so it is
            // moved to the stack first and called last.
            auto chosen = std::move(*function);
            *function = nullptr;
            gtk_window_destroy(GTK_WINDOW(shown));
            // GTK's own responses, such as closing the window, are negative and all become -1.
            if (chosen) chosen(response >= 0 ? response : -1);
        }),
        callback, [](gpointer data, GClosure*) { delete static_cast<std::function<void(int)>*>(data); },
        GConnectFlags{});
    gtk_window_present(GTK_WINDOW(dialog));
    return dialog;
}

}  // namespace vesk::web::question_dialog
