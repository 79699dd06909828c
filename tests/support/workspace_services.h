#pragma once
// The services the window's views take, filled from a whole workspace as the window fills them.

#include "core/workspace/workspace_model.h"
#include "ui/history/history_view.h"
#include "ui/startpage/start_services.h"

namespace vesk::testing {

inline HistoryServices historyServices(WorkspaceModel& workspace) {
    return {.history = workspace.history(),
            .hub = workspace.hub(),
            .runtime = workspace.runtime(),
            .kept = workspace.kept(),
            .preferences = workspace.preferences(),
            .projects = workspace.projectActions()};
}

inline StartSendServices sendServices(WorkspaceModel& workspace) {
    return {.composer = workspace.composer(),
            .library = workspace.projectLibrary(),
            .runtime = workspace.runtime(),
            .provider = workspace.provider(),
            .devServers = workspace.devServers(),
            .projects = workspace.projectActions()};
}

}  // namespace vesk::testing
