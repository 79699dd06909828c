#include "app/shell/start_views.h"

#include <memory>

#include "app/shell/vesk_window.h"
#include "core/composer/composer_model.h"
#include "core/workspace/workspace_model.h"
#include "ui/card/card_view.h"
#include "ui/design/children.h"
#include "ui/startpage/private_start_page.h"
#include "ui/startpage/start_page.h"
#include "ui/wall/window_root_view.h"

namespace vesk::start_views {

namespace {

StartPageServices startServices(WorkspaceModel& workspace) {
    return StartPageServices{
        .send = {.composer = workspace.composer(),
                 .library = workspace.projectLibrary(),
                 .runtime = workspace.runtime(),
                 .provider = workspace.provider(),
                 .devServers = workspace.devServers(),
                 .projectSeals = [&workspace]() -> const SealBook& { return workspace.projectSeals(); }},
        .history = workspace.history(),
        .tabGroups = workspace.tabGroups(),
        .hub = workspace.hub(),
        .kept = workspace.kept(),
        .navigator = workspace.threadsNavigator(),
        .preferences = workspace.preferences(),
        .atWork = workspace.atWork(),
        .targetThreadID = workspace.targetThreadID(),
        .frontDidChange = workspace.frontDidChange(),
        .comparisons = [&workspace]() -> TabComparisonModel& { return workspace.comparisons(); },
        .destinationName = [&workspace](const AgentThread& thread) { return workspace.destinationName(thread); },
        .makeTabGroup = [&workspace](const std::string& aiGroupID,
                                     BrowserModel& window) { return workspace.makeTabGroup(aiGroupID, window); },
        .openProject = [&workspace](const AgentProject& project) { workspace.openProject(project); },
        .alive = workspace.lifetime(),
    };
}

}  // namespace

void install(VeskWindow& window, WorkspaceModel& shared, ToastCenter* toasts, GalleryModel* gallery,
             std::function<void()> addFolder) {
    CardView* card = window.card();
    auto model = window.model();
    if (!card || !model) return;
    Gtk::Box* slot = &card->startPageSlot();
    const bool privateWindow = model->mode() == BrowsingMode::private_;
    WorkspaceModel* workspace = &shared;
    // Over an empty tab of a normal window the composer is the start page's field.
    if (!privateWindow) workspace->composer().setHosted(ComposerModel::Presentation::startPage, true);
    std::weak_ptr<BrowserModel> weak = model;
    // The root view is asked each time: a new text size gives the window a new one.
    auto frameSpace = [&window]() -> Gtk::Widget* { return window.rootView(); };
    // The card shows the slot only for an empty start tab. The page is made the first time and then
    // kept with the window: between shows it waits, and catches up with its models when shown again.
    auto shown =
        slot->signal_map().connect([slot, weak, workspace, toasts, frameSpace, privateWindow, gallery, addFolder] {
            auto browser = weak.lock();
            if (!browser || slot->get_first_child()) return;
            Gtk::Widget* page = nullptr;
            if (!privateWindow) {
                page = Gtk::make_managed<StartPage>(
                    browser, startServices(*workspace),
                    StartPage::Options{
                        .toasts = toasts, .frameSpace = frameSpace, .gallery = gallery, .addFolder = addFolder});
            } else {
                page =
                    Gtk::make_managed<PrivateStartPage>(browser, workspace->history(), workspace->lifetime(), toasts);
            }
            page->set_vexpand(true);
            page->set_hexpand(true);
            slot->append(*page);
        });
    children::cutWhenGone(*slot, {shown});
}

}  // namespace vesk::start_views
