/*
 * Builds one native GTK chooser whose title, accept button and mode follow the save flag, then
 * hands it on with the caller's callback, through which the chosen path comes back.
 */
#include "ui/bookmarks/bookmark_file_chooser.h"

#include <gtk/gtk.h>

#include "ui/design/file_choosers.h"

namespace vesk::bookmark_file_chooser {
void choose(Gtk::Window* over, bool save, Answer answer) {
    GtkFileChooserNative* chooser = file_choosers::make(
        over ? over->gobj() : nullptr, save ? "Export Bookmarks" : "Import Bookmarks",
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, save ? "Export" : "Import",
        file_choosers::Filter{"Bookmarks (HTML)", {"text/html"}, {"html", "htm"}});
    // A suggested name only makes sense when saving.
    if (save) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "bookmarks.html");
    file_choosers::show(chooser, std::move(answer));
}

}  // namespace vesk::bookmark_file_chooser
