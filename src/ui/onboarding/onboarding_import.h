#pragma once
// The walk-through's import step: one row per profile of another browser with its icon, what it
// holds and Import (or Stop while it imports), the row's progress and the outcome of its last
// import. The importer keeps every state; nothing here moves the walk-through on.

#include <memory>
#include <optional>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include "core/base/lifetime.h"
#include "core/import/browser_importer.h"
#include "ui/settings/setting_form.h"

namespace vesk {

class OnboardingImportRow : public Gtk::Box {
public:
    OnboardingImportRow(BrowserImporter& importer, ImportSource source);

    // The importer's progress when it belongs to `source`.
    static std::optional<ImportProgress> progress(const BrowserImporter& importer, const ImportSource& source);
    // The last result when it belongs to `source`; none while any import runs.
    static std::optional<ImportResult> result(const BrowserImporter& importer, const ImportSource& source);

private:
    Gtk::Widget* head();
    // The bar and its words are made once and moved in place as the row's import goes on.
    Gtk::Widget* makeActivity();
    void updateActivity();
    void showResult();
    void buildResult(Gtk::Box& box);

    BrowserImporter& importer_;
    ImportSource source_;
    Gtk::Box* activity_ = nullptr;
    Gtk::Widget* running_ = nullptr;
    Gtk::ProgressBar* bar_ = nullptr;
    Gtk::Label* status_ = nullptr;
    LiveBox* result_ = nullptr;
    bool anyRunning_ = false;
};

class OnboardingImport : public Gtk::Box {
public:
    // Beyond this the rows scroll.
    static constexpr int kListHeight = 300;

    // Discovers the sources again each time the step is shown; reads the importer only while `live`.
    OnboardingImport(BrowserImporter& importer, Lifetime::Watch live);

private:
    void build(Gtk::Box& box);

    BrowserImporter& importer_;
    Lifetime::Watch live_;
};

}  // namespace vesk
