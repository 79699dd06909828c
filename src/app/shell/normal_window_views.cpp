#include "app/shell/normal_window_views.h"

#include "app/shell/history_views.h"
#include "app/shell/projects_views.h"
#include "app/shell/thread_views.h"
#include "app/shell/vesk_window.h"
#include "core/base/lifetime.h"
#include "core/comparison/tab_comparison_model.h"
#include "core/composer/composer_model.h"
#include "core/desktop/desktop_folder.h"
#include "core/workspace/workspace_model.h"
#include "ui/card/card_view.h"
#include "ui/devservers/dev_server_views.h"

namespace vesk::normal_window_views {
namespace {

// A local page whose dev server stopped shows what ran there instead of the error page.
void installStoppedServerPages(CardView& card, DevServers& servers, const Lifetime& life) {
    card.setStoppedServerPages(
        life.guard([&servers](const PageFailure& failure) { return servers.stoppedServer(failure).has_value(); }),
        life.guard([&servers](const TabPointer& tab, const PageFailure& failure) -> Gtk::Widget* {
            auto stopped = servers.stoppedServer(failure);
            if (!stopped) return nullptr;
            return Gtk::make_managed<LocalServerErrorView>(
                tab, servers, failure, *stopped,
                [](const std::string& folder) { desktop_folder::openTerminal(folder); });
        }));
}

}  // namespace

void install(VeskWindow& window, const std::shared_ptr<BrowserModel>& model, ToastCenter& toasts, Services services,
             const Lifetime& life) {
    WorkspaceModel& workspace = services.workspace;
    FolderImport* folders = &services.folders;
    window.hostComposer(workspace, life.guard([folders](std::function<void(std::optional<AgentProject>)> done) {
        folders->importProject(std::move(done));
    }));
    thread_views::install(window, workspace, toasts);
    if (CardView* card = window.card()) installStoppedServerPages(*card, workspace.devServers(), life);
    history_views::install(window, workspace, &services.otherMachineTabs);
    projects_views::install(window, workspace, life.guard([folders] { folders->importProject({}); }));
    model->sendElementHandler = life.guard(
        [&workspace](const TabPointer& tab, const PagePoint& point) { workspace.composer().sendElement(tab, point); });
    std::weak_ptr<BrowserModel> compared = model;
    model->compareHandler = life.guard([&workspace, compared](const std::vector<std::string>& tabIDs) {
        if (auto browser = compared.lock()) workspace.comparisons().compare(tabIDs, browser);
    });
}

}  // namespace vesk::normal_window_views
