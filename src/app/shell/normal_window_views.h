#pragma once
// What a normal window holds beside a private window's: its composer, threads, stopped-server
// pages, history, projects, sent elements and comparisons.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/published.h"
#include "core/sessions/records.h"
#include "core/sync/machine_tabs.h"

namespace vesk {

class BrowserModel;
class Lifetime;
class ToastCenter;
class VeskWindow;
class WorkspaceModel;

namespace normal_window_views {

struct Services {
    WorkspaceModel& workspace;
    // What the other machines have open, for the history's other machines.
    Published<std::vector<MachineTabs>>& otherMachineTabs;
    // "Add Folder…": the chosen folder becomes a project; `done` gets it, or nothing.
    std::function<void(std::function<void(std::optional<AgentProject>)> done)> importProject;
};

// Installs them in the window of `model`, while `life` lasts.
void install(VeskWindow& window, const std::shared_ptr<BrowserModel>& model, ToastCenter& toasts, Services services,
             const Lifetime& life);

}  // namespace normal_window_views
}  // namespace vesk
