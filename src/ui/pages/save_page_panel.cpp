/*
 * Runs a GTK save dialog for one page and reports the chosen path and format through a callback.
 * make builds the panel with its filters and proposed name, run shows it, and answer ends the run
 * when the dialog responds. While several formats are offered, the dialog's filter is the format
 * choice, and formatChanged carries it over to format_ and the file name.
 */
#include "ui/pages/save_page_panel.h"

#include <algorithm>
#include <filesystem>

namespace vesk {

// Tries the configured downloads folder, then Downloads in the home folder, then the home folder
// itself. The calls take an error code, so a folder that cannot be examined counts as absent
// instead of throwing.
std::filesystem::path SavePagePanel::downloadsFolder() {
    std::error_code error;
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
        folder && std::filesystem::is_directory(folder, error)) {
        return folder;
    }
    std::filesystem::path fallback = std::filesystem::path(g_get_home_dir()) / "Downloads";
    return std::filesystem::is_directory(fallback, error) ? fallback : std::filesystem::path(g_get_home_dir());
}

std::shared_ptr<SavePagePanel> SavePagePanel::make(const std::string& name, std::vector<PageSaveFormat> formats) {
    // The constructor is private, so std::make_shared cannot reach it. Shared ownership is
    // required because run calls shared_from_this.
    return std::shared_ptr<SavePagePanel>(new SavePagePanel(name, std::move(formats)));
}

// An empty list is replaced before format_ reads its first element. This depends on formats_ being
// declared before format_ in the class.
SavePagePanel::SavePagePanel(const std::string& name, std::vector<PageSaveFormat> formats)
    : formats_(formats.empty() ? std::vector{PageSaveFormat::webArchive} : std::move(formats)), format_(formats_.front()) {
    bool exportsPDF = formats_.size() == 1 && format_ == PageSaveFormat::pdf;
    const char* title = exportsPDF                                ? "Export as PDF"
                        : page_save_format::isScreenshot(format_) ? "Save Screenshot"
                                                                  : "Save Page As";
    dialog_ = gtk_file_chooser_dialog_new(title, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL,
                                          "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    // A reference of the panel's own, released in the destructor after the window is destroyed.
    g_object_ref_sink(dialog_);
    gtk_window_set_modal(GTK_WINDOW(dialog_), TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog_), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_create_folders(panel(), TRUE);
    if (formats_.size() > 1) {
        for (PageSaveFormat format : formats_) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, std::string(page_save_format::title(format)).c_str());
            gtk_file_filter_add_mime_type(filter, std::string(page_save_format::contentType(format)).c_str());
            gtk_file_filter_add_suffix(filter, std::string(page_save_format::fileExtension(format)).c_str());
            gtk_file_chooser_add_filter(panel(), filter);
            // Filters stand at the same index as their formats, which formatChanged relies on. The
            // reference from gtk_file_filter_new stays here until the destructor drops it.
            filters_.push_back(filter);
        }
        // Selected before the handler is connected, so this first choice does not run
        // formatChanged while no name has been proposed yet.
        gtk_file_chooser_set_filter(panel(), filters_.front());
        g_signal_connect_swapped(dialog_, "notify::filter", G_CALLBACK(+[](SavePagePanel* self) { self->formatChanged(); }), this);
    }
    GFile* folder = g_file_new_for_path(downloadsFolder().c_str());
    gtk_file_chooser_set_current_folder(panel(), folder, nullptr);
    g_object_unref(folder);
    gtk_file_chooser_set_current_name(panel(), (name + "." + std::string(page_save_format::fileExtension(format_))).c_str());
    g_signal_connect(dialog_, "response", G_CALLBACK(+[](GtkDialog*, int response, gpointer self) {
                         static_cast<SavePagePanel*>(self)->answer(response);
                     }),
                     this);
}

SavePagePanel::~SavePagePanel() {
    // The handlers hold a plain pointer to this panel, so they go first; destroying the window
    // must not call back into it.
    g_signal_handlers_disconnect_by_data(dialog_, this);
    gtk_window_destroy(GTK_WINDOW(dialog_));
    g_object_unref(dialog_);
    for (GtkFileFilter* filter : filters_) g_object_unref(filter);
}

void SavePagePanel::run(GtkWindow* window, std::function<void(std::optional<SavePageChoice>)> done) {
    done_ = std::move(done);
    // The panel now owns itself, a cycle that answer breaks. Without it, a caller who drops the
    // pointer after run would destroy the open dialog.
    running_ = shared_from_this();
    gtk_window_set_transient_for(GTK_WINDOW(dialog_), window);
    gtk_window_present(GTK_WINDOW(dialog_));
}

void SavePagePanel::formatChanged() {
    GtkFileFilter* chosen = gtk_file_chooser_get_filter(panel());
    auto at = std::find(filters_.begin(), filters_.end(), chosen);
    // A filter that is not one of ours, or none at all, leaves format and name as they are.
    if (at == filters_.end()) return;
    format_ = formats_[static_cast<std::size_t>(at - filters_.begin())];
    char* name = gtk_file_chooser_get_current_name(panel());
    gtk_file_chooser_set_current_name(panel(), page_save_format::renamed(name ? name : "", format_).c_str());
    g_free(name);
}

// Both members are moved into locals first. self keeps the panel alive to the end of this method
// even if the callback drops the last other pointer, and the emptied done_ means a second response
// reports nothing.
void SavePagePanel::answer(int response) {
    std::shared_ptr<SavePagePanel> self = std::move(running_);
    auto done = std::move(done_);
    done_ = nullptr;
    std::optional<SavePageChoice> choice;
    if (response == GTK_RESPONSE_ACCEPT) {
        GFile* file = gtk_file_chooser_get_file(panel());
        char* path = file ? g_file_get_path(file) : nullptr;
        // A file without a local path gives no choice, so the callback gets the same empty answer
        // as for a cancel.
        if (path) choice = SavePageChoice{path, format_};
        g_free(path);
        if (file) g_object_unref(file);
    }
    gtk_widget_hide(dialog_);
    if (done) done(std::move(choice));
}

}  // namespace vesk
