#pragma once
// Form sections the settings window places in its own panes: how long history stays and the
// sites never saved (History), and where downloads go, with per-site exceptions (General).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "core/base/lifetime.h"
#include "core/downloads/downloads_model.h"
#include "core/history/history_model.h"

namespace vesk {

class HistoryRetentionSections : public Gtk::Box {
public:
    // The address of the page in front, if any.
    using CurrentPage = std::function<std::optional<std::string>()>;
    // The page in front is read again each time the sections show and each time their window
    // becomes the key window again (the user may have moved to another page meanwhile).
    HistoryRetentionSections(HistoryModel& history, CurrentPage currentPage);
    ~HistoryRetentionSections() override;

    Gtk::Entry& siteField() { return newSite_; }
    void addSite();

private:
    void rebuild();
    void followKeyWindow();
    void readCurrentPage();

    HistoryModel& history_;
    CurrentPage currentPage_;
    std::optional<std::string> shownPage_;
    Gtk::DropDown* retention_ = nullptr;
    Gtk::Box rows_;
    Gtk::Entry newSite_;
    Gtk::Button* add_ = nullptr;
    Subscriptions observations_;
    Subscriptions keyWindow_;
    bool syncing_ = false;
    Lifetime life_;
};

class DownloadSettingsSections : public Gtk::Box {
public:
    explicit DownloadSettingsSections(DownloadsModel& downloads);
    ~DownloadSettingsSections() override;

    Gtk::Entry& siteField() { return newSite_; }
    // The folder panel; tests answer it themselves.
    std::function<void(DownloadsModel&, Gtk::Window*)> chooseDirectory;

private:
    void rebuild();

    DownloadsModel& downloads_;
    Gtk::Box folder_;
    Gtk::Switch ask_;
    Gtk::Box sites_;
    Gtk::Entry newSite_;
    Gtk::DropDown* newSiteAsks_ = nullptr;
    Gtk::Button* add_ = nullptr;
    Subscriptions observations_;
    bool syncing_ = false;
};

}  // namespace vesk
