#pragma once
// The History surface of a browser window: the day column (header with the day navigator and
// options, the day's summary, ribbon and timeline) beside or instead of the find-a-page column.
// It keeps view state only; every lasting change is a call on the history model, the hub or the
// window's browser model.
// Its header, the scrolling of the day's list and the focus through its rows are parts of their own.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtkmm/stringlist.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/listview.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/browser/browser_model.h"
#include "core/historyscreen/history_context.h"
#include "core/historyscreen/history_records.h"
#include "core/historyscreen/history_screen.h"
#include "core/sync/machine_tabs.h"
#include "ui/design/children.h"
#include "ui/history/day_slide.h"
#include "ui/history/history_header.h"
#include "ui/history/history_rows.h"
#include "ui/history/timeline_focus.h"
#include "ui/history/timeline_scroll.h"

namespace vesk {

class AgentHub;
class AgentRuntime;
class DayNavigator;
class HistoryModel;
class KeptPassagesModel;
class Preferences;
class ProjectsWorkspace;
class ToastCenter;
class RecallColumn;
struct AgentThread;

// What History reaches of the shared models.
struct HistoryServices {
    HistoryModel& history;
    AgentHub& hub;
    AgentRuntime& runtime;
    KeptPassagesModel& kept;
    Preferences& preferences;
    ProjectsWorkspace& projects;  // the threads' destination names
    // What the other machines have open, while the Library syncs.
    Published<std::vector<MachineTabs>>* otherMachines = nullptr;
};

class HistoryView : public Gtk::Widget, private HistoryHeader::Host {
public:
    using Clearance = HistoryHeader::Clearance;

    // `toasts` offers the undo of a removed visit.
    HistoryView(HistoryServices shared, std::shared_ptr<BrowserModel> browser, Clearance clearance = {},
                ToastCenter* toasts = nullptr);

    // View state.
    const std::optional<HistoryFocus>& focus() const { return focus_; }
    const std::set<std::string>& expanded() const { return expanded_; }
    bool showsRecall() const { return showsRecall_; }
    void setShowsRecall(bool shows);
    const history_screen::Columns& columns() const { return columns_; }

    // What rows and the find-a-page column ask for.
    void showInDay(const HistoryVisit& visit, bool isAI);
    void toggleEpisode(const std::string& id, bool hadMatch);
    void selectInRibbon(const std::string& id);
    // The back and forward commands while History shows: the previous or next day with history.
    void stepDay(int direction);
    void clearThisDay();
    void showSites();

    HistoryContext& context() { return *context_; }
    const HistoryRowActions& rowActions() const { return rows_.actions; }
    DayNavigator* navigator() const { return header_.navigator(); }
    RecallColumn* recall() const { return recall_; }
    Gtk::ListView& timeline() { return *list_; }
    Gtk::ScrolledWindow& scroller() { return scroller_; }
    DaySlide& slide() { return slide_; }
    // Whether the list is still scrolling on its own: back to its top after a change of day, or to a revealed row.
    bool gliding() const;
    // The keys of the timeline's rows: "summary", "ribbon", "gap:<id>", episode ids, "loose" (the head
    // of the pending pages) and "loose:<id>" for each pending page or action.
    std::vector<std::string> rowKeys() const { return keys_; }
    // The row widget of a key while the list has built it.
    Gtk::Widget* rowWidget(const std::string& key) const;
    // Builds the rows now rather than on the next turn of the main loop.
    void rebuildNow();

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    struct Day;
    struct RowInput;
    void buildHeader();
    void findAPage() override { setShowsRecall(true); }
    void installActions();
    void observe();
    void scheduleRebuild();
    void rebuild();
    // Hands every row's key to the list again; the rows in sight are built as it binds them.
    void bindAll();
    // Builds the rows the view's first frame shows, once it is in a window whose height tells
    // which they are. The list's rows are bound before, while nothing of it is realized.
    void buildFirstScreen();
    void addEpisodeRows(std::vector<Glib::ustring>& keys, const std::vector<HistoryVisit>& visits);
    void addPendingRows(std::vector<Glib::ustring>& keys);
    void addSummaryRow(std::size_t visits);
    Gtk::Widget* buildRow(const std::string& key);
    // Moves a row's focus mark in place when that is all that changed between its inputs.
    // Also opens or closes an episode card in place, easing it when the toggle asked.
    bool remark(const std::string& key, const RowInput& now, const RowInput& before);
    // Whether an episode's row marks the focus now.
    bool showsMatch(const std::string& id) const;
    // What a row not built yet stands in at: its last height, else a guess by kind.
    int standInHeight(const std::string& key) const;
    // Where each row would start, by its stand-in height; a row starting within the first screen
    // is built as it is bound.
    void placeRowTops();
    bool onFirstScreen(guint position) const;
    // What the rows open, remove and show icons with.
    void fillRowContext(ToastCenter* toasts);
    // The timeline's rows: a stand-in each, built once it comes in sight.
    Glib::RefPtr<Gtk::ListItemFactory> lazyRows();
    // The recall column and its button back to the day.
    void buildRecall();
    void release();

    HistoryServices shared_;
    HistoryModel& history_;
    std::shared_ptr<BrowserModel> browser_;
    std::unique_ptr<HistoryContext> context_;
    HistoryRowContext rows_;

    std::optional<HistoryFocus> focus_;
    std::set<std::string> expanded_;
    std::string toggled_;  // the episode the toggle flips, while its rebuild runs
    bool showsRecall_ = false;
    history_screen::Columns columns_;
    bool narrow_ = false;
    std::optional<std::string> lastFocusTarget_;
    bool builtOnce_ = false;
    bool rebuildAll_ = true;  // the next rebuild builds every row again
    std::string headlineKey_;
    Date shownDay_;
    std::optional<Date> previousDay_;
    bool slideWaits_ = false;  // a change of day waits for the new day's rows

    Gtk::Box dayColumn_{Gtk::Orientation::VERTICAL, 0};
    HistoryHeader header_;
    Gtk::ScrolledWindow scroller_;
    Gtk::ListView* list_ = nullptr;
    DaySlide slide_;  // after the scroller it holds, so it lets go of it first
    Glib::RefPtr<Gtk::StringList> items_;
    std::vector<std::string> keys_;
    std::unordered_map<std::string, int> heights_;  // rows' heights as last laid out
    std::vector<int> rowTops_;
    std::optional<Timeline> timeline_;  // the list, once made, as its parts reach it
    std::unique_ptr<TimelineScroll> scroll_;
    std::unique_ptr<TimelineFocus> keyboard_;
    std::unique_ptr<Day> day_;
    Gtk::Overlay recallBox_;
    Gtk::Button* backToDay_ = nullptr;
    RecallColumn* recall_ = nullptr;
    Glib::RefPtr<Gio::SimpleActionGroup> actions_;
    OwnedTimer rebuildSoon_;
    Subscriptions observations_;
    Lifetime life_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
