/*
 * Builds a native file chooser and passes its result to a callback. The reference that make()
 * returns is given up to show(), and the response handler releases both the chooser and the stored
 * callback.
 */
#include "ui/design/file_choosers.h"

#include <memory>

namespace vesk::file_choosers {
namespace {

// Runs the callback with no path when the user cancels, or when the picked file has no local path.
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
    // Drops the reference from make(). The path has been copied by now, and the callback must not
    // use the chooser.
    g_object_unref(dialog);
    (*answer)(file);
}

}  // namespace

GtkFileChooserNative* make(GtkWindow* parent, const char* title, GtkFileChooserAction action, const char* accept,
                           const std::optional<Filter>& filter) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(title, parent, action, accept, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    if (!filter) return chooser;
    GtkFileFilter* files = gtk_file_filter_new();
    gtk_file_filter_set_name(files, filter->name);
    for (const char* type : filter->mimeTypes) gtk_file_filter_add_mime_type(files, type);
    for (const char* suffix : filter->suffixes) gtk_file_filter_add_suffix(files, suffix);
    // The chooser takes its own reference to the filter, so the one held here is released.
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), files);
    g_object_unref(files);
    return chooser;
}

// Call it once per chooser, since each connected handler drops a reference. The callback is moved
// to the heap to outlive this call.
void show(GtkFileChooserNative* chooser, Answer answer) {
    g_signal_connect(chooser, "response", G_CALLBACK(answered), new Answer(std::move(answer)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace vesk::file_choosers
