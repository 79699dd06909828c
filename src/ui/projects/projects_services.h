#pragma once
// What the Projects surface reads and drives, and what its parts share of it.

#include <optional>
#include <string>
#include <vector>

#include "core/projectmap/project_map_model.h"
#include "core/projectsscreen/project_sections.h"

namespace Gtk {
class Widget;
}

namespace vesk {

class AtWorkModel;
class ComposerModel;
class Preferences;
class ProjectsScreenState;
class ThreadsNavigator;

// What the Projects surface reads and drives besides the map's services.
struct ProjectsServices {
    ProjectMapServices map;
    ProjectsScreenState& screen;
    Preferences& preferences;
    ComposerModel& composer;
    ThreadsNavigator& threadsNavigator;
    AtWorkModel& atWork;
};

namespace projects_surface {

// The project with the path `id` in the library; none when it is gone.
const AgentProject* project(const ProjectMapServices& map, const std::string& id);
// The area that holds the project, if any.
std::optional<std::string> areaOf(const ProjectAreasModel& areas, const std::string& id);
// The map projects' list nodes, in map-project order.
std::vector<projects_screen::ListNode> nodes(const ProjectsServices& services);
// The widget's bounds in its window's content coordinates, where the send flight's layer draws.
std::optional<Rect> boundsInContent(Gtk::Widget& widget);
// Shows the Agents pane of Settings, from a widget inside a window of the application.
void openAgentSettings(const ProjectsServices& services, Gtk::Widget& from);

}  // namespace projects_surface

}  // namespace vesk
