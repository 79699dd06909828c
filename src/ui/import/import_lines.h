#pragma once
// Pieces both import views show: the running import's bar and the outcome line of the last one.

#include <optional>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include "core/import/browser_importer.h"

namespace vesk::import_lines {

// ".vesk-import-ok", ".vesk-import-bad", ".vesk-import-small" and the bar's tint, once.
void installStyles();
// A 12.5 pt wrapping line, in ink3 when `dim`.
Gtk::Label* small(const std::string& words, bool dim = true);
// At the progress's fraction; pulsing while the number of visits is unknown.
Gtk::ProgressBar* progressBar(const ImportProgress& progress);
// Sets a bar made by `progressBar` to `fraction`, or pulses it while there is none.
void showFraction(Gtk::ProgressBar& bar, std::optional<double> fraction);
// A check mark and the summary, or an exclamation mark and the summary in the failure colour;
// `summaryInk` is the summary's colour class when the import did not fail.
Gtk::Box* resultLine(const ImportResult& result, const char* summaryInk);

}  // namespace vesk::import_lines
