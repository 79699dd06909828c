#include "app/shell/site_notification_views.h"

#include <gtkmm/application.h>

#include "app/shell/browser_windows.h"
#include "core/base/lifetime.h"
#include "core/workspace/workspace_model.h"
#include "web/notifications/site_notifications.h"

namespace vesk::site_notification_views {

void bindClicks(Services services, const Lifetime& life) {
    auto action = Gio::SimpleAction::create(web::site_notifications::kOpenAction, Glib::VariantType("s"));
    action->signal_activate().connect(life.guard([services](const Glib::VariantBase& parameter) {
        auto id = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
        auto tabID = web::site_notifications::clicked(id);
        if (!tabID) return;
        for (const auto& entry : services.windows.entries()) {
            auto tab = entry->model ? entry->model->tab(*tabID) : nullptr;
            if (!tab) continue;
            entry->model->select(tab);
            if (entry->window) entry->window->present();
            services.workspace.focus(entry->model, entry->toasts.get());
            return;
        }
    }));
    services.application.add_action(action);
}

}  // namespace vesk::site_notification_views
