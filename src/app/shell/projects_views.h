#pragma once
// Gives a normal browser window its Projects view while the window shows Projects, and drops it
// when the window leaves that surface.

#include <functional>

namespace vesk {

class VeskWindow;
class WorkspaceModel;

namespace projects_views {

void install(VeskWindow& window, WorkspaceModel& workspace, std::function<void()> addFolder);

}  // namespace projects_views
}  // namespace vesk
