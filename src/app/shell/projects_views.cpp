#include "app/shell/projects_views.h"

#include "app/shell/vesk_window.h"
#include "core/workspace/workspace_model.h"
#include "ui/card/card_view.h"
#include "ui/design/children.h"
#include "ui/projects/projects_view.h"
#include "ui/threads/thread_widgets.h"

namespace vesk::projects_views {

void install(VeskWindow& window, WorkspaceModel& workspace, std::function<void()> addFolder) {
    CardView* card = window.card();
    auto model = window.model();
    if (!card || !model) return;
    Gtk::Box* slot = &card->projectsSlot();
    std::weak_ptr<BrowserModel> weak = model;
    auto follow = [slot, weak, &workspace, addFolder] {
        auto browser = weak.lock();
        bool shown = browser && browser->surface.get() == BrowserSurface::projects;
        if (shown && !slot->get_first_child()) {
            slot->append(*Gtk::make_managed<ProjectsView>(workspace, browser, ProjectsView::Options{addFolder, {}}));
        } else if (!shown && slot->get_first_child()) {
            thread_widgets::clear(*slot);
        }
    };
    auto connection = std::make_shared<sigc::connection>(model->surface.observe(follow));
    children::releaseOnDestroy(*slot, [connection] { connection->disconnect(); });
    follow();
}

}  // namespace vesk::projects_views
