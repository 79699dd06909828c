#pragma once
// Settings › Import: what to import, the browsers found with an Import button each, the running
// import with Stop, and the last result. The pane writes nothing itself; the importer does.

#include <gtkmm/box.h>

#include "core/import/import_discovery.h"
#include "ui/settings/setting_form.h"

namespace vesk {

class BrowserImporter;

class ImportSettingsPane : public SettingsForm {
public:
    // Discovers the sources again each time the pane is shown.
    explicit ImportSettingsPane(BrowserImporter& importer);

private:
    void buildSources(Gtk::Box& box);
    void buildProgress(Gtk::Box& box);
    void buildResult(Gtk::Box& box);
    Gtk::Widget* sourceRow(const ImportSource& source);

    BrowserImporter& importer_;
    bool bookmarks_ = true;
    bool history_ = true;
    LiveBox* sources_ = nullptr;
};

}  // namespace vesk
