#include "app/shell/window_making.h"

#include <gtkmm/application.h>

#include "app/shell/application_activity.h"
#include "app/shell/folder_import.h"
#include "app/shell/normal_window_views.h"
#include "app/shell/start_views.h"
#include "app/shell/strip_services.h"
#include "app/shell/vesk_window.h"
#include "core/composer/composer_model.h"
#include "core/gallery/gallery_model.h"
#include "core/menusscreen/menu_states.h"
#include "core/workspace/workspace_model.h"
#include "ui/addressbar/address_field.h"
#include "ui/pagestrip/page_strip.h"

namespace vesk::window_making {
namespace {

// Showing the window prepares its browser; its activity refreshes the gallery and tells the key
// window's followers and the application's activity.
void follow(const Services& services, VeskWindow& window, const std::shared_ptr<BrowserModel>& model,
            const Lifetime& life) {
    std::weak_ptr<BrowserModel> weakModel = model;
    window.signal_map().connect(life.guard([&workspace = services.workspace, weakModel] {
        if (auto shown = weakModel.lock()) workspace.prepare(shown);
    }));
    VeskWindow* shown = &window;
    window.property_is_active().signal_changed().connect(life.guard([services, shown] {
        if (shown->is_active()) services.gallery.refresh();
        services.keyWindowEvents.keyWindowChanged.emit();
        services.activity.windowChanged();
    }));
}

}  // namespace

std::unique_ptr<VeskWindow> make(const Services& services, std::shared_ptr<BrowserModel> model, ToastCenter& toasts,
                                 const Lifetime& life) {
    WorkspaceModel& workspace = services.workspace;
    auto window = std::make_unique<VeskWindow>(model, toasts, &services.gallery, &workspace.hub());
    ToastCenter* center = &toasts;
    bool normal = model->mode() == BrowsingMode::normal;
    PageStripServices strip = strip_services::make(workspace.history(), services.preferences, toasts);
    if (normal) strip_services::addNormal(strip, workspace, life);
    window->setPageStrip(*Gtk::make_managed<PageStrip>(model, strip));
    start_views::install(*window, workspace, center, &services.gallery,
                         life.guard([&folders = services.folders] { folders.importProject({}); }),
                         &services.otherMachineTabs);
    window->setBandAddressField(
        [model = std::weak_ptr<BrowserModel>(model), services = strip.address](const TabPointer& tab) {
            auto browser = model.lock();
            if (!browser) return static_cast<Gtk::Widget*>(nullptr);
            auto* field = Gtk::make_managed<AddressField>(browser, services);
            field->setTab(tab);
            return static_cast<Gtk::Widget*>(field);
        });
    // The last send first, then the projects status line's change, then the window's undo toasts.
    auto alive = life.watch();
    window->undoHandler = [&workspace, alive, center, normal] {
        if (normal && !alive.isOver() && workspace.composer().undoSend()) return true;
        auto& screen = workspace.projectsScreen();
        if (normal && !alive.isOver() && screen.isVisible.get() && screen.statusUndo && screen.statusUndo())
            return true;
        return center->undoLatest();
    };
    if (normal) {
        normal_window_views::install(*window, model, toasts, {workspace, services.otherMachineTabs, services.folders},
                                     life);
    }
    follow(services, *window, model, life);
    if (services.application) services.application->add_window(*window);
    return window;
}

}  // namespace vesk::window_making
