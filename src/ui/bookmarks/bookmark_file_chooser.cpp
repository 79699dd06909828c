#include "ui/bookmarks/bookmark_file_chooser.h"

#include <memory>

#include <gtk/gtk.h>

namespace vesk::bookmark_file_chooser {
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

void choose(Gtk::Window* over, bool save, Answer answer) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        save ? "Export Bookmarks" : "Import Bookmarks", over ? over->gobj() : nullptr,
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, save ? "Export" : "Import", nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "Bookmarks (HTML)");
    gtk_file_filter_add_mime_type(filter, "text/html");
    gtk_file_filter_add_suffix(filter, "html");
    gtk_file_filter_add_suffix(filter, "htm");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    g_object_unref(filter);
    if (save) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "bookmarks.html");
    g_signal_connect(chooser, "response", G_CALLBACK(answered), new Answer(std::move(answer)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace vesk::bookmark_file_chooser
