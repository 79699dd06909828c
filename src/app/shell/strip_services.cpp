#include "app/shell/strip_services.h"

#include "app/shell/tab_pages.h"
#include "core/addressbar/address_history.h"
#include "core/base/lifetime.h"
#include "core/composer/composer_model.h"
#include "core/workspace/workspace_model.h"

namespace vesk::strip_services {

namespace {

// The web views' side of the strip and its field, and the desktop's handler.
class WebPageHost final : public PageHost {
public:
    void focusPage(const TabPointer& tab) override {
        if (GtkWidget* page = tab_pages::widgetOf(tab);
            page && gtk_widget_get_root(page) && gtk_widget_get_visible(page)) {
            gtk_widget_grab_focus(page);
        }
    }
    void goForward(const TabPointer& tab) override { tab_pages::goForward(tab); }
    void openExternally(const std::string& address) override {
        g_app_info_launch_default_for_uri(address.c_str(), nullptr, nullptr);
    }
    void showCertificate(const TabPointer& tab) override { tab_pages::showCertificate(tab); }
};

// A normal window's reach into the workspace, while the lifetime it was given lasts.
class WorkspaceReach final : public AddressWorkspace {
public:
    WorkspaceReach(WorkspaceModel& workspace, Lifetime::Watch alive)
        : workspace_(workspace), alive_(std::move(alive)) {}

    void sendAsTask(const std::string& text) override {
        if (!alive_.isOver()) workspace_.composer().summon(ComposerModel::Origin::typed(text));
    }
    void askAboutPage() override {
        if (!alive_.isOver()) workspace_.composer().summon(ComposerModel::Origin::askAboutPage());
    }
    std::vector<AddressSuggestions::Server> devServers(const std::string& text) override {
        if (alive_.isOver()) return {};
        return workspace_.devServers().suggestions(text);
    }
    void editingChanged(bool editing) override {
        if (!alive_.isOver()) workspace_.devServers().setAddressFieldFocused(editing);
    }

private:
    WorkspaceModel& workspace_;
    Lifetime::Watch alive_;
};

}  // namespace

PageStripServices make(HistoryModel& history, Preferences& preferences, ToastCenter& toasts) {
    static WebPageHost pages;
    PageStripServices services;
    services.address.history = std::dynamic_pointer_cast<AddressHistory>(history.addressHistory);
    services.address.removeFromHistory = [&history](const std::string& address) {
        return history.removeFromHistory(address);
    };
    services.address.toasts = &toasts;
    services.address.preferences = &preferences;
    services.address.pages = &pages;
    return services;
}

void addNormal(PageStripServices& strip, WorkspaceModel& workspace, const Lifetime& life) {
    strip.address.workspace = std::make_shared<WorkspaceReach>(workspace, life.watch());
}

}  // namespace vesk::strip_services
