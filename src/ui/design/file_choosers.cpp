#include "ui/design/file_choosers.h"

#include <memory>

namespace vesk::file_choosers {
namespace {

void answered(GtkNativeDialog* dialog, int response, gpointer data) {
    std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    std::optional<std::filesystem::path> file;
    if (GFile* picked =
            response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog)) : nullptr) {
        if (char* path = g_file_get_path(picked)) {
            file = path;
            g_free(path);
        }
        g_object_unref(picked);
    }
    g_object_unref(dialog);
    (*answer)(file);
}

}  // namespace

void show(GtkFileChooserNative* chooser, Answer answer) {
    g_signal_connect(chooser, "response", G_CALLBACK(answered), new Answer(std::move(answer)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace vesk::file_choosers
