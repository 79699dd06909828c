#include "app/shell/projects_views.h"

#include "app/shell/vesk_window.h"
#include "core/composer/composer_model.h"
#include "core/workspace/workspace_model.h"
#include "ui/card/card_view.h"
#include "ui/composer/composer_note.h"
#include "ui/design/children.h"
#include "ui/projects/projects_view.h"
#include "ui/settings/open_settings_pane_button.h"
#include "ui/threads/thread_widgets.h"

namespace vesk::projects_views {

void install(VeskWindow& window, WorkspaceModel& workspace, std::function<void()> addFolder) {
    CardView* card = window.card();
    auto model = window.model();
    if (!card || !model) return;
    Gtk::Box* slot = &card->projectsSlot();
    // On Projects the composer is the screen's docked note.
    workspace.composer().setHosted(ComposerModel::Presentation::docked, true);
    std::weak_ptr<BrowserModel> weak = model;
    VeskWindow* shell = &window;
    ProjectsView::Options options{std::move(addFolder), {}, {}, {}};
    // Nothing sits over Projects but the window's own buttons.
    options.leadingRoom = [shell] { return shell->buttonsLeadingRoom(); };
    options.trailingRoom = [shell] { return shell->buttonsTrailingRoom(); };
    options.openSettings = [&workspace](const std::string& pane) { open_settings::open(pane, workspace.preferences()); };
    options.dockedNote = [&workspace] {
        return Gtk::make_managed<ComposerNote>(workspace.composer(), workspace.composerWorkspace(), true, 240);
    };
    auto follow = [slot, weak, &workspace, options] {
        auto browser = weak.lock();
        bool shown = browser && browser->surface.get() == BrowserSurface::projects;
        if (shown && !slot->get_first_child()) {
            ProjectsServices services{
                .map = {workspace.hub(), workspace.projectLibrary(), workspace.areas(), workspace.projectActions()},
                .screen = workspace.projectsScreen(),
                .preferences = workspace.preferences(),
                .composer = workspace.composer(),
                .threadsNavigator = workspace.threadsNavigator(),
                .atWork = workspace.atWork()};
            slot->append(*Gtk::make_managed<ProjectsView>(services, browser, options));
        } else if (!shown && slot->get_first_child()) {
            thread_widgets::clear(*slot);
        }
    };
    children::cutWhenGone(*slot, {model->surface.observe(follow)});
    follow();
}

}  // namespace vesk::projects_views
