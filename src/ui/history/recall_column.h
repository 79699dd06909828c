#pragma once
// The find-a-page column: one query field searched by the words on a page or by a description an
// agent reads, narrowed by a day range and a site, with result cards and recent searches. The
// query, the results and the recent searches are the history model's. Before a search it also
// lists what the user's other machines have open, while the Library syncs.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/files/preferences.h"
#include "core/history/history_model.h"
#include "core/historyscreen/history_day_layout.h"
#include "core/historyscreen/history_screen.h"
#include "core/sync/machine_tabs.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/frame_tick.h"
#include "ui/history/history_rows.h"

namespace vesk {

class KeptPassagesModel;

class RecallColumn : public Gtk::ScrolledWindow {
public:
    static constexpr const char* kModeKey = "VeskHistoryRecallMode";
    using ShowInDay = std::function<void(const HistoryVisit&, bool isAI)>;

    // `otherMachines`: what the other machines have open; none leaves the list out.
    RecallColumn(HistoryModel& history, IntelligenceAvailability availability, HistoryRowContext rows,
                 KeptPassagesModel* kept, ShowInDay showInDay, Preferences& preferences,
                 Published<std::vector<MachineTabs>>* otherMachines = nullptr);

    void setAvailability(IntelligenceAvailability availability);
    history_screen::RecallMode mode() const;
    void chooseMode(history_screen::RecallMode mode);
    void submit();
    void runText();
    void runAI();
    void runRecent(const RecentHistorySearch& search);
    void setDayFilter(HistoryDayLayout::DayFilter filter);
    void setSiteFilter(std::optional<std::string> site);
    VeskTextArea& field() { return *field_; }
    Gtk::Box& results() { return results_; }
    // The field's placeholder for the mode and availability.
    std::string placeholder() const;
    // Stops following the history; its view calls it when it goes, as a column kept alive after
    // its view must not read a history that is gone.
    void stopObserving();

private:
    void buildBox();
    void updateControls();
    void scheduleResults();
    void buildResults();
    Gtk::Widget* card(const HistoryVisit& visit, std::optional<std::string> reason, bool isTop, bool isAI,
                      const std::vector<std::string>& terms);
    Gtk::Widget* recent();
    // "Tabs from other machines": each machine's name and its tabs, a button each that opens it.
    Gtk::Widget* machines(const std::vector<MachineTabs>& others);
    Gtk::Widget* searchingBlock(std::int64_t total);
    Gtk::Widget* failedRow(const std::string& message);
    Gtk::Widget* resultHead(const HistoryVisit& visit);
    // New describe cards fade in rising 4 points, one after another; a change of search state fades
    // the whole results area in.
    void startEntrance(bool areaFades);
    bool stepEntrance();

    HistoryModel& history_;
    IntelligenceAvailability availability_;
    HistoryRowContext rows_;
    KeptPassagesModel* kept_;
    ShowInDay showInDay_;
    Preferences& preferences_;
    Published<std::vector<MachineTabs>>* otherMachines_;
    HistoryDayLayout::DayFilter dayFilter_ = HistoryDayLayout::DayFilter::any;
    std::optional<std::string> siteFilter_;

    Gtk::Box column_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box box_{Gtk::Orientation::VERTICAL, 9};
    VeskTextArea* field_ = nullptr;
    VeskSegmented* modes_ = nullptr;
    Gtk::MenuButton dayMenu_;
    Gtk::MenuButton siteMenu_;
    Gtk::Box signIn_{Gtk::Orientation::VERTICAL, 8};
    Gtk::Box results_{Gtk::Orientation::VERTICAL, 0};
    Glib::RefPtr<Gio::SimpleActionGroup> actions_;
    OwnedTimer rebuildSoon_;
    std::optional<HistoryModel::AISearch::State> shownState_;
    std::set<std::string> describedShown_;
    std::vector<std::pair<Gtk::Widget*, int>> entering_;  // cards and their index
    bool areaFading_ = false;
    double entranceStart_ = 0;
    FrameTick entranceTick_;
    bool settingQuery_ = false;
    bool showingMode_ = false;
    Subscriptions observations_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { stopObserving(); }};
};

}  // namespace vesk
