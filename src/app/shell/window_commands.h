#pragma once
// The window commands that act on a browser window's model: closing what stands in front,
// reopening what closed, moving a tab out, zooming and stopping a load.

#include <memory>

#include "core/commands/vesk_command.h"

namespace Gtk {
class Application;
class Window;
}  // namespace Gtk

namespace vesk {

class BrowserModel;
class BrowserWindows;
class ProjectsScreenState;
class WorkspaceModel;

namespace window_commands {

struct Services {
    BrowserWindows& windows;
    WorkspaceModel& workspace;  // pointed at the window a command opens
};

// In `window`, of `model` (none when it is not a browser window): History or Projects when either
// stands in front of the tab, else the tab, else the window with its last tab.
void closeTabOrWindow(Gtk::Window& window, const std::shared_ptr<BrowserModel>& model);
// The newest closed window when it closed after the newest closed tab of `model`, else that tab.
void reopenClosed(const Services& services, const std::shared_ptr<BrowserModel>& model);
// The selected tab of `model`, a normal window's, into a new window.
void moveTabToNewWindow(const Services& services, const std::shared_ptr<BrowserModel>& model);

// Whether `key` is a normal window showing Projects.
bool showsProjects(const std::shared_ptr<BrowserModel>& key);
// Zooms in for a positive step, out for a negative one, back for none: the map while `key` shows
// Projects, else its page.
void zoom(ProjectsScreenState& projects, const std::shared_ptr<BrowserModel>& key, int step);

// Stops the loading page `key` shows; false when it shows none.
bool stopLoading(const std::shared_ptr<BrowserModel>& key);
// Runs the command's action of `application` unless it has none or it is disabled.
bool runAction(Gtk::Application& application, VeskCommand command);

}  // namespace window_commands
}  // namespace vesk
