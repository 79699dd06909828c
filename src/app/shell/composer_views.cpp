// The composer bound to its views: its window services (focus keeper, element picker pages and
// overlays) and the task notifications that open threads.

#include "app/shell/app_delegate.h"
#include "app/shell/composer_focus.h"
#include "core/composer/composer_model.h"
#include "core/composer/task_notifications.h"
#include "ui/pointing/view_point_overlay.h"
#include "web/pointing/web_point_page.h"
#include "web/tab/web_tab.h"

namespace vesk {

void VeskAppDelegate::bindComposer() {
    auto alive = life_.watch();
    ComposerModel& composer = workspace_.composer();
    if (options_.application) composer.focusKeeper = std::make_shared<GtkFocusKeeper>(options_.application->gobj());
    composer.reduceMotion = [] {
        gboolean animations = TRUE;
        if (GtkSettings* settings = gtk_settings_get_default()) g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
        return !animations;
    };
    composer.picker->pageFor = [](BrowserTab& tab) -> std::shared_ptr<PointPage> {
        auto web = web::WebTab::of(tab);
        return web && web->view() ? std::make_shared<web::WebPointPage>(web->view(), web->pageHighlighter()) : nullptr;
    };
    composer.picker->overlayFor = [](BrowserTab& tab) -> std::shared_ptr<PointOverlay> {
        auto web = web::WebTab::of(tab);
        return web && web->view() ? std::make_shared<ViewPointOverlay>(web->view()) : nullptr;
    };

    auto& notifications = TaskNotifications::shared();
    notifications.bind(workspace_.hub(), [this, alive](const AgentThread& thread) {
        return alive.isOver() ? std::string() : workspace_.destinationName(thread);
    });
    auto openThread = alive.guard([this](const std::string& threadID, bool focusReply) {
        auto entry = frontWindowStep();
        if (entry && entry->window) entry->window->present();
        if (entry) workspace_.focus(entry->model, entry->toasts.get());
        workspace_.projectActions().showThread(threadID, focusReply);
    });
    notifications.openThread = [openThread](const std::string& threadID) { openThread(threadID, false); };
    notifications.answer = [openThread](const std::string& threadID) { openThread(threadID, true); };
    notifications.isAppActive = [this, alive] { return !alive.isOver() && appActive_; };
    if (!options_.application) return;
    for (auto [name, answers] : {std::pair{TaskNotifications::kOpenThreadAction, false},
                                 std::pair{TaskNotifications::kAnswerThreadAction, true}}) {
        auto action = Gio::SimpleAction::create(name, Glib::VariantType("s"));
        action->signal_activate().connect([answers](const Glib::VariantBase& parameter) {
            auto id = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
            TaskNotifications::shared().respond(id, answers);
        });
        options_.application->add_action(action);
    }
}

}  // namespace vesk
