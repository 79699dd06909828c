#include "app/shell/strip_services.h"

#include "app/shell/tab_pages.h"
#include "core/addressbar/address_history.h"
#include "core/base/lifetime.h"
#include "core/composer/composer_model.h"
#include "core/workspace/workspace_model.h"

namespace vesk::strip_services {

PageStripServices make(HistoryModel& history, Preferences& preferences, ToastCenter& toasts) {
    PageStripServices services;
    services.address.history = std::dynamic_pointer_cast<AddressHistory>(history.addressHistory);
    services.address.removeFromHistory = [&history](const std::string& address) {
        return history.removeFromHistory(address);
    };
    services.address.toasts = &toasts;
    services.address.preferences = &preferences;
    services.address.focusPage = [](const TabPointer& tab) {
        if (GtkWidget* page = tab_pages::widgetOf(tab);
            page && gtk_widget_get_root(page) && gtk_widget_get_visible(page)) {
            gtk_widget_grab_focus(page);
        }
    };
    services.address.showCertificate = [](const TabPointer& tab) { tab_pages::showCertificate(tab); };
    services.goForward = [](const TabPointer& tab) { tab_pages::goForward(tab); };
    services.openExternally = [](const std::string& url) {
        g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr);
    };
    return services;
}

void addNormal(PageStripServices& strip, WorkspaceModel& workspace, const Lifetime& life) {
    strip.address.sendAsTask = life.guard(
        [&workspace](const std::string& text) { workspace.composer().summon(ComposerModel::Origin::typed(text)); });
    strip.askAboutPage =
        life.guard([&workspace] { workspace.composer().summon(ComposerModel::Origin::askAboutPage()); });
    strip.address.devServers =
        life.guard([&workspace](const std::string& text) { return workspace.devServers().suggestions(text); });
    strip.address.editingChanged =
        life.guard([&workspace](bool editing) { workspace.devServers().setAddressFieldFocused(editing); });
}

}  // namespace vesk::strip_services
