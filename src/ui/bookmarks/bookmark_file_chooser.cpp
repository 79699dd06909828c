#include "ui/bookmarks/bookmark_file_chooser.h"

#include <gtk/gtk.h>

#include "ui/design/file_choosers.h"

namespace vesk::bookmark_file_chooser {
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
    file_choosers::show(chooser, std::move(answer));
}

}  // namespace vesk::bookmark_file_chooser
