#pragma once
// The at-work tray at the foot of the wall: a header with the number of tasks, up to three rows
// (agent mark, title, elapsed time, status) and a line summing up the rest; folded into one line
// of seals while the window is short. A click opens the task's thread in the threads panel; each
// row's menu offers what its task allows. A sent task's row stays invisible while its slip flies
// and pops its mark when it lands, or glows when the landing is shown without motion.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <giomm/menumodel.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include "core/atwork/at_work.h"
#include "core/atwork/tray_rules.h"
#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/composer/send_flight_center.h"
#include "ui/design/children.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"

namespace vesk {

class AgentHub;
class AgentMark;
class BrowserModel;
class ComposerModel;
class CountingLabel;
class ProjectLibrary;
class ProjectRouter;
class TaskDispatch;
class ThreadsNavigator;

// What the tray reaches of the shared models; `alive` ends with them.
struct TrayServices {
    AtWorkModel& model;
    AgentHub& hub;
    ComposerModel& composer;
    ProjectLibrary& library;
    ThreadsNavigator& navigator;
    TaskDispatch& dispatch;
    ProjectRouter& router;
    Lifetime::Watch alive;
};

// The agent mark of a row, raised above the row's centre line and scaled by the landing pop.
class LiftedMark : public Gtk::Widget {
public:
    static constexpr double markLift = 5;
    explicit LiftedMark(Gtk::Widget& mark);
    // Plays the pop: to 1.14 in 0.08 s, then a spring back to 1.
    void pop();
    double scale() const;
    bool popping() const;
    // The pop's scale `t` seconds after it started.
    static double popScale(double t);

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    Gtk::Widget& mark_;
    double popStart_ = -1;
    FrameTick tick_;
    children::Teardown teardown_{*this, [this] {
                                     tick_.stop();
                                     children::unparentAll(*this);
                                 }};
};

class AtWorkTrayRow : public Gtk::Box {
public:
    struct Facts {
        bool open = false;
        bool undoable = false;
        bool held = false;
        std::optional<SendFlightCenter::Landing> landing;  // only while the row is fresh
        bool operator==(const Facts&) const = default;
    };
    struct Actions {
        std::function<void(const std::string& id)> open;
        std::function<Glib::RefPtr<Gio::MenuModel>(const std::string& id)> menu;
        std::function<void()> undo;
    };

    AtWorkTrayRow(const AtWorkRow& row, const Facts& facts, Actions actions);

    void update(const AtWorkRow& row, const Facts& facts);
    const AtWorkRow& row() const { return row_; }
    const Facts& facts() const { return facts_; }
    std::string statusText() const;
    std::string elapsedText() const;
    Gtk::Button* undoButton() const { return undo_; }
    LiftedMark& mark() const { return *lifted_; }
    double glowLevel() const { return glow_.level(VeskFade::now()); }
    double hoverLevel() const { return hover_.level(VeskFade::now()); }
    void activate() { actions_.open(row_.id); }

protected:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void build();
    void showRow();
    void showElapsed();
    void scheduleElapsed();
    void greet(const std::optional<SendFlightCenter::Landing>& before);
    void release();

    AtWorkRow row_;
    Facts facts_;
    Actions actions_;
    AgentMark* markWidget_ = nullptr;
    LiftedMark* lifted_ = nullptr;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* elapsed_ = nullptr;
    Gtk::Box* status_ = nullptr;
    Gtk::Button* undo_ = nullptr;
    VeskFade hover_, glow_, shown_{1};
    FrameTick hoverTick_, glowTick_;
    OwnedTimer elapsedTimer_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

// The folded tray: "At work", the seals that fit and the number of tasks, on one line.
class FoldedTrayLine : public Gtk::Widget {
public:
    FoldedTrayLine();
    ~FoldedTrayLine() override;
    void setRows(const std::vector<AtWorkRow>& rows, std::function<void(const std::string&)> open);
    // The seals laid out, in row order.
    std::vector<Gtk::Button*> shownSeals() const;
    const Gtk::Label& count() const { return *count_; }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    Gtk::Label* atWork_ = nullptr;
    Gtk::Label* count_ = nullptr;
    std::vector<Gtk::Button*> seals_;
    int rows_ = 0, shown_ = 0;
    children::Teardown teardown_{*this, [this] {
                                     seals_.clear();
                                     children::unparentAll(*this);
                                 }};
};

class AtWorkTray : public Gtk::Widget {
public:
    AtWorkTray(TrayServices shared, BrowserModel& browser);

    static double height(int rows, bool collapsed) { return tray_rules::height(rows, collapsed); }

    void setCollapsed(bool collapsed);
    void setPanelOpen(bool open);
    bool collapsed() const { return collapsed_; }

    std::vector<AtWorkTrayRow*> rowViews() const;
    Gtk::Button* overflowLine() const { return overflow_; }
    FoldedTrayLine& foldedLine() const { return *folded_; }
    const CountingLabel& headerCount() const { return *headerCount_; }
    // The row's menu as it opens now.
    Glib::RefPtr<Gio::MenuModel> menu(const std::string& id);
    // Opens the row's thread in the threads panel.
    void open(const std::string& id);
    // Runs the named tray action ("tray.<name>") on a row.
    void act(const std::string& name, const std::string& id);

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
    void update();
    void installActions();
    AtWorkTrayRow::Facts factsOf(const AtWorkRow& row) const;
    const AgentThread* threadOf(const std::string& id) const;
    bool canRetry(const std::string& id) const;
    const AtWorkRow* rowOf(const std::string& id) const;
    std::optional<std::function<void()>> fullThread(const std::string& id);
    void sendElsewhere(const std::string& id);
    void release();

    TrayServices shared_;
    AtWorkModel& model_;
    AgentHub& hub_;
    BrowserModel& browser_;
    SendFlightCenter& flight_;
    bool collapsed_ = false, panelOpen_ = false;
    Gtk::Box* header_ = nullptr;
    CountingLabel* headerCount_ = nullptr;
    std::vector<AtWorkTrayRow*> rows_;
    Gtk::Button* overflow_ = nullptr;
    Gtk::Label* overflowText_ = nullptr;
    Gtk::Widget* overflowDot_ = nullptr;
    FoldedTrayLine* folded_ = nullptr;
    Glib::RefPtr<Gio::SimpleActionGroup> actions_;
    Subscriptions links_;
    bool updatePending_ = false;
    int lastCount_ = -1;
    Lifetime life_;  // ends with the tray's release
    children::Teardown teardown_{*this, [this] { release(); }};
};

}  // namespace vesk
