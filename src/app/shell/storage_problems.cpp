#include "app/shell/storage_problems.h"

#include "app/shell/front_window.h"
#include "core/base/lifetime.h"
#include "core/files/preferences.h"
#include "core/files/private_files.h"
#include "core/toasts/toast_center.h"
#include "core/trust/site_trust.h"
#include "core/workspace/workspace_model.h"

namespace vesk::storage_problems {

void report(Services services, const Lifetime& life, Subscriptions& observations) {
    FrontWindow& front = services.front;
    auto show = [&front](const std::string& text) {
        front.frontToasts().show(text, ToastCenter::Kind::error, ToastCenter::Icon::symbol("exclamationmark.circle"));
    };
    Preferences& preferences = services.preferences;
    if (!preferences.problem().empty()) show(preferences.problem());
    observations += preferences.damagedValue().connect(show);
    private_files::reportRefusedLinks(life.guard(show));
    if (const auto& problem = SiteTrust::shared()->storageProblem()) show(*problem);
    if (services.filterLists) show(*services.filterLists);
    // The workspace's errors show in the front window and are then cleared, so that the same
    // failure happening again shows again.
    auto showWorkspaceError = [&workspace = services.workspace, show] {
        auto error = workspace.error().get();
        if (!error) return;
        show(*error);
        workspace.error().set(std::nullopt);
    };
    showWorkspaceError();
    observations += services.workspace.error().observe(showWorkspaceError);
}

}  // namespace vesk::storage_problems
