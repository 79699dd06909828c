/*
 * Lookups shared by the surface's parts, keyed by a project's path, which serves as its id
 * throughout. They read the models afresh on each call and keep nothing, so callers ask again
 * after a change.
 */
#include "ui/projects/projects_services.h"

#include <algorithm>

#include <gtkmm/window.h>

#include "core/areas/project_areas_model.h"
#include "core/atwork/at_work.h"
#include "core/files/preferences.h"
#include "core/projectmap/projects_workspace.h"
#include "core/projects/project_library.h"

namespace vesk::projects_surface {

namespace ps = projects_screen;

// The result points into the library's list: use it at once, and don't keep it past a change to
// the list.
const AgentProject* project(const ProjectMapServices& map, const std::string& id) {
    for (const auto& each : map.library.projects.get()) {
        if (each.path == id) return &each;
    }
    return nullptr;
}

std::optional<std::string> areaOf(const ProjectAreasModel& areas, const std::string& id) {
    for (const auto& area : areas.file.get().areas) {
        if (std::find(area.projectIDs.begin(), area.projectIDs.end(), id) != area.projectIDs.end()) return area.id;
    }
    return std::nullopt;
}

std::vector<ps::ListNode> nodes(const ProjectsServices& services) {
    const auto& rows = services.atWork.rows.get();
    std::vector<ps::ListNode> made;
    for (const auto& project : services.map.areas.mapProjects()) {
        ps::ListNode node{
            project.path, project.name, false, project.modifiedAt, static_cast<int>(project.sessions.size()), {}};
        // One matching row is enough; several rows for the same project still give a single true.
        for (const auto& row : rows) node.atWork = node.atWork || row.projectKey == project.path;
        node.areaID = areaOf(services.map.areas, project.path);
        auto threads = services.map.workspace.threads(project);
        if (!threads.empty()) node.lastThread = threads.front().title;
        made.push_back(std::move(node));
    }
    return made;
}

std::optional<Rect> boundsInContent(Gtk::Widget& widget) {
    auto* window = dynamic_cast<Gtk::Window*>(widget.get_root());
    Gtk::Widget* content = window ? window->get_child() : nullptr;
    graphene_rect_t bounds;
    // `bounds` is filled only when GTK can relate the two widgets, so it is read after this check.
    if (!content || !gtk_widget_compute_bounds(widget.gobj(), content->gobj(), &bounds)) return std::nullopt;
    return Rect{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
}

void openAgentSettings(const ProjectsServices& services, Gtk::Widget& from) {
    // Stored before the action runs, so the pane is already chosen when Settings opens.
    services.preferences.set("VeskSettingsPane", std::string("agents"));
    from.activate_action("app.settings");
}

}  // namespace vesk::projects_surface
