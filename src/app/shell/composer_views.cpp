/*
 * Gives the composer and its element picker their GTK and WebKit services, and routes task
 * notifications to the thread they name. A notification's action arrives as an application action
 * carrying a thread ID, passes through the shared `TaskNotifications`, and ends in `openThread`,
 * which brings a window forward and shows the thread. The notifications object is shared, so the
 * callbacks set on it check `life` before they touch the workspace or the front window.
 */
#include "app/shell/composer_views.h"

#include <gtkmm/application.h>

#include "app/shell/composer_focus.h"
#include "app/shell/front_window.h"
#include "core/composer/composer_model.h"
#include "core/composer/task_notifications.h"
#include "core/workspace/workspace_model.h"
#include "ui/pointing/view_point_overlay.h"
#include "web/pointing/web_point_page.h"
#include "web/tab/web_tab.h"

namespace vesk::composer_views {

void bind(Services services, const Lifetime& life) {
    auto alive = life.watch();
    WorkspaceModel& workspace = services.workspace;
    ComposerModel& composer = workspace.composer();
    if (services.application) composer.focusKeeper = std::make_shared<GtkFocusKeeper>(services.application->gobj());
    composer.reduceMotion = [] {
        // Starts as TRUE so that motion is not reduced when there are no GTK settings to ask.
        gboolean animations = TRUE;
        if (GtkSettings* settings = gtk_settings_get_default()) g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
        return !animations;
    };
    composer.picker->pageFor = [](BrowserTab& tab) -> std::shared_ptr<PointPage> {
        auto web = web::WebTab::of(tab);
        // A tab without a live web view gets no page to pick from, and likewise no overlay below.
        return web && web->view() ? std::make_shared<web::WebPointPage>(web->view(), web->pageHighlighter()) : nullptr;
    };
    composer.picker->overlayFor = [](BrowserTab& tab) -> std::shared_ptr<PointOverlay> {
        auto web = web::WebTab::of(tab);
        return web && web->view() ? std::make_shared<ViewPointOverlay>(web->view()) : nullptr;
    };

    auto& notifications = TaskNotifications::shared();
    notifications.bind(workspace.hub(), [&workspace, alive](const AgentThread& thread) {
        return alive.isOver() ? std::string() : workspace.destinationName(thread);
    });
    // The order matters: the workspace is pointed at the front window's model and toasts before
    // the thread is shown. With no window entry, the thread is still asked for.
    auto openThread = alive.guard([services](const std::string& threadID, bool focusReply) {
        auto entry = services.front.frontWindowStep();
        if (entry && entry->window) entry->window->present();
        if (entry) services.workspace.focus(entry->model, entry->toasts.get());
        services.workspace.projectActions().showThread(threadID, focusReply);
    });
    notifications.openThread = [openThread](const std::string& threadID) { openThread(threadID, false); };
    notifications.answer = [openThread](const std::string& threadID) { openThread(threadID, true); };
    // Holds a reference to the flag, so each call reads its current value; `alive` is tested first
    // so the reference is not read after `life` ends.
    notifications.isAppActive = [&active = services.appActive, alive] { return !alive.isOver() && active; };
    if (!services.application) return;
    for (auto [name, answers] : {std::pair{TaskNotifications::kOpenThreadAction, false},
                                 std::pair{TaskNotifications::kAnswerThreadAction, true}}) {
        auto action = Gio::SimpleAction::create(name, Glib::VariantType("s"));
        // The parameter is the thread ID, matching the "s" type the action was created with;
        // `answers` tells the reply action from the plain open.
        action->signal_activate().connect([answers](const Glib::VariantBase& parameter) {
            auto id = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
            TaskNotifications::shared().respond(id, answers);
        });
        services.application->add_action(action);
    }
}

}  // namespace vesk::composer_views
