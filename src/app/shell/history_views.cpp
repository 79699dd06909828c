/*
 * Keeps the History view in a window's card in step with the model's surface. One function,
 * `follow`, compares the surface with what the slot holds: it builds the view on entering History
 * and removes it on leaving, so each visit starts with a new view. It runs on every change of
 * surface and once at installation.
 */
#include "app/shell/history_views.h"

#include "app/shell/vesk_window.h"
#include "core/workspace/workspace_model.h"
#include "ui/card/card_view.h"
#include "ui/design/children.h"
#include "ui/history/history_view.h"

namespace vesk::history_views {

namespace {

HistoryServices historyServices(WorkspaceModel& workspace, Published<std::vector<MachineTabs>>* otherMachines) {
    return {.history = workspace.history(),
            .hub = workspace.hub(),
            .runtime = workspace.runtime(),
            .kept = workspace.kept(),
            .preferences = workspace.preferences(),
            .projects = workspace.projectActions(),
            .otherMachines = otherMachines};
}

}  // namespace

void install(VeskWindow& window, WorkspaceModel& workspace, Published<std::vector<MachineTabs>>* otherMachines) {
    CardView* card = window.card();
    if (!card) return;
    Gtk::Box* slot = &card->historySlot();
    // Held weakly because the observation sits on the model's own surface and should not keep the
    // model alive.
    std::weak_ptr<BrowserModel> model = window.model();
    VeskWindow* shell = &window;
    HistoryView::Clearance clearance;
    // Nothing sits over History but the window's own buttons.
    clearance.leading = [shell] { return shell->buttonsLeadingRoom(); };
    clearance.trailing = [shell] { return shell->buttonsTrailingRoom(); };
    ToastCenter* toasts = &window.toasts();
    auto follow = [slot, model, &workspace, clearance, toasts, otherMachines] {
        auto browser = model.lock();
        if (!browser) return;
        bool shows = browser->surface.get() == BrowserSurface::history;
        Gtk::Widget* view = slot->get_first_child();
        // Testing the slot as well as the surface makes repeated calls harmless: a view already
        // there is kept, and an empty slot stays empty.
        if (shows && !view) {
            auto* made =
                Gtk::make_managed<HistoryView>(historyServices(workspace, otherMachines), browser, clearance, toasts);
            made->set_vexpand(true);
            made->set_hexpand(true);
            slot->append(*made);
        } else if (!shows && view) {
            // Focus is let go while the view is still in the window, before removal takes it out
            // of the widget tree.
            children::releaseFocus(*view);
            slot->remove(*view);
        }
    };
    // The slot goes with the window; so does the observation.
    children::cutWhenGone(*slot, {window.model()->surface.observe(follow)});
    // Covers a window whose surface is already History, where no change would come to build the
    // view.
    follow();
}

}  // namespace vesk::history_views
