#pragma once
// What a normal window holds beside a private window's: its composer, threads, stopped-server
// pages, history, projects, sent elements and comparisons.

#include <memory>
#include <vector>

#include "app/shell/folder_import.h"
#include "core/base/published.h"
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
    FolderImport& folders;  // "Add Folder…"
};

// Installs them in the window of `model`, while `life` lasts.
void install(VeskWindow& window, const std::shared_ptr<BrowserModel>& model, ToastCenter& toasts, Services services,
             const Lifetime& life);

}  // namespace normal_window_views
}  // namespace vesk
