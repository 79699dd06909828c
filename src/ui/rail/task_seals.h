#pragma once
// The seals of agent tasks at work, as the band (a row of four) and the rail (a column of three)
// show them: each the task's agent mark in its state; a click opens the task's thread in the
// threads panel. Takes no room while no task is at work.

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <sigc++/connection.h>

#include "core/atwork/at_work.h"
#include "core/base/lifetime.h"
#include "core/browser/browser_model.h"
#include "ui/design/children.h"
#include "ui/design/seal_view.h"

namespace vesk {

class AgentHub;

class TaskSeals : public Gtk::Box {
public:
    struct Look {
        Gtk::Orientation orientation = Gtk::Orientation::HORIZONTAL;
        int most = 4;
        double size = 18;
        double radius = 7;
    };

    TaskSeals(AtWorkModel& tray, AgentHub& hub, Lifetime::Watch workspaceLife, BrowserModel& browser, Look look);

    std::vector<Gtk::Button*> seals() const;

private:
    void rebuild();
    void release();

    AtWorkModel& tray_;
    AgentHub& hub_;
    Lifetime::Watch workspaceLife_;  // expires with the workspace of the tray and hub
    BrowserModel& browser_;
    Look look_;
    Subscriptions links_;
    sigc::connection rebuildIdle_;
    children::Teardown teardown_{*this, [this] { release(); }};
};

// A row's seal state: starting and running run, stopped is plain.
SealState sealStateOf(const AtWorkRow& row);

// One task's seal as a plain button: the agent mark of `size` in the row's state, the row's
// tooltip and spoken label at `now`; the caller connects the click.
Gtk::Button* taskSealButton(const AtWorkRow& row, double size, double radius, Date now);

}  // namespace vesk
