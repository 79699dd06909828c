#pragma once
// Settings › Import: what to import, the browsers found with an Import button each, the running
// import with Stop, and the last result. The pane writes nothing itself; the importer does.

#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include "core/import/browser_importer.h"

#include "core/import/import_discovery.h"
#include "ui/settings/setting_form.h"

namespace vesk {

class ImportSettingsPane : public SettingsForm {
public:
    // Discovers the sources again each time the pane is shown.
    explicit ImportSettingsPane(BrowserImporter& importer);

private:
    // A shown source row and what it was made from; kept while those stay the same.
    struct SourceRow {
        ImportSource source;
        ImportKinds kinds;
        bool running = false;
        Gtk::Widget* widget = nullptr;
    };

    // One of the last days in the "Importing" part, with the rule above it.
    struct DayLine {
        Gtk::Widget* rule = nullptr;
        Gtk::Widget* line = nullptr;
        Gtk::Label* day = nullptr;
        Gtk::Label* added = nullptr;
    };

    ImportKinds chosenKinds() const;
    void updateSources();
    void placeSources();
    // The "Importing" part is made once and updated in place, so its bar and Stop button stay the
    // same widgets across a run's progress.
    Gtk::Widget* makeProgress();
    void updateProgress();
    void buildResult(Gtk::Box& box);
    Gtk::Widget* sourceRow(const ImportSource& source, ImportKinds kinds, bool running);

    BrowserImporter& importer_;
    bool bookmarks_ = true;
    bool history_ = true;
    bool updatePending_ = false;
    Gtk::Box* sources_ = nullptr;
    Gtk::Label* noSources_ = nullptr;
    Gtk::Button* checkAgain_ = nullptr;
    Gtk::Widget* checkAgainLine_ = nullptr;
    std::vector<SourceRow> rows_;
    std::vector<Gtk::Widget*> rules_;
    Gtk::Widget* progressPart_ = nullptr;
    Gtk::ProgressBar* bar_ = nullptr;
    Gtk::Label* status_ = nullptr;
    std::vector<DayLine> dayLines_;
};

}  // namespace vesk
