// Pages' notifications bound to the application: the session's decisions, and a click bringing the
// page's tab forward in its window.

#include "app/shell/app_delegate.h"
#include "web/notifications/site_notifications.h"

namespace vesk {

void VeskAppDelegate::bindSiteNotifications() {
    web::site_notifications::follow(session()->permissions());
    if (!options_.application) return;
    auto alive = life_.watch();
    auto action = Gio::SimpleAction::create(web::site_notifications::kOpenAction, Glib::VariantType("s"));
    action->signal_activate().connect([this, alive](const Glib::VariantBase& parameter) {
        auto id = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
        auto tabID = web::site_notifications::clicked(id);
        if (alive.isOver() || !tabID) return;
        for (const auto& entry : windows().entries()) {
            auto tab = entry->model ? entry->model->tab(*tabID) : nullptr;
            if (!tab) continue;
            entry->model->select(tab);
            if (entry->window) entry->window->present();
            workspace_.focus(entry->model, entry->toasts.get());
            return;
        }
    });
    options_.application->add_action(action);
}

}  // namespace vesk
