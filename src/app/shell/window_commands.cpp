#include "app/shell/window_commands.h"

#include <gtkmm/application.h>

#include "app/shell/browser_windows.h"
#include "core/menusscreen/menu_states.h"
#include "core/workspace/workspace_model.h"

namespace vesk::window_commands {

void closeTabOrWindow(Gtk::Window& window, const std::shared_ptr<BrowserModel>& model) {
    if (!model) {
        window.close();
        return;
    }
    // History or Projects stands in front of the tab: that view is what closes.
    if (model->surface.get() != BrowserSurface::browse) {
        model->setSurface(BrowserSurface::browse);
        return;
    }
    TabPointer tab = model->active();
    if (!tab) return;
    if (model->isLastTab(tab)) {
        window.close();
    } else {
        model->close(tab, false);
    }
}

void reopenClosed(const Services& services, const std::shared_ptr<BrowserModel>& model) {
    std::optional<Date> lastTab = model ? model->lastClosedTabAt() : std::nullopt;
    if (ReopenMenuState::reopensWindowRule(lastTab, services.windows.lastClosedAt())) {
        if (auto entry = services.windows.reopenLastClosed())
            services.workspace.focus(entry->model, entry->toasts.get());
    } else if (model) {
        model->reopenClosedTab();
    }
}

void moveTabToNewWindow(const Services& services, const std::shared_ptr<BrowserModel>& model) {
    if (!model) return;
    if (auto entry = services.windows.moveToNewWindow(model->active(), model))
        services.workspace.focus(entry->model, entry->toasts.get());
}

bool showsProjects(const std::shared_ptr<BrowserModel>& key) {
    return key && key->mode() == BrowsingMode::normal && key->surface.get() == BrowserSurface::projects;
}

void zoom(ProjectsScreenState& projects, const std::shared_ptr<BrowserModel>& key, int step) {
    if (showsProjects(key)) {
        using Kind = ProjectsScreenState::ZoomCommand::Kind;
        projects.requestZoom({step > 0 ? Kind::zoomIn : step < 0 ? Kind::zoomOut : Kind::fit, 1.0});
        return;
    }
    TabPointer tab = key ? key->zoomTarget() : nullptr;
    if (!tab) return;
    if (step == 0) tab->resetZoom();
    else tab->stepZoom(step);
}

bool stopLoading(const std::shared_ptr<BrowserModel>& key) {
    TabPointer tab = key ? key->active() : nullptr;
    if (!key || key->surface.get() != BrowserSurface::browse || !tab || !tab->loading.get()) return false;
    tab->stopLoading();
    return true;
}

bool runAction(Gtk::Application& application, VeskCommand command) {
    std::string name(vesk_command::rawValue(command));
    GAction* found = g_action_map_lookup_action(G_ACTION_MAP(application.gobj()), name.c_str());
    if (!found || !g_action_get_enabled(found) || g_action_get_parameter_type(found)) return false;
    g_action_activate(found, nullptr);
    return true;
}

}  // namespace vesk::window_commands
