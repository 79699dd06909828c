#include "app/shell/thread_views.h"

#include "app/shell/vesk_window.h"
#include "core/workspace/thread_context.h"
#include "core/workspace/workspace_model.h"
#include "ui/card/card_view.h"
#include "ui/changes/change_views.h"
#include "ui/design/text_scale.h"
#include "ui/threads/threads_card_layer.h"
#include "ui/threads/threads_panel.h"

namespace vesk::thread_views {

void install(VeskWindow& window, WorkspaceModel& workspace, ToastCenter& toasts) {
    ThreadContext context;
    context.workspace = &workspace;
    context.browser = window.model();
    context.toasts = &toasts;
    context.textSize = ThreadTextSize{vesk_text_scale::pt(13.5), vesk_text_scale::pt(20)};
    context.replyAccess =
        [navigator = &workspace.threadsNavigator()](const std::string& threadID) -> std::optional<AgentAccess> {
        auto found = navigator->replyAccess.find(threadID);
        if (found == navigator->replyAccess.end()) return std::nullopt;
        return found->second;
    };
    // The panel reads a size smaller than the full-thread page, at the text scale it is made at.
    // The panel's rows carry the tray's states (quiet minutes).
    ThreadsPanel::TrayRows trayRows = [&workspace, alive = workspace.lifetime()] {
        return alive.isOver() ? std::vector<AtWorkRow>{} : workspace.atWork().rows.get();
    };
    window.setPanelMaker([context, trayRows]() mutable {
        context.textSize = ThreadTextSize{vesk_text_scale::pt(13), vesk_text_scale::pt(19)};
        return Gtk::make_managed<ThreadsPanel>(context, trayRows);
    });
    if (CardView* card = window.card()) {
        // The project page's header clears the window's buttons, as Projects and History do.
        VeskWindow* shell = &window;
        FullThreadView::Clearance clearance;
        clearance.leading = [shell] { return shell->buttonsLeadingRoom(); };
        clearance.trailing = [shell] { return shell->buttonsTrailingRoom(); };
        card->addLayer(*Gtk::make_managed<ThreadsCardLayer>(context, change_views::review, clearance));
    }
}

}  // namespace vesk::thread_views
