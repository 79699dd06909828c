#pragma once
// "Today in your projects": the threads that wait for the user, those that finished today and the
// projects worked in lately, on a patch of the wall with its grain; what to do next when there is
// nothing to list. It reports every action through callbacks and keeps its ages moving on a
// 30-second timeline.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "core/base/lifetime.h"
#include "core/intelligence/intelligence_availability.h"
#include "core/seals/seal_book.h"
#include "core/startpagescreen/projects_today.h"
#include "ui/design/layouts.h"

namespace vesk {

class GalleryModel;
class Preferences;
class WallGrain;

class TodayCard : public Fenced {
public:
    struct Actions {
        std::function<void(const std::string& threadID)> answer;      // open it, the reply box focused
        std::function<void(const std::string& threadID)> openThread;
        std::function<void(const std::string& projectPath)> openProject;
        std::function<void()> openProjects;
        std::function<void()> addFolder;
    };
    struct Inputs {
        ProjectsToday today;
        bool loading = false;
        IntelligenceAvailability availability = IntelligenceAvailability::checking;
        SealBook seals;
    };
    struct Options {
        std::function<Date()> now = [] { return vesk::now(); };
        // "Set up agents" remembers its pane here; without it the button is left out.
        Preferences* preferences = nullptr;
        // The painting whose grain lies under the card; none leaves the wall plain.
        GalleryModel* gallery = nullptr;
        // How often the ages are worded again.
        int timelineMilliseconds = 30'000;
    };

    TodayCard(Inputs inputs, Actions actions, Options options);
    ~TodayCard() override;

    // Words every age and "ago" again against the clock, as the timeline does.
    void refreshAges();
    WallGrain& grain() { return *grain_; }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    // A label showing how long ago `at` was, worded again on each tick.
    struct Age {
        Gtk::Label* label = nullptr;
        Date at{};
        std::function<std::string(const std::string&)> text;  // from the age words
        bool ago = false;                                      // "5 min ago", else "5 min"
    };

    void build();
    Gtk::Widget* heldRow(const AtWorkRow& row);
    Gtk::Widget* waitingRow(const ProjectsToday::Waiting& row);
    Gtk::Widget* finishedRow(const ProjectsToday::Finished& row);
    Gtk::Widget* finishedProjectPart(const ProjectsToday::Finished& row, bool counts);
    Gtk::Widget* recentRow(const ProjectsToday::Recent& row);
    Gtk::Widget* separator(const std::string& title);
    Gtk::Widget* emptyState();
    Gtk::Widget* footer();
    Gtk::Label* ageLabel(Date at, bool ago, std::function<std::string(const std::string&)> text = {});
    void followPainting();

    Inputs inputs_;
    Actions actions_;
    Options options_;
    WallGrain* grain_ = nullptr;
    Gtk::Box content_{Gtk::Orientation::VERTICAL, 0};
    std::vector<Age> ages_;
    Subscriptions timeline_;
    Subscriptions links_;
};

}  // namespace vesk
