/*
 * Mirrors the first rows of the tray as a short run of buttons. A change to the rows schedules one
 * rebuild, which makes all the buttons anew instead of patching them. A click selects the task's
 * thread in the hub and shows the threads panel. The tray and hub can end before this widget does,
 * so rebuilds and clicks both depend on workspaceLife_.
 */
#include "ui/rail/task_seals.h"

#include <gtkmm/button.h>

#include "core/atwork/at_work_wording.h"
#include "core/threads/agent_hub.h"
#include "ui/design/accessibility.h"
#include "ui/design/agent_mark.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/rail/tab_layout_parts.h"

namespace vesk {

SealState sealStateOf(const AtWorkRow& row) { return sealStateOf(row.state.tone()); }

// The mark is kept silent because the button carries the spoken label. `now` is passed in so that
// all seals of one rebuild are worded for the same moment.
Gtk::Button* taskSealButton(const AtWorkRow& row, double size, double radius, Date now) {
    auto* mark = Gtk::make_managed<AgentMark>(AgentMark::Options{.provider = row.agent,
                                                                 .model = row.model,
                                                                 .size = size,
                                                                 .state = sealStateOf(row),
                                                                 .onWall = true,
                                                                 .surface = VeskColor{VeskColor::Token::wall},
                                                                 .flickerToken = row.eventCount,
                                                                 .spoken = false});
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_child(*mark);
    vesk_controls::veskPlainButton(*button, {radius, true});
    button->set_tooltip_text(AtWorkRowView::help(row));
    accessibility::label(*button, AtWorkRowView::spokenLabel(row, now));
    return button;
}

TaskSeals::TaskSeals(AtWorkModel& tray, AgentHub& hub, Lifetime::Watch workspaceLife, BrowserModel& browser, Look look)
    : Glib::ObjectBase("VeskTaskSeals"),
      Gtk::Box(look.orientation, 10),
      tray_(tray),
      hub_(hub),
      workspaceLife_(std::move(workspaceLife)),
      browser_(browser),
      look_(look) {
    add_css_class("vesk-task-seals");
    set_halign(Gtk::Align::CENTER);
    set_valign(Gtk::Align::CENTER);
    // Rebuilt after the click that may have changed the rows has returned.
    links_ += tray_.rows.observe([this] { tab_layout_parts::soon(*this, rebuildIdle_, [this] { rebuild(); }); });
    rebuild();
}

// Runs at teardown and also from rebuild() once the workspace is over; after it no change of rows
// can schedule work.
void TaskSeals::release() {
    links_.cut();
    rebuildIdle_.disconnect();
}

void TaskSeals::rebuild() {
    rebuildIdle_.disconnect();
    // Must come before the first use of tray_, which may be gone with its workspace. Buttons
    // already shown stay as they are.
    if (workspaceLife_.isOver()) return release();
    children::unparentAll(*this);
    const auto& rows = tray_.rows.get();
    // With a limit of 3, five rows show the first three and two rows show both.
    const int shown = std::min<int>(look_.most, static_cast<int>(rows.size()));
    const bool across = look_.orientation == Gtk::Orientation::HORIZONTAL;
    // Without rows the widget is hidden and its margins are 0, so it takes no room. Otherwise the
    // margins lie along its direction: 6 at each end of a row, 8 above and below a column.
    set_visible(shown > 0);
    set_margin_start(across && shown > 0 ? 6 : 0);
    set_margin_end(across && shown > 0 ? 6 : 0);
    set_margin_top(!across && shown > 0 ? 8 : 0);
    set_margin_bottom(!across && shown > 0 ? 8 : 0);
    const Date now = vesk::now();
    for (int i = 0; i < shown; ++i) {
        const AtWorkRow& row = rows[static_cast<std::size_t>(i)];
        auto* button = taskSealButton(row, look_.size, look_.radius, now);
        // The id is copied because `row` refers into a list that may change before the click. The
        // thread is selected before the panel is shown, so the panel opens on it.
        button->signal_clicked().connect(workspaceLife_.guard([this, id = row.id] {
            hub_.selectedThreadID.set(id);
            browser_.threadsPanelVisible.set(true);
        }));
        append(*button);
    }
}

std::vector<Gtk::Button*> TaskSeals::seals() const {
    std::vector<Gtk::Button*> out;
    for (auto* child = const_cast<TaskSeals*>(this)->get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* button = dynamic_cast<Gtk::Button*>(child)) out.push_back(button);
    }
    return out;
}

}  // namespace vesk
