#pragma once
// The panel that asks where to save a page and in which format.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "core/pagesave/page_save_format.h"

namespace vesk {

struct SavePageChoice {
    std::string file;
    PageSaveFormat format;
};

class SavePagePanel : public std::enable_shared_from_this<SavePagePanel> {
public:
    // The folder the panel proposes: the user's downloads folder, else the home folder.
    static std::filesystem::path downloadsFolder();

    // Proposes `name` with the first format's extension (the web archive when no format is given).
    // With more than one format the panel's file types are the formats, and choosing one renames
    // the proposal.
    static std::shared_ptr<SavePagePanel> make(const std::string& name, std::vector<PageSaveFormat> formats);
    ~SavePagePanel();
    SavePagePanel(const SavePagePanel&) = delete;
    SavePagePanel& operator=(const SavePagePanel&) = delete;

    // Shows the panel, modal on `window` or on its own without one. `done` gets the chosen file and
    // the format chosen at that moment, or nothing when the user cancels. The panel keeps itself
    // alive until it answers.
    void run(GtkWindow* window, std::function<void(std::optional<SavePageChoice>)> done);

    GtkFileChooser* panel() const { return GTK_FILE_CHOOSER(dialog_); }
    const std::vector<PageSaveFormat>& formats() const { return formats_; }
    PageSaveFormat format() const { return format_; }

private:
    SavePagePanel(const std::string& name, std::vector<PageSaveFormat> formats);
    void formatChanged();
    void answer(int response);

    GtkWidget* dialog_;
    std::vector<PageSaveFormat> formats_;
    std::vector<GtkFileFilter*> filters_;  // one per format, only when there is a choice
    PageSaveFormat format_;
    std::shared_ptr<SavePagePanel> running_;
    std::function<void(std::optional<SavePageChoice>)> done_;
};

}  // namespace vesk
